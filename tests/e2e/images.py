"""The end-to-end case table and the small images it runs on.

The table (cases.json) is shared by every runner: the native one here, and the
ones that run the Windows and DOS programs. Each runner writes the images into
a folder of its own, runs every case there and compares standard output after
the banner byte for byte and the exit status. Line ends are part of the bytes:
CR LF on Windows and DOS, LF elsewhere; a stray or missing CR fails the case.

Image files use 8.3 names so the DOS programs can open them.
"""
import json
import os
import pty
import select
import struct
import subprocess
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
BANNER_LINES = 4  # name and version, author, platform and build date, empty line


def load_table():
    with open(os.path.join(HERE, "cases.json"), encoding="utf-8") as f:
        return json.load(f)


def text_bytes(text):
    """Strings in the table stand for bytes 0-255 (JSON escapes for the rest)."""
    return text.encode("latin-1")


def section_bytes(name, virtual_size, virtual_address, raw_size, raw_pointer):
    """A 40-byte section header; name is bytes, the fields are numbers."""
    # The unexamined fields are filled so that a reader that strays into them shows.
    return (name.ljust(8, b"\0") + struct.pack("<4I", virtual_size, virtual_address, raw_size,
                                               raw_pointer) + b"\x7f" * 16)


def section_header(name, virtual_size, virtual_address, raw_size, raw_pointer):
    """A section header from the table's form: a text name and hexadecimal fields."""
    name = text_bytes(name)
    assert len(name) <= 8
    fields = [int(v, 16) for v in (virtual_size, virtual_address, raw_size, raw_pointer)]
    return section_bytes(name, *fields)


def dos_header(lfanew, magic=b"MZ"):
    dos = bytearray(64)
    dos[0:2] = magic
    dos[60:64] = struct.pack("<I", lfanew)
    return bytes(dos)


def pe_headers(count, optional_size, table=b"", signature=b"PE\0\0"):
    """The PE signature, the file header, an optional header of optional_size
    filler bytes, then the section table's bytes."""
    header = signature + struct.pack("<HHIIIHH", 0x14C, count, 0, 0, 0, optional_size, 0x102)
    return header + b"\xaa" * optional_size + table


def build_image(layout):
    """Bytes of one image from its description in the table."""
    if "raw" in layout:
        data = text_bytes(layout["raw"])
    else:
        lfanew = int(layout.get("lfanew", "80"), 16)
        optional_size = int(layout.get("optsize", "E0"), 16)
        sections = layout.get("sections", [])
        count = int(layout.get("count", str(len(sections))))
        data = dos_header(lfanew, text_bytes(layout.get("magic", "MZ")))
        if 64 <= lfanew < (1 << 31):
            table = b"".join(section_header(*s) for s in sections)
            signature = bytes.fromhex(layout.get("signature", "50450000"))
            data = data.ljust(lfanew, b"\0") + pe_headers(count, optional_size, table, signature)
    if "length" in layout:
        data = data[:layout["length"]].ljust(layout["length"], b"\0")
    return data


def write_fixtures(table, folder):
    os.makedirs(folder, exist_ok=True)
    for name, layout in table["images"].items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(build_image(layout))
    for name in table.get("folders", []):
        os.makedirs(os.path.join(folder, name), exist_ok=True)


def line_end(platform_word):
    """The line end of the platform a banner names."""
    return b"\r\n" if platform_word in ("Win32", "DOS") else b"\n"


def expected_output(case, end=b"\n"):
    """Standard output after the banner, each line ending with end."""
    return b"".join(text_bytes(line) + end for line in case["stdout"])


def split_banner(output, end=b"\n"):
    """Splits off the banner's four lines, each of which must end with end
    (a line with another end shows as a wrong banner line); the rest is
    returned exactly as it came."""
    lines = output.split(end, BANNER_LINES)
    banner = lines[:BANNER_LINES]
    rest = lines[BANNER_LINES] if len(lines) > BANNER_LINES else b""
    return banner, rest


def check_banner(banner, tool, platform_word):
    name = {"ostrel": b"Ostrel", "marrick": b"Marrick"}[tool]
    problems = []
    if len(banner) < BANNER_LINES:
        return ["banner has fewer than four lines"]
    if banner[0] != name + b" v0.1":
        problems.append("first banner line %r" % banner[0])
    if banner[1] != b"By Pellam.":
        problems.append("second banner line %r" % banner[1])
    import re
    if not re.fullmatch(rb"%s Build Date:[A-Z][a-z]{2} [ 123]\d \d{4} \d\d:\d\d:\d\d GMT\+01:00"
                        % re.escape(platform_word.encode()), banner[2]):
        problems.append("third banner line %r" % banner[2])
    if banner[3] != b"":
        problems.append("fourth banner line is not empty")
    return problems


def check_case(case, status, output, platform_word):
    """Problems with one run, as a list of sentences; empty when it passed."""
    end = line_end(platform_word)
    banner, rest = split_banner(output, end)
    problems = check_banner(banner, case["tool"], platform_word)
    if status != case["status"]:
        problems.append("status %d, expected %d" % (status, case["status"]))
    want = expected_output(case, end)
    if rest != want:
        problems.append("output %r, expected %r" % (rest, want))
    return problems


def long_listing(folder, end=b"\n"):
    """Writes long.exe, whose table of 65535 sections is cut after 40000, and
    returns what listing it with ostrel prints after the banner, lines ending
    with end."""
    layout = {"count": "65535", "sections": [["s%d" % (i % 10), "10", "1000", "10", "%X" % i]
                                             for i in range(40000)]}
    with open(os.path.join(folder, "long.exe"), "wb") as f:
        f.write(build_image(layout))
    want = b"".join(b"%X-%X Size:10 s%d%s" % (i, i + 15, i % 10, end) for i in range(40000))
    return want + b"The file is cutoff in section 40000." + end


def feed(into, data, piece):
    """Writes data into a pipe or FIFO (a path, or a descriptor that it
    closes) in pieces, from a thread of its own; a reader that stops early is
    no fault."""
    def write():
        try:
            with open(into, "wb", buffering=0) as f:
                for at in range(0, len(data), piece):
                    f.write(data[at:at + piece])
        except BrokenPipeError:
            pass
    thread = threading.Thread(target=write)
    thread.start()
    return thread


class Tally:
    """Prints a line for each case and, at the end, the closing count."""

    def __init__(self):
        self.passed = self.failed = 0

    def report(self, name, problems):
        if problems:
            self.failed += 1
            print("FAIL %s: %s" % (name, "; ".join(problems)), flush=True)
        else:
            self.passed += 1
            print("ok   %s" % name, flush=True)

    def close(self):
        """Prints the closing count; returns the exit status of the runner."""
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed else 0


def run_on_terminal(command, cwd, env=None, timeout=30):
    """Runs a command with its standard output on a pseudo-terminal; returns
    the status and what reached the terminal."""
    master, slave = pty.openpty()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                               stdout=slave, stderr=subprocess.DEVNULL)
    os.close(slave)
    output = b""
    while True:
        ready, _, _ = select.select([master], [], [], timeout)
        if not ready:
            break
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the slave side closed
            break
        if not chunk:
            break
        output += chunk
    os.close(master)
    return process.wait(timeout=timeout), output


if __name__ == "__main__":
    import sys
    if len(sys.argv) != 2:
        sys.exit("usage: images.py FOLDER  (writes the table's images into FOLDER)")
    write_fixtures(load_table(), sys.argv[1])
