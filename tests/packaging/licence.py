#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Every download carries the licence, LICENSE of the sources, each in its
own form, and the notices of the code of others that its programs hold
(packaging/notices/): the Debian packages in their copyright file, the tar.gz
files as LICENSE and NOTICES, the zip as LICENSE.TXT and NOTICES.TXT with
CR LF line ends, the browser page in a comment at its top and in a line that
it shows; dist/ holds nothing else, so that every file published from it
carries them (a program alone, such as ostrel.exe, would not). No file of the sources or of a download says that all rights are
reserved. Every Linux program is linked statically and holds no glibc. The
library's packages (libostrelmarrick0, libostrelmarrick-dev) carry the
licence in their copyright files; the library is linked with glibc alone,
dynamically, and holds only GCC's and glibc's start-up pieces (and on some
machines a routine of libgcc), whose licences ask for no notice: they owe
none.

The notices of musl name the string functions of it that the machine's
programs hold, as their link maps (<tool>.map) show them: on x86-64, i686 and
IBM Z, memcpy alone.

Usage: licence.py <source dir> <dist dir> <processor>=<Debian's name>=<maps>...
       (each Linux machine of the build's table, and the folder of its
       programs' link maps)"""
import glob
import gzip
import io
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

SOURCE, DIST = sys.argv[1], sys.argv[2]
# (processor, Debian's name) of each Linux machine, as the build read them,
# and the folder of its programs' link maps.
MACHINES = [tuple(machine.split("=", 2)[:2]) for machine in sys.argv[3:]]
MAPS = {machine.split("=", 2)[1]: machine.split("=", 2)[2] for machine in sys.argv[3:]}
RESERVED = re.compile(rb"all\s+rights\s+reserved", re.IGNORECASE)
GLIBC = (b"GLIBC", b"glibc", b"GNU C Library")
# The Debian packages of every machine: the tools', and the library's two.
LIBRARY_PACKAGES = ("libostrelmarrick0_", "libostrelmarrick-dev_")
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


def downloads():
    """{download's name: {path: bytes}} of every download in dist/."""
    result = {}
    for path in sorted(glob.glob(os.path.join(DIST, "*"))):
        name = os.path.basename(path)
        if name.endswith(".deb"):
            result[name] = deb_files(path)
        elif name.endswith(".tar.gz"):
            with tarfile.open(path) as archive:
                result[name] = tar_files(archive)
        elif name.endswith(".zip"):
            with zipfile.ZipFile(path) as archive:
                result[name] = {entry: archive.read(entry) for entry in archive.namelist()
                                if not entry.endswith("/")}
        else:
            result[name] = {name: read(path)}
    return result


DOWNLOADS = downloads()
# The kinds of download that carry the licence and the notices, each checked
# below.
CARRIERS = (".deb", ".tar.gz", ".zip", ".html")


class Licence(unittest.TestCase):
    def test_the_licence_is_the_mit_licence_of_its_author(self):
        self.assertEqual(LICENSE_NAME, "MIT License")
        self.assertRegex(COPYRIGHT_LINE, r"^Copyright \(c\) 2026 Pellam$")
        self.assertIn(b"Permission is hereby granted, free of charge", LICENSE)

    def test_dist_holds_only_downloads_that_carry_it(self):
        self.assertTrue(DOWNLOADS)
        others = [name for name in DOWNLOADS if not name.endswith(CARRIERS)]
        self.assertEqual(others, [], "files of dist/ that carry neither the licence nor the "
                                     "notices of the code of others they hold")

    def test_each_debian_package_grants_it_for_every_file(self):
        machines = dict((architecture, processor) for processor, architecture in MACHINES)
        debs = [name for name in DOWNLOADS if name.endswith(".deb")]
        # The tools' package of every machine, and the library's two.
        for package in PACKAGES:
            self.assertEqual(sorted(re.sub(r".*_", "", name)[:-4] for name in debs
                                    if name.startswith(package + "_")),
                             sorted(machines), package)
        self.assertEqual(len(debs), len(PACKAGES) * len(machines))
        for name in debs:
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

    def test_the_zip_holds_the_licence_and_the_notices_in_cr_lf(self):
        [name] = [n for n in DOWNLOADS if n.endswith(".zip")]
        files = DOWNLOADS[name]
        top = name[:-len(".zip")]
        self.assertEqual(files[top + "/LICENSE.TXT"], LICENSE.replace(b"\n", b"\r\n"))
        self.assertEqual(files[top + "/NOTICES.TXT"], notice("win32-dos.txt").replace(b"\n", b"\r\n"))

    def test_the_page_holds_the_licence_and_shows_its_name_and_author(self):
        [name] = [n for n in DOWNLOADS if n.endswith(".html")]
        page = DOWNLOADS[name][name]
        self.assertTrue(page.startswith(b"<!DOCTYPE html>\n<!--\n" + LICENSE + b"-->\n"))
        shown = re.sub(rb"<!--.*?-->|<script>.*?</script>|<style>.*?</style>", b"", page, flags=re.S)
        shown = re.sub(rb"<[^>]*>", b"", shown).decode()
        self.assertIn(COPYRIGHT_LINE, shown)
        self.assertIn("under the " + LICENSE_NAME, shown)
        self.assertLess(len(page), 32 * 1024)

    def test_nothing_says_all_rights_are_reserved(self):
        listed = subprocess.run(["git", "-C", SOURCE, "ls-files", "-z"], stdout=subprocess.PIPE,
                                check=True).stdout.split(b"\0")
        sources = [os.path.join(SOURCE, path.decode()) for path in listed if path]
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
        self.assertEqual(len(programs), 4 * len(MACHINES))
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
                # The shared library in libostrelmarrick0, the static one
                # (an ar archive) in libostrelmarrick-dev, and nothing else.
                if data.startswith(b"\x7fELF"):
                    self.assertTrue(name.startswith("libostrelmarrick0_"), name + ": " + path)
                    libraries[name + ": " + path] = data
                elif data.startswith(b"!<arch>\n"):
                    self.assertTrue(name.startswith("libostrelmarrick-dev_"), name + ": " + path)
        self.assertEqual(len(libraries), len(MACHINES))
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
