#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Every download carries the licence, LICENSE of the sources, each in its
own form, and the notices of the code of others that its programs hold
(packaging/notices/): the Debian packages in their copyright file, the tar.gz
files as LICENSE and NOTICES, the RPMs and the Arch Linux packages in
/usr/share/licenses/ostrel-marrick/ as LICENSE and NOTICES, each zip (Windows
and DOS, 64-bit Windows) as LICENSE.TXT and NOTICES.TXT with CR LF line ends,
the browser page in a comment at its top and in a line that
it shows; dist/ holds nothing else, so that every file published from it
carries them (a program alone, such as ostrel.exe, would not), but the winget
and Scoop manifests of its folders winget/ and scoop/, text that holds no
program, which name the licence (MIT) and the copyright line as the package
managers ask. No file of the sources or of a download says that all rights are
reserved, but the licence files of the package managers' schemas that the
sources hold (packaging/schemas/), kept word for word. Every Linux program is linked statically and holds no glibc.
The
library's packages (libostrelmarrick0, libostrelmarrick-dev) carry the
licence in their copyright files; the library is linked with glibc alone,
dynamically, and holds only GCC's and glibc's start-up pieces (and on some
machines a routine of libgcc), whose licences ask for no notice: they owe
none.

The notices of musl name the string functions of it that the machine's
programs hold, as their link maps (<tool>.map) show them: on x86-64, i686 and
IBM Z, memcpy alone.

Usage: licence.py <source dir> <dist dir> <processor>=<Debian's name>=<maps>...
                  [rpm:<RPM's name>=<Debian's name>...]
                  [arch:<Arch Linux's name>=<Debian's name>...]
                  win64-maps=<folder>
       (each Linux machine of the build's table, and the folder of its
       programs' link maps; the machines of the RPMs and the Arch Linux
       packages, by the names their packages give them; the folder of the
       64-bit Windows programs' link maps, whose parts of MinGW-w64 and of
       libgcc the notices must name)"""
import glob
import gzip
import io
import json
import os
import re
import stat
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

SOURCE, DIST = sys.argv[1], sys.argv[2]
# (processor, Debian's name) of each Linux machine, as the build read them,
# and the folder of its programs' link maps.
WIN64 = "win64-maps="
MACHINE_ARGUMENTS = [a for a in sys.argv[3:] if not a.startswith((WIN64, "rpm:", "arch:"))]
MACHINES = [tuple(machine.split("=", 2)[:2]) for machine in MACHINE_ARGUMENTS]
MAPS = {machine.split("=", 2)[1]: machine.split("=", 2)[2] for machine in MACHINE_ARGUMENTS}
# The folder of the 64-bit Windows programs' link maps (ostrel.map, marrick.map).
WIN64_MAPS = ([a[len(WIN64):] for a in sys.argv[3:] if a.startswith(WIN64)] or [None])[0]
# Debian's name of the machine of each RPM and each Arch Linux package, by the
# package's name for it.
RPM_MACHINES = dict(a[len("rpm:"):].split("=", 1) for a in sys.argv[3:] if a.startswith("rpm:"))
ARCH_MACHINES = dict(a[len("arch:"):].split("=", 1) for a in sys.argv[3:] if a.startswith("arch:"))
RESERVED = re.compile(rb"all\s+rights\s+reserved", re.IGNORECASE)
# The copies of others' files that the sources hold as they are, with their
# licences word for word (Microsoft's says all rights are reserved).
THIRD_PARTY = ("packaging/schemas/",)
# The package managers' manifests in dist/ (packaging/manifests.py), by their
# folders there.
MANIFESTS = ("winget/", "scoop/")
GLIBC = (b"GLIBC", b"glibc", b"GNU C Library")
# The Debian packages of every machine: the tools', and the library's two.
# The Python module's package, of this machine only, holds the library
# compiled in, with the library packages' copyright file.
PYTHON_PACKAGE = "python3-ostrelmarrick_"
LIBRARY_PACKAGES = ("libostrelmarrick0_", "libostrelmarrick-dev_", PYTHON_PACKAGE)
PACKAGES = ("ostrel-marrick", "libostrelmarrick0", "libostrelmarrick-dev")
# What the library packages' copyright file says of the code of others.
LIBRARY_COMMENT = (
    "libostrelmarrick is linked dynamically with glibc, the C library, and with nothing else. "
    "As every shared library that GCC links, it holds the small start-up pieces that GCC and "
    "glibc put into each one (crtbeginS, crtendS, crti and crtn) and, where the processor has "
    "no instruction for it, a routine of GCC's runtime library, libgcc, that counts a word's "
    "zero bits: copyright the Free Software Foundation, under licences whose exceptions (the "
    "GCC Runtime Library Exception 3.1, and glibc's for those files) let them be passed on "
    "under any terms and ask for no notice. No notice of others is owed.")


def read(path):
    with open(path, "rb") as f:
        return f.read()


LICENSE = read(os.path.join(SOURCE, "LICENSE"))
LICENSE_NAME, _, COPYRIGHT_LINE = LICENSE.decode().split("\n")[:3]


# The machine-readable format that the copyright file says it is in, as its
# template (packaging/debian/copyright) gives it.
with open(os.path.join(SOURCE, "packaging", "debian", "copyright")) as f:
    COPYRIGHT_FORMAT = f.readline().rstrip("\n")


def notice(name):
    return read(os.path.join(SOURCE, "packaging", "notices", name))


def held_string_functions(architecture):
    """The string functions of musl that the machine's programs hold: the
    members of its libc.a that their link maps show included (the part
    before the memory map), as "a", "a and b" or "a, b and c"."""
    held = set()
    maps = glob.glob(os.path.join(MAPS[architecture], "*.map"))
    if len(maps) != 2:
        raise AssertionError("not two link maps in %s: %s" % (MAPS[architecture], maps))
    for path in maps:
        # Up to the memory regions' table, whose first region is "*default*"
        # (the headings are in the builder's language).
        included = re.split(r"(?m)^\*default\*\s", read(path).decode("latin-1"))[0]
        held.update(re.findall(r"libc\.a\(((?:mem|str|stp|wmem|wcs)\w*)\.l?o\)", included))
    held = sorted(held)
    return " and ".join([", ".join(held[:-1]), held[-1]] if len(held) > 1 else held)


# The parts of libgcc that a Windows program's link map may show, each as
# the notices name it: its members, and the start and end objects it loads.
LIBGCC_PIECES = {"_chkstk_ms": "__chkstk_ms", "_ctors": "__main", "crtbegin": "crtbegin",
                 "crtend": "crtend"}


def windows_held(folder):
    """What the Windows programs' link maps in folder show them to hold of
    the code of others: "MinGW-w64 runtime" for its start-up code and
    libraries, and each part of libgcc as the notices name it (a part not in
    LIBGCC_PIECES as its own name, which the notices then lack)."""
    if folder is None:
        raise AssertionError("no win64-maps= folder given")
    maps = [os.path.join(folder, tool + ".map") for tool in ("ostrel", "marrick")]
    held = set()
    for path in maps:
        text = read(path).decode("latin-1")
        included = re.split(r"(?m)^\*default\*\s", text)[0]
        if re.search(r"\bcrt2u?\.o\b|libmingw32\.a\(", included):
            held.add("MinGW-w64 runtime")
        for member in re.findall(r"libgcc\.a\((\w+)\.o\)", included):
            held.add(LIBGCC_PIECES.get(member, member))
        for start_end in re.findall(r"(?m)^LOAD \S*/(crtbegin|crtend)\.o$", text):
            held.add(LIBGCC_PIECES[start_end])
    return held


def linux_notices(architecture):
    """What a Linux download of that machine must say of musl."""
    text = notice("musl.txt").replace(b"@MUSL_STRING_FUNCTIONS@",
                                      held_string_functions(architecture).encode())
    machine = os.path.join(SOURCE, "packaging", "notices", "musl-%s.txt" % architecture)
    if os.path.exists(machine):
        text += read(machine)
    return text


def undep5(body):
    """A field's body in a Debian copyright file as the text it stands for."""
    lines = []
    for line in body.split("\n"):
        if not line.startswith(" "):
            raise ValueError("a line of a field's body without its space: %r" % line)
        lines.append("" if line == " ." else line[1:])
    return "\n".join(lines) + "\n"


def paragraphs(copyright_file):
    """The paragraphs of a machine-readable copyright file, each as a dict of
    its fields, a field's first line and the body after it apart."""
    result = []
    for paragraph in copyright_file.strip("\n").split("\n\n"):
        fields = {}
        for match in re.finditer(r"^([A-Za-z-]+):[ ]?(.*)((?:\n .*)*)", paragraph, re.M):
            fields[match.group(1)] = (match.group(2), match.group(3)[1:])
        result.append(fields)
    return result


def deb_files(deb):
    """{path: bytes} of the package's files."""
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], check=True,
                          stdout=subprocess.PIPE).stdout
    return tar_files(tarfile.open(fileobj=io.BytesIO(data)))


def tar_files(archive):
    return {member.name: archive.extractfile(member).read()
            for member in archive.getmembers() if member.isfile()}


def rpm_files(rpm):
    """{path: bytes} of the RPM's files, from its payload as rpm2cpio gives it
    (a cpio archive in the "newc" form)."""
    data = subprocess.run(["rpm2cpio", rpm], check=True, stdout=subprocess.PIPE).stdout
    files = {}
    at = 0
    while True:
        header = data[at:at + 110]
        if header[:6] != b"070701":
            raise ValueError("%s: no cpio header at %d" % (rpm, at))
        mode, size, name_size = (int(header[start:start + 8], 16) for start in (14, 54, 94))
        name = data[at + 110:at + 110 + name_size - 1].decode()
        at = (at + 110 + name_size + 3) & ~3
        if name == "TRAILER!!!":
            return files
        if stat.S_ISREG(mode):
            files[name] = data[at:at + size]
        at = (at + size + 3) & ~3


def arch_files(package):
    """{path: bytes} of the Arch Linux package's files, its own records
    (.PKGINFO, ...) among them."""
    data = subprocess.run(["zstd", "-dcq", package], check=True, stdout=subprocess.PIPE).stdout
    return tar_files(tarfile.open(fileobj=io.BytesIO(data)))


def downloads():
    """{download's name: {path: bytes}} of every download in dist/."""
    result = {}
    for path in sorted(glob.glob(os.path.join(DIST, "*"))):
        name = os.path.basename(path)
        if name.endswith(".deb"):
            result[name] = deb_files(path)
        elif name.endswith(".rpm"):
            result[name] = rpm_files(path)
        elif name.endswith(".pkg.tar.zst"):
            result[name] = arch_files(path)
        elif name.endswith(".tar.gz"):
            with tarfile.open(path) as archive:
                result[name] = tar_files(archive)
        elif name.endswith(".zip"):
            with zipfile.ZipFile(path) as archive:
                result[name] = {entry: archive.read(entry) for entry in archive.namelist()
                                if not entry.endswith("/")}
        elif os.path.isdir(path):
            # A folder's files, each by its path in dist/.
            for folder, _, names in os.walk(path):
                for file_name in names:
                    file_path = os.path.join(folder, file_name)
                    relative = os.path.relpath(file_path, DIST).replace(os.sep, "/")
                    result[relative] = {relative: read(file_path)}
        else:
            result[name] = {name: read(path)}
    return result


DOWNLOADS = downloads()
# The kinds of download that carry the licence and the notices, each checked
# below.
CARRIERS = (".deb", ".rpm", ".pkg.tar.zst", ".tar.gz", ".zip", ".html")


class Licence(unittest.TestCase):
    def test_the_licence_is_the_mit_licence_of_its_author(self):
        self.assertEqual(LICENSE_NAME, "MIT License")
        self.assertRegex(COPYRIGHT_LINE, r"^Copyright \(c\) 2026 Pellam$")
        self.assertIn(b"Permission is hereby granted, free of charge", LICENSE)

    def test_dist_holds_only_downloads_that_carry_it(self):
        self.assertTrue(DOWNLOADS)
        others = [name for name in DOWNLOADS
                  if not name.endswith(CARRIERS) and not name.startswith(MANIFESTS)]
        self.assertEqual(others, [], "files of dist/ that carry neither the licence nor the "
                                     "notices of the code of others they hold")

    def test_each_debian_package_grants_it_for_every_file(self):
        machines = dict((architecture, processor) for processor, architecture in MACHINES)
        debs = [name for name in DOWNLOADS
                if name.endswith(".deb") and not name.startswith(PYTHON_PACKAGE)]
        pythons = [name for name in DOWNLOADS if name.startswith(PYTHON_PACKAGE)]
        self.assertEqual(len(pythons), 1, "the Python module's package of this machine")
        # The tools' package of every machine, and the library's two.
        for package in PACKAGES:
            self.assertEqual(sorted(re.sub(r".*_", "", name)[:-4] for name in debs
                                    if name.startswith(package + "_")),
                             sorted(machines), package)
        self.assertEqual(len(debs), len(PACKAGES) * len(machines))
        for name in debs + pythons:
            with self.subTest(name):
                package = name.split("_")[0]
                architecture = re.sub(r".*_", "", name)[:-4]
                text = DOWNLOADS[name]["./usr/share/doc/%s/copyright" % package].decode()
                header, *rest = paragraphs(text)
                self.assertEqual("Format: " + header["Format"][0], COPYRIGHT_FORMAT)
                every = [p for p in rest if p.get("Files", ("",))[0] == "*"]
                self.assertEqual(len(every), 1, "one paragraph for Files: *")
                self.assertEqual(every[0]["Copyright"][0], COPYRIGHT_LINE[len("Copyright (c) "):])
                self.assertEqual(every[0]["License"][0], "MIT")
                licences = [p for p in rest if "License" in p and "Files" not in p]
                self.assertEqual([p["License"][0] for p in licences], ["MIT"])
                self.assertEqual(undep5(licences[0]["License"][1]).encode(), LICENSE)
                comment = header["Comment"]
                comment = undep5(" " + comment[0] + "\n" + comment[1])
                if package == "ostrel-marrick":
                    self.assertIn(linux_notices(architecture).decode(), comment)
                else:
                    # The library links glibc alone, dynamically (below):
                    # it holds no code of others, so no notice is owed.
                    self.assertEqual(" ".join(comment.split()), LIBRARY_COMMENT)

    def test_the_notices_name_the_string_functions_each_machine_holds(self):
        for processor, architecture in MACHINES:
            with self.subTest(processor):
                held = held_string_functions(architecture)
                self.assertIn(b"of its string functions %s." % held.encode(),
                              linux_notices(architecture))
                # Where musl's memset is not taken, the notices do not name it.
                if processor in ("x86_64", "i686", "s390x"):
                    self.assertEqual(held, "memcpy")

    def test_each_tar_gz_holds_the_licence_and_the_notices_of_musl(self):
        for processor, architecture in MACHINES:
            name = [n for n in DOWNLOADS if n.endswith("-linux-%s.tar.gz" % processor)]
            self.assertEqual(len(name), 1, processor)
            with self.subTest(name[0]):
                files = DOWNLOADS[name[0]]
                top = name[0][:-len(".tar.gz")]
                self.assertEqual(files[top + "/LICENSE"], LICENSE)
                self.assertEqual(files[top + "/NOTICES"], linux_notices(architecture))

    def test_each_rpm_and_arch_package_holds_the_licence_and_the_notices_of_musl(self):
        for kinds, machines, prefix in (
                (re.compile(r"^ostrel-marrick-.*-1\.([^.]+)\.rpm$"), RPM_MACHINES, "./"),
                (re.compile(r"^ostrel-marrick-.*-1-([^-]+)\.pkg\.tar\.zst$"), ARCH_MACHINES, "")):
            packages = {kinds.match(n).group(1): n for n in DOWNLOADS if kinds.match(n)}
            self.assertEqual(sorted(packages), sorted(machines))
            for name, architecture in machines.items():
                with self.subTest(packages[name]):
                    files = DOWNLOADS[packages[name]]
                    folder = prefix + "usr/share/licenses/ostrel-marrick/"
                    self.assertEqual(files[folder + "LICENSE"], LICENSE)
                    self.assertEqual(files[folder + "NOTICES"], linux_notices(architecture))

    def test_the_zip_holds_the_licence_and_the_notices_in_cr_lf(self):
        [name] = [n for n in DOWNLOADS if n.endswith("-win32-dos.zip")]
        files = DOWNLOADS[name]
        top = name[:-len(".zip")]
        self.assertEqual(files[top + "/LICENSE.TXT"], LICENSE.replace(b"\n", b"\r\n"))
        self.assertEqual(files[top + "/NOTICES.TXT"], notice("win32-dos.txt").replace(b"\n", b"\r\n"))

    def test_the_64_bit_windows_zip_holds_the_licence_and_its_notices_in_cr_lf(self):
        [name] = [n for n in DOWNLOADS if n.endswith("-win64.zip")]
        files = DOWNLOADS[name]
        top = name[:-len(".zip")]
        self.assertEqual(files[top + "/LICENSE.TXT"], LICENSE.replace(b"\n", b"\r\n"))
        notices = notice("win64.txt")
        self.assertEqual(files[top + "/NOTICES.TXT"], notices.replace(b"\n", b"\r\n"))
        self.assertNotIn(b"DOS", notices)
        # What the programs' link maps show them to hold of MinGW-w64's
        # runtime and of libgcc, each named in the notices, and nothing more.
        held = windows_held(WIN64_MAPS)
        words = b" ".join(notices.split())  # the text's words, whatever their lines
        self.assertIn("MinGW-w64 runtime", held)
        self.assertIn(b"start-up code of the MinGW-w64 runtime", words)
        self.assertIn(b"Zope Public License 2.1", words)
        libgcc = sorted(held - {"MinGW-w64 runtime"})
        self.assertEqual(len(libgcc), 4, libgcc)
        self.assertIn(b"four small pieces of GCC's runtime library, libgcc", words)
        for piece in libgcc:
            self.assertIn(piece.encode(), words, "the notices do not name %s" % piece)

    def test_the_page_holds_the_licence_and_shows_its_name_and_author(self):
        [name] = [n for n in DOWNLOADS if n.endswith(".html")]
        page = DOWNLOADS[name][name]
        self.assertTrue(page.startswith(b"<!DOCTYPE html>\n<!--\n" + LICENSE + b"-->\n"))
        shown = re.sub(rb"<!--.*?-->|<script>.*?</script>|<style>.*?</style>", b"", page, flags=re.S)
        shown = re.sub(rb"<[^>]*>", b"", shown).decode()
        self.assertIn(COPYRIGHT_LINE, shown)
        self.assertIn("under the " + LICENSE_NAME, shown)
        self.assertLess(len(page), 32 * 1024)

    def test_the_manifests_name_the_licence_and_hold_no_program(self):
        manifests = {name: files[name] for name, files in DOWNLOADS.items()
                     if name.startswith(MANIFESTS)}
        self.assertEqual(sorted({name.split("/")[0] + "/" for name in manifests}),
                         sorted(MANIFESTS))
        for name, data in manifests.items():
            with self.subTest(name):
                text = data.decode("utf-8")
                self.assertRegex(name, r"\.(yaml|json)$")
                if name.startswith("scoop/"):
                    self.assertEqual(json.loads(text)["license"], "MIT")
                elif ".locale." in name:
                    self.assertIn('\nLicense: "MIT"\n', text)
                    self.assertIn('\nCopyright: "%s"\n' % COPYRIGHT_LINE, text)

    def test_nothing_says_all_rights_are_reserved(self):
        listed = subprocess.run(["git", "-C", SOURCE, "ls-files", "-z"], stdout=subprocess.PIPE,
                                check=True).stdout.split(b"\0")
        sources = [os.path.join(SOURCE, path.decode()) for path in listed
                   if path and not path.decode().startswith(THIRD_PARTY)]
        self.assertGreater(len(sources), 100)
        for path in sources:
            if os.path.isfile(path):
                found = RESERVED.search(read(path))
                self.assertIsNone(found and found.group(0), path)
        for name, files in DOWNLOADS.items():
            for path, data in files.items():
                if path.endswith(".gz"):
                    data = gzip.decompress(data)
                with self.subTest(name + ": " + path):
                    found = RESERVED.search(data)
                    self.assertIsNone(found and found.group(0))

    def test_every_linux_program_is_static_and_holds_no_glibc(self):
        programs = {}
        for name, files in DOWNLOADS.items():
            if name.startswith(LIBRARY_PACKAGES):
                continue
            for path, data in files.items():
                if data.startswith(b"\x7fELF"):
                    programs[name + ": " + path] = data
        # Two in each Debian package, tar.gz, RPM and Arch Linux package.
        self.assertEqual(len(programs), 2 * (2 * len(MACHINES) + len(RPM_MACHINES) + len(ARCH_MACHINES)))
        with tempfile.NamedTemporaryFile() as copy:
            for label, data in programs.items():
                with self.subTest(label):
                    copy.seek(0)
                    copy.truncate()
                    copy.write(data)
                    copy.flush()
                    kind = subprocess.run(["file", "-b", copy.name], stdout=subprocess.PIPE,
                                          check=True).stdout.decode()
                    self.assertIn("statically linked", kind)
                    held = [word.decode() for word in GLIBC if word in data]
                    self.assertEqual(held, [], "the program holds glibc's words")

    def test_the_library_links_glibc_alone_and_dynamically(self):
        libraries = {}
        for name, files in DOWNLOADS.items():
            if not name.startswith(LIBRARY_PACKAGES):
                continue
            for path, data in files.items():
                # The shared library in libostrelmarrick0 (and compiled into
                # the Python module), the static one (an ar archive) in
                # libostrelmarrick-dev, and nothing else.
                if data.startswith(b"\x7fELF"):
                    self.assertTrue(name.startswith(("libostrelmarrick0_", PYTHON_PACKAGE)),
                                    name + ": " + path)
                    libraries[name + ": " + path] = data
                elif data.startswith(b"!<arch>\n"):
                    self.assertTrue(name.startswith("libostrelmarrick-dev_"), name + ": " + path)
        # Each machine's shared library, and the Python module's C part.
        self.assertEqual(len(libraries), len(MACHINES) + 1)
        with tempfile.NamedTemporaryFile() as copy:
            for label, data in libraries.items():
                with self.subTest(label):
                    copy.seek(0)
                    copy.truncate()
                    copy.write(data)
                    copy.flush()
                    dynamic = subprocess.run(["readelf", "--dynamic", "--wide", copy.name],
                                             stdout=subprocess.PIPE, check=True,
                                             env=dict(os.environ, LC_ALL="C")).stdout.decode()
                    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
                    # glibc's libc.so.6, and on some machines its loader
                    # (ld-linux-aarch64.so.1, which holds the stack guard).
                    self.assertEqual(needed[0], "libc.so.6")
                    for name in needed[1:]:
                        self.assertRegex(name, r"^(ld-linux[-a-z0-9_.]*|ld64)\.so\.\d+$")
                    self.assertIn(b"GLIBC_2.", data)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
