#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The Python module's API: each form of an image, the named tuples' fields,
each fault as Error with the tools' status and message, the address
argument, wrong arguments, threads (the interpreter's lock let go while the
library reads, the same answers from many threads at once, a call made from
within a file object's read), and the type stubs against the module.

Runs with the built module (python/lib of the build folder) and tests/ on
PYTHONPATH.
"""
import ast
import concurrent.futures
import inspect
import io
import mmap
import os
import pathlib
import pickle
import subprocess
import sys
import tempfile
import textwrap
import threading
import unittest

import ostrelmarrick as om
from ostrelmarrick import _ostrelmarrick
from harness import images, statuses

# name, VirtualSize, VirtualAddress, SizeOfRawData, PointerToRawData
SECTIONS = [
    [".text", "200", "1000", "200", "400"],
    [".data", "0", "2000", "100", "600"],        # nothing in memory
    [".bss", "80", "3000", "0", "0"],            # nothing in the file
    ["eightchr", "10", "FFFFFFF8", "20", "FFFFFFF0"],  # both ranges wrap past 2**32
    ["a\0b", "300", "1000", "100", "400"],       # overlaps .text, which is found first
]
LAYOUT = {"sections": SECTIONS}
IMAGE = images.build_image(LAYOUT)


def expected_sections():
    found = []
    for index, (name, vsize, vaddr, rsize, rptr) in enumerate(SECTIONS):
        vsize, vaddr, rsize, rptr = (int(v, 16) for v in (vsize, vaddr, rsize, rptr))
        raw = name.encode("latin-1").ljust(8, b"\0")
        found.append(om.Section(index, raw.split(b"\0", 1)[0], raw, vsize, vaddr, rsize, rptr,
                                om.Range(rptr, (rptr + rsize - 1) & 0xFFFFFFFF, rsize),
                                om.Range(vaddr, (vaddr + vsize - 1) & 0xFFFFFFFF, vsize)))
    return found


class Pieces:
    """A stream that gives at most 7 bytes a read, through readinto() alone."""

    def __init__(self, data):
        self.file = io.BytesIO(data)

    def readinto(self, buffer):
        return self.file.readinto(memoryview(buffer)[:7])


class ReadOnly:
    """A stream with read() alone."""

    def __init__(self, data):
        self.file = io.BytesIO(data)

    def read(self, size):
        return self.file.read(size)


class ModuleTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="om-python-")
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def write(self, data, name="image.exe"):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def forms(self, data):
        """(name, a maker of the image argument) for every form of image."""
        path = self.write(data)
        mapped = None
        if data:
            with open(path, "rb") as f:
                mapped = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
            self.addCleanup(mapped.close)
        doubled = bytes(b for pair in zip(data, data) for b in pair)
        forms = [
            ("str path", lambda: path),
            ("pathlib path", lambda: pathlib.Path(path)),
            ("bytes", lambda: data),
            ("bytearray", lambda: bytearray(data)),
            ("memoryview", lambda: memoryview(data)),
            ("memoryview not in one piece", lambda: memoryview(doubled)[::2]),
            ("BytesIO", lambda: io.BytesIO(data)),
            ("a file open for reading", lambda: self.opened(path)),
            ("an unbuffered file", lambda: self.opened(path, 0)),
            ("readinto in pieces", lambda: Pieces(data)),
            ("read alone", lambda: ReadOnly(data)),
        ]
        if mapped is not None:
            forms.append(("mmap", lambda: mapped))
        return forms

    def opened(self, path, buffering=-1):
        f = open(path, "rb", buffering=buffering)
        self.addCleanup(f.close)
        return f

    # ---- What the module gives ----

    def test_sections_in_every_form(self):
        want = expected_sections()
        for form, image in self.forms(IMAGE):
            with self.subTest(form):
                self.assertEqual(om.sections(image()), want)

    def test_fields_by_name(self):
        found = om.sections(IMAGE)
        text, data, bss, eight, odd = found
        self.assertEqual((text.index, text.name, text.raw_name), (0, b".text", b".text\0\0\0"))
        self.assertEqual((text.virtual_size, text.virtual_address, text.size_of_raw_data,
                          text.pointer_to_raw_data), (0x200, 0x1000, 0x200, 0x400))
        self.assertEqual(text.file_range, om.Range(start=0x400, end=0x5FF, length=0x200))
        self.assertEqual(text.memory_range._asdict(), {"start": 0x1000, "end": 0x11FF,
                                                       "length": 0x200})
        self.assertEqual(data.memory_range, (0x2000, 0x1FFF, 0))
        self.assertEqual(bss.file_range, (0, 0xFFFFFFFF, 0))
        self.assertEqual((eight.name, eight.raw_name), (b"eightchr", b"eightchr"))
        self.assertEqual(eight.file_range.end, 0xF)
        self.assertEqual(eight.memory_range.end, 7)
        self.assertEqual((odd.name, odd.raw_name), (b"a", b"a\0b\0\0\0\0\0"))
        self.assertEqual(om.Section._fields, (
            "index", "name", "raw_name", "virtual_size", "virtual_address", "size_of_raw_data",
            "pointer_to_raw_data", "file_range", "memory_range"))
        self.assertEqual(om.Match._fields, ("address", "index", "name"))
        self.assertEqual(om.Range._fields, ("start", "end", "length"))
        for kind in (om.Section, om.Match, om.Range, om.Error):
            self.assertEqual(kind.__module__, "ostrelmarrick")
        # The C part makes them without calling the classes: they are the
        # classes' own all the same, and travel as they do.
        match = om.rva_to_offset(IMAGE, 0x1010)
        for value, kind in ((text, om.Section), (text.file_range, om.Range),
                            (text.memory_range, om.Range), (match, om.Match)):
            with self.subTest(kind.__name__):
                self.assertIs(type(value), kind)
                self.assertEqual(pickle.loads(pickle.dumps(value)), value)
                self.assertEqual(repr(value), repr(kind(*value)))
        self.assertEqual(text._replace(index=7).index, 7)

    def test_the_classes_must_be_tuples(self):
        # The C part fills in tuples: a class of _types.py that is not one
        # is refused when the C part is set up, rather than written into.
        from ostrelmarrick import _types
        import importlib.util

        class Loose:
            pass
        found = importlib.util.find_spec("ostrelmarrick._ostrelmarrick")
        for name in ("Section", "Range", "Match"):
            with self.subTest(name):
                kept = getattr(_types, name)
                setattr(_types, name, Loose)
                try:
                    again = importlib.util.module_from_spec(found)
                    with self.assertRaisesRegex(TypeError, "Loose.*not a named tuple"):
                        found.loader.exec_module(again)
                finally:
                    setattr(_types, name, kept)

    def test_lookups(self):
        # (function, address, Match or None where no section holds it)
        table = [
            (om.rva_to_offset, 0x1000, om.Match(0x400, 0, b".text")),
            (om.rva_to_offset, 0x11FF, om.Match(0x5FF, 0, b".text")),
            (om.rva_to_offset, 0x1200, om.Match(0x600, 4, b"a")),  # past .text: the later one
            (om.rva_to_offset, 0x1300, None),
            (om.rva_to_offset, 0x2000, None),              # a VirtualSize of 0
            (om.rva_to_offset, 0x3010, om.Match(0x10, 2, b".bss")),  # no raw data: no check
            (om.rva_to_offset, 0xFFFFFFF8, None),          # a range that wraps holds nothing
            (om.offset_to_rva, 0x410, om.Match(0x1010, 0, b".text")),
            (om.offset_to_rva, 0x6FF, om.Match(0x20FF, 1, b".data")),
            (om.offset_to_rva, 0x700, None),
            (om.offset_to_rva, 0, None),
        ]
        for function, address, want in table:
            for form, image in self.forms(IMAGE):
                with self.subTest(function=function.__name__, address=hex(address), form=form):
                    if want is None:
                        with self.assertRaises(om.Error) as caught:
                            function(image(), address)
                        self.assertEqual(caught.exception.status, om.NOT_FOUND)
                        self.assertEqual(caught.exception.message,
                                         "Specified fileaddress %X not found in section table."
                                         % address)
                    else:
                        self.assertEqual(function(image(), address), want)
        self.assertEqual(om.rva_to_offset(image=IMAGE, rva=0x1000).address, 0x400)
        self.assertEqual(om.offset_to_rva(image=IMAGE, offset=0x400).address, 0x1000)

    def test_a_stream_is_read_from_where_it_is(self):
        stream = io.BytesIO(b"before" + IMAGE)
        stream.read(6)
        self.assertEqual(om.sections(stream), expected_sections())

    # ---- Faults ----

    def test_each_fault(self):
        cut = images.build_image(LAYOUT)[:0x80 + 24 + 0xE0 + 40 * 2 + 20]
        # (what, image bytes, status, message, sections listed before it)
        table = [
            ("too small", b"MZ" + b"\0" * 10, om.TOO_SMALL, "The file is too small.", 0),
            ("empty", b"", om.TOO_SMALL, "The file is too small.", 0),
            ("no MZ", images.build_image(dict(LAYOUT, magic="ZM")), om.NO_MZ_HEADER,
             "No MZ header found, this is not a executable.", 0),
            ("e_lfanew of 2 GiB", images.build_image({"lfanew": "80000000"}),
             om.PE_SEEK_FAILED, "Error during seek to PE header.", 0),
            ("PE header cut", images.build_image(dict(LAYOUT, lfanew="40", length=64 + 10)),
             om.PE_HEADER_CUT, "The file is cutoff before the first part of the PE header.", 0),
            ("no PE", images.build_image(dict(LAYOUT, signature="50450100")), om.NO_PE_HEADER,
             "No PE header found, this is not a PE executable.", 0),
            ("section table cut", cut, om.SECTION_CUT, "The file is cutoff in section 2.", 2),
        ]
        for what, data, status, message, before in table:
            for form, image in self.forms(data):
                if form == "mmap" and not data:
                    continue
                for call in ("sections", "rva_to_offset", "offset_to_rva"):
                    with self.subTest(what, form=form, call=call):
                        with self.assertRaises(om.Error) as caught:
                            if call == "sections":
                                om.sections(image())
                            else:
                                getattr(om, call)(image(), 0x7000000)
                        error = caught.exception
                        self.assertEqual((error.status, error.message, str(error)),
                                         (status, message, message))
                        listed = before if call == "sections" else 0
                        self.assertEqual(error.sections, tuple(expected_sections()[:listed]))
                        known = statuses.BY_NUMBER[status]
                        self.assertTrue(message.startswith(known.message)
                                        and message.endswith(known.message_end or ""))

    def test_a_cut_after_the_match_is_never_seen(self):
        cut = IMAGE[:0x80 + 24 + 0xE0 + 40 * 2]
        self.assertEqual(om.rva_to_offset(cut, 0x1000), om.Match(0x400, 0, b".text"))

    def test_section_table_beyond_2_gib(self):
        # The PE headers just below 2 GiB in a sparse file: the seek past the
        # optional header would pass 0x7FFFFFFF.
        path = os.path.join(self.folder, "far.exe")
        layout = {"lfanew": "7FFFFFE0", "optsize": "10", "size": "7FFFFFF8"}
        self.assertEqual(images.write_image(path, layout), [])
        with self.assertRaises(om.Error) as caught:
            om.sections(path)
        self.assertEqual((caught.exception.status, caught.exception.message),
                         (om.SECTION_SEEK_FAILED, "Error during seek to section table."))

    def test_cannot_open(self):
        missing = os.path.join(os.fsencode(self.folder), b"\xff not \xe9 there")
        os.mkdir(os.path.join(self.folder, "folder"))
        for what, path in [("a name of bytes beyond UTF-8", os.fsdecode(missing)),
                           ("a folder", pathlib.Path(self.folder, "folder")),
                           ("an empty name", "")]:
            with self.subTest(what):
                with self.assertRaises(om.Error) as caught:
                    om.sections(path)
                error = caught.exception
                self.assertEqual(error.status, om.CANNOT_OPEN)
                self.assertEqual(os.fsencode(error.message),
                                 b"Can't open the file " + os.fsencode(path) + b".")

    def test_error_is_one_exception(self):
        error = om.Error(om.SECTION_CUT, "The file is cutoff in section 1.",
                         om.sections(IMAGE)[:1])
        self.assertIsInstance(error, Exception)
        again = pickle.loads(pickle.dumps(error))
        self.assertEqual((again.status, again.message, again.sections, str(again)),
                         (error.status, error.message, error.sections, error.message))

    def test_status_constants_are_the_tools(self):
        for status in statuses.LOGIC:
            with self.subTest(status.name):
                self.assertEqual(getattr(om, status.name.upper()), status.number)
        named = {name for name in dir(_ostrelmarrick) if name.isupper()}
        self.assertEqual(named, {s.name.upper() for s in statuses.LOGIC})

    # ---- The address argument ----

    def test_address(self):
        table = [("1000", 0x1000), ("0x1000", 0x1000), ("0X1000", 0x1000), ("1000h", 0x1000),
                 (" \t\n\v\f\r1000", 0x1000), ("+10", 0x10), ("-1", 0xFFFFFFFF),
                 ("-0x10", 0xFFFFFFF0), ("xyz", 0), ("", 0), ("0x", 0), ("ffffffff", 0xFFFFFFFF),
                 ("100000000", 0xFFFFFFFF), ("-100000000", 0xFFFFFFFF), ("12 34", 0x12),
                 (b"abc", 0xABC), ("1\udcff", 1), ("é1", 0)]
        for text, value in table:
            with self.subTest(text=text):
                self.assertEqual(om.address(text), value)
        for wrong in (0x1000, None, bytearray(b"10")):
            with self.subTest(wrong=wrong), self.assertRaises(TypeError):
                om.address(wrong)

    # ---- Wrong arguments ----

    def test_wrong_images(self):
        path = self.write(IMAGE)
        table = [
            (TypeError, 1000),
            (TypeError, None),
            (TypeError, [IMAGE]),
            (TypeError, io.StringIO("MZ")),            # a text stream
            (TypeError, open(path, encoding="latin-1")),  # a text file
            (ValueError, path + "\0"),                 # a NUL in a path
        ]
        for exception, image in table:
            with self.subTest(image=type(image).__name__):
                with self.assertRaises(exception):
                    om.sections(image)
                if hasattr(image, "close"):
                    image.close()

    def test_wrong_streams(self):
        class Into:
            def __init__(self, answer):
                self.answer = answer

            def readinto(self, buffer):
                return self.answer

        class Read:
            def __init__(self, answer):
                self.answer = answer

            def read(self, size):
                return self.answer(size) if callable(self.answer) else self.answer

        class Fails:
            def read(self, size):
                raise OSError(5, "the stream broke")

        class FailsInto:
            def readinto(self, buffer):
                raise OSError(5, "the stream broke")

        table = [
            (TypeError, Read("MZ" * 40)),              # read() gives str
            (TypeError, Read(None)),                   # non-blocking, nothing ready
            (TypeError, Into(None)),
            (TypeError, Into(b"12")),
            (ValueError, Into(-1)),
            (ValueError, Into(1 << 20)),               # more than was asked for
            (ValueError, Read(lambda size: b"M" * (size + 1))),
            (OSError, Fails()),
            (OSError, FailsInto()),
        ]
        for exception, stream in table:
            with self.subTest(stream=type(stream).__name__, answer=getattr(stream, "answer", "")):
                with self.assertRaises(exception) as caught:
                    om.sections(stream)
                self.assertIs(type(caught.exception), exception)

    def test_a_view_of_the_buffer_is_not_kept(self):
        kept = []

        class Keeps:
            def __init__(self):
                self.file = io.BytesIO(IMAGE)

            def readinto(self, buffer):
                kept.append(buffer)
                return self.file.readinto(buffer)

        self.assertEqual(om.sections(Keeps()), expected_sections())
        self.assertTrue(kept)
        with self.assertRaises(ValueError):  # released: the library's memory is not reached
            kept[0][0]

    def test_wrong_addresses(self):
        table = [(OverflowError, -1), (OverflowError, 1 << 32), (OverflowError, 1 << 100),
                 (TypeError, 1.0), (TypeError, "1000"), (TypeError, None)]
        for exception, address in table:
            for function in (om.rva_to_offset, om.offset_to_rva):
                with self.subTest(function=function.__name__, address=address):
                    with self.assertRaises(exception):
                        function(IMAGE, address)
        with self.assertRaises(om.Error) as caught:  # True is 1, an int
            om.rva_to_offset(IMAGE, True)
        self.assertEqual(caught.exception.status, om.NOT_FOUND)
        with self.assertRaises(TypeError):
            om.sections()
        with self.assertRaises(TypeError):
            om.rva_to_offset(IMAGE)

    # ---- Threads ----

    def test_the_lock_is_let_go_while_a_path_is_read(self):
        # A thread reads a FIFO by its path: the library waits in open() and
        # read() until this thread, which needs the interpreter's lock to go
        # on, writes the image. Kept, the lock would leave both waiting: the
        # child is given a minute, far more than it takes, and stopped then.
        fifo = os.path.join(self.folder, "fifo")
        os.mkfifo(fifo)
        script = textwrap.dedent("""
            import sys, threading
            import ostrelmarrick as om
            fifo, data = sys.argv[1], bytes.fromhex(sys.argv[2])
            found = []
            reader = threading.Thread(target=lambda: found.append(om.sections(fifo)))
            reader.start()
            with open(fifo, "wb") as f:
                f.write(data)
            reader.join()
            print(len(found[0]), found[0][0].name.decode())
        """)
        try:
            done = subprocess.run([sys.executable, "-c", script, fifo, IMAGE.hex()],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                  timeout=60)
        except subprocess.TimeoutExpired:
            self.fail("a thread reading a FIFO by its path kept the interpreter's lock:"
                      " the writer never ran")
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, "5 .text\n", ""))

    def test_threads_give_the_answers_of_one(self):
        # Many images, each with its own table, looked into from 8 threads at
        # once in every form, against the answers of one thread.
        data = []
        for i in range(60):
            table = [["s%d" % j, "%X" % (0x100 + i), "%X" % (0x1000 * (j + 1)), "%X" % (0x200 + j),
                      "%X" % (0x400 + 0x400 * j)] for j in range(1 + i % 7)]
            data.append(images.build_image({"sections": table}))
        paths = [self.write(d, "image%d.exe" % i) for i, d in enumerate(data)]

        def answers(i):
            image = data[i]
            return (om.sections(paths[i]), om.sections(image), om.sections(io.BytesIO(image)),
                    om.rva_to_offset(paths[i], 0x1010), om.offset_to_rva(image, 0x410),
                    om.rva_to_offset(io.BytesIO(image), 0x1000 + i))

        one = [answers(i) for i in range(len(data))]
        for i, (by_path, by_bytes, by_stream, *_) in enumerate(one):
            self.assertEqual(by_path, by_bytes)
            self.assertEqual(by_path, by_stream)
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            many = list(pool.map(answers, list(range(len(data))) * 5))
        self.assertEqual(many, one * 5)

    def test_a_stream_is_read_in_the_calling_thread(self):
        seen = set()

        class Watched(io.BytesIO):
            def readinto(self, buffer):
                seen.add(threading.get_ident())
                return super().readinto(buffer)

        def look():
            om.sections(Watched(IMAGE))
            return threading.get_ident()

        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            callers = set(pool.map(lambda _: look(), range(16)))
        self.assertEqual(seen, callers)

    def test_a_call_from_within_a_read(self):
        # Re-entrant: a file object's read looks into another image first.
        inner = []

        class Nested(io.BytesIO):
            def readinto(self, buffer):
                if not inner:
                    inner.append(om.rva_to_offset(IMAGE, 0x1010))
                return super().readinto(buffer)

        self.assertEqual(om.sections(Nested(IMAGE)), expected_sections())
        self.assertEqual(inner, [om.Match(0x410, 0, b".text")])

    # ---- The stubs ----

    def test_stubs_are_the_module(self):
        stub = os.path.join(os.path.dirname(om.__file__), "_ostrelmarrick.pyi")
        with open(stub, encoding="utf-8") as f:
            tree = ast.parse(f.read())
        functions = {node.name: [a.arg for a in node.args.posonlyargs + node.args.args]
                     for node in tree.body if isinstance(node, ast.FunctionDef)}
        names = {node.target.id for node in tree.body if isinstance(node, ast.AnnAssign)}
        public = {name for name in dir(_ostrelmarrick)
                  if not name.startswith("_") or name == "__version__"}
        self.assertEqual(set(functions) | names, public)
        for name, parameters in functions.items():
            with self.subTest(name):
                self.assertEqual(parameters,
                                 list(inspect.signature(getattr(_ostrelmarrick, name)).parameters))
        self.assertEqual(sorted(om.__all__), sorted(public | {"Section", "Range", "Match", "Error"}))
        self.assertEqual(om.__version__, os.environ.get("PROJECT_VERSION", om.__version__))


if __name__ == "__main__":
    unittest.main()
