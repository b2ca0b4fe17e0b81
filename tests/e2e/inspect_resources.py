#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Reads the version information and the application manifest back from the
Windows programs with pefile, as Windows and inventory tools read them.

Usage: inspect_resources.py [--build win64] VERSION PROGRAM...
       (ostrel.exe and marrick.exe of the build: win32, the default, or win64)

One unittest test, each program a subtest."""
import os
import sys
import unittest
import xml.etree.ElementTree as ElementTree

import pefile

RT_MANIFEST = 24
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
# Windows 7, 8, 8.1, and 10 and 11.
SUPPORTED_OS = {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}
# Each build's subsystem version, the oldest Windows it starts on, and its
# processor (IMAGE_FILE_MACHINE_*).
OLDEST = {"win32": ((5, 1), "Windows XP"), "win64": ((5, 2), "Windows XP x64 and Server 2003")}
MACHINE = {"win32": 0x14C, "win64": 0x8664}


def version_strings(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return strings


def manifest(pe):
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id == RT_MANIFEST:
            entry = kind.directory.entries[0]
            data = entry.directory.entries[0].data.struct
            return entry.id, pe.get_data(data.OffsetToData, data.Size)
    return None, None


def legal_copyright():
    """The copyright line and the name of the licence, LICENSE of the sources."""
    with open(os.path.join(os.path.dirname(__file__), "..", "..", "LICENSE")) as f:
        name, _, line = f.read().split("\n")[:3]
    return "%s. %s." % (line, name)


def problems_of(path, version, build="win32"):
    pe = pefile.PE(path)
    name = os.path.basename(path)
    tool = {"ostrel.exe": "Ostrel", "marrick.exe": "Marrick"}[name]
    problems = []
    strings = version_strings(pe)
    want = {"FileVersion": version, "ProductVersion": version, "ProductName": tool,
            "OriginalFilename": name, "InternalName": name[:-4],
            "LegalCopyright": legal_copyright()}
    for key, value in want.items():
        if strings.get(key) != value:
            problems.append("%s is %r, expected %r" % (key, strings.get(key), value))
    if not strings.get("FileDescription", "").startswith(tool + ": "):
        problems.append("FileDescription %r" % strings.get("FileDescription"))
    fixed = getattr(pe, "VS_FIXEDFILEINFO", [None])[0]
    if fixed is None:
        problems.append("no version information")
    elif (fixed.FileVersionMS, fixed.FileVersionLS) != fixed_version(version):
        problems.append("fixed file version %x.%x" % (fixed.FileVersionMS, fixed.FileVersionLS))

    identifier, text = manifest(pe) if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE") else (None, None)
    if identifier != 1:
        return problems + ["no application manifest (RT_MANIFEST 1)"]
    root = ElementTree.fromstring(text)
    levels = [e.get("level") for e in root.iter(ASM_V3 + "requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        problems.append("requestedExecutionLevel %r" % levels)
    systems = {e.get("Id") for e in root.iter(COMPATIBILITY + "supportedOS")}
    if systems != SUPPORTED_OS:
        problems.append("supportedOS %r" % sorted(systems))
    (major, minor), oldest = OLDEST[build]
    if (pe.OPTIONAL_HEADER.MajorSubsystemVersion, pe.OPTIONAL_HEADER.MinorSubsystemVersion) != (major, minor):
        problems.append("subsystem version %d.%d, expected %d.%d (%s)"
                        % (pe.OPTIONAL_HEADER.MajorSubsystemVersion,
                           pe.OPTIONAL_HEADER.MinorSubsystemVersion, major, minor, oldest))
    if pe.FILE_HEADER.Machine != MACHINE[build]:
        problems.append("machine %#x, expected %#x" % (pe.FILE_HEADER.Machine, MACHINE[build]))
    return problems


def fixed_version(version):
    """The two words of the fixed file version: "0.1" is 0.1.0.0, (0x1, 0x0)."""
    parts = [int(p) for p in version.split(".")] + [0, 0, 0]
    return (parts[0] << 16 | parts[1], parts[2] << 16 | parts[3])


class ResourcesTest(unittest.TestCase):
    version = programs = None  # from the command line
    build = "win32"

    def test_programs(self):
        self.assertTrue(self.programs, "no program given")
        for path in self.programs:
            with self.subTest(path):
                problems = problems_of(path, self.version, self.build)
                self.assertFalse(problems, "; ".join(problems))


if __name__ == "__main__":
    arguments = sys.argv[1:]
    if arguments[:1] == ["--build"] and len(arguments) > 1 and arguments[1] in OLDEST:
        ResourcesTest.build, arguments = arguments[1], arguments[2:]
    if len(arguments) < 1:
        sys.exit(__doc__)
    ResourcesTest.version, ResourcesTest.programs = arguments[0], arguments[1:]
    unittest.main(argv=sys.argv[:1])
