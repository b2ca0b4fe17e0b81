#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The library's two Debian packages for one machine, from its sub-build.

Usage: library_deb.py <library_debs.json of the sub-build> <output folder>

Installs the sub-build's components "library" and "development" into a
folder each (cmake --install), strips them as Debian strips a package's
libraries, and packs them with dpkg-deb, as Debian's library policy has it:
- libostrelmarrick0: the shared library under its soname, with DEBIAN/shlibs,
  DEBIAN/symbols (packaging/debian/libostrelmarrick0.symbols, which must
  list exactly the functions the library exports) and DEBIAN/triggers (the
  ldconfig trigger); it depends on the libc6 whose symbol versions it needs;
- libostrelmarrick-dev: everything a program's build takes, depending on
  that very version of libostrelmarrick0;
both Multi-Arch: same. Every entry is dated SOURCE_DATE_EPOCH, owned by root
and has a fixed mode, so that every builder makes the same bytes.
"""

import hashlib
import json
import os
import re
import shutil
import stat
import subprocess
import sys

DESCRIPTION = """\
 The logic of Ostrel and Marrick as a C library: the sections of a PE
 (Portable Executable) image, an RVA into a file offset and a file offset
 into an RVA, decided exactly as the tools decide them, with the tools'
 messages. It reads nothing but the DOS header, the PE file header and the
 section table, never writes, allocates nothing and keeps no global state.
 ."""

PACKAGES = {
    "runtime": {
        "component": "library",
        "section": "libs",
        "summary": "C library to translate RVAs and file offsets of PE images",
        "extended": DESCRIPTION + "\n This package holds the shared library that programs load.",
    },
    "development": {
        "component": "development",
        "section": "libdevel",
        "summary": "C library to translate RVAs and file offsets of PE images - dev files",
        "extended": DESCRIPTION + """
 This package holds what a program's build takes: the header ostrelmarrick.h,
 the static library, the pkg-config file (ostrelmarrick) and the CMake
 package (find_package(OstrelMarrick)).""",
    },
}


# glibc's dynamic loader, which some machines' libraries need as well, for
# what it holds of glibc (the stack protector's guard on ARM64).
GLIBC_LOADER = re.compile(r"ld-linux[-a-z0-9_.]*\.so\.\d+|ld64\.so\.\d+|ld\.so\.1")


def fail(message):
    sys.exit(f"library_deb.py: {message}")


def run(command, **kwargs):
    result = subprocess.run(command, stdout=subprocess.PIPE, text=True, **kwargs)
    if result.returncode != 0:
        fail(f"{' '.join(command)} ended with {result.returncode}")
    return result.stdout


def needed_glibc(readelf, library):
    """The libraries the shared library needs, and the highest version of
    glibc's symbols it takes, as dpkg-shlibdeps would read them."""
    dynamic = run([readelf, "--dynamic", "--wide", library], env=dict(os.environ, LC_ALL="C"))
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    versions = run([readelf, "--version-info", "--wide", library], env=dict(os.environ, LC_ALL="C"))
    glibc = set()
    for found in re.findall(r"Name: GLIBC_([0-9.]+)\b", versions):
        glibc.add(tuple(int(part) for part in found.split(".")))
    if not glibc:
        fail(f"{library} takes no versioned symbol of glibc")
    return needed, ".".join(str(part) for part in max(glibc))


def exported_functions(readelf, library):
    symbols = run([readelf, "--dyn-syms", "--wide", library], env=dict(os.environ, LC_ALL="C"))
    names = set()
    # Num: Value Size Type Bind Vis [other] Ndx Name [(version)]: 64-bit
    # POWER's functions show their local entry ("[<localentry>: 8]").
    entry = re.compile(r"\s*\d+: \S+\s+\S+ (\S+)\s+(\S+)\s+\S+\s+(?:\[[^]]*\]\s+)?(\S+) ([^@\s]+)")
    for line in symbols.splitlines():
        match = entry.match(line)
        if match and match.group(2) in ("GLOBAL", "WEAK") and match.group(3) != "UND":
            names.add(match.group(4))
    return names


def declared_symbols(path):
    """The symbols file's functions and the highest version it names."""
    names, versions = set(), []
    with open(path, encoding="utf-8") as file:
        for line in file.read().splitlines()[1:]:
            if line.startswith("* "):
                continue
            match = re.fullmatch(r" (\w+)@Base (\S+)", line)
            if not match:
                fail(f"{path}: not a symbol line: {line!r}")
            names.add(match.group(1))
            versions.append(match.group(2))
    return names, max(versions, key=lambda v: [int(p) for p in v.split(".")])


def normalise(root, epoch):
    """Modes fixed whatever the umask (no file is a program), every entry
    dated the epoch."""
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            mode = os.lstat(path).st_mode
            if stat.S_ISDIR(mode):
                os.chmod(path, 0o755)
            elif stat.S_ISREG(mode):
                os.chmod(path, 0o644)
    os.chmod(root, 0o755)
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            os.utime(os.path.join(folder, name), (epoch, epoch), follow_symlinks=False)
    os.utime(root, (epoch, epoch))


def installed_size(root):
    """In KiB, as dpkg-gencontrol counts: each file by its size rounded up,
    each other entry as one."""
    total = 0
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            info = os.lstat(os.path.join(folder, name))
            total += (info.st_size + 1023) // 1024 if stat.S_ISREG(info.st_mode) else 1
    return total


def md5sums(root):
    lines = []
    for folder, dirs, files in os.walk(root):
        if folder == root:
            dirs.remove("DEBIAN")
        for name in files:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                continue
            with open(path, "rb") as file:
                digest = hashlib.md5(file.read()).hexdigest()
            lines.append(f"{digest}  {os.path.relpath(path, root)}\n")
    return "".join(sorted(lines, key=lambda line: line[34:]))


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as file:
        file.write(text)


def main():
    if len(sys.argv) != 3:
        fail("usage: library_deb.py <library_debs.json> <output folder>")
    with open(sys.argv[1], encoding="utf-8") as file:
        config = json.load(file)
    output = sys.argv[2]
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if not epoch or not epoch.isdigit():
        fail("SOURCE_DATE_EPOCH is not set to seconds since 1970")
    epoch = int(epoch)
    libdir = config["libdir"].lstrip("/")
    work = os.path.join(config["build"], "deb")
    shutil.rmtree(work, ignore_errors=True)
    version, architecture = config["version"], config["architecture"]
    runtime = config["runtime"]

    roots = {}
    for kind, package in PACKAGES.items():
        name = config[kind]
        root = os.path.join(work, name)
        os.makedirs(root)
        run([config["cmake"], "--install", config["build"], "--component", package["component"]],
            env=dict(os.environ, DESTDIR=root))
        roots[kind] = root

    # The shared library, stripped as dh_strip strips one, and what it takes.
    library = os.path.join(roots["runtime"], libdir, config["library"])
    soname_link = os.path.join(roots["runtime"], libdir, config["soname"])
    if os.readlink(soname_link) != config["library"]:
        fail(f"{soname_link} does not name {config['library']}")
    run([config["strip"], "--remove-section=.comment", "--remove-section=.note",
         "--strip-unneeded", library])
    needed, glibc = needed_glibc(config["readelf"], library)
    if needed[0] != "libc.so.6" or not all(GLIBC_LOADER.fullmatch(name) for name in needed[1:]):
        fail(f"{config['library']} needs {needed}, not glibc's libc.so.6 (and its loader) alone")
    static = os.path.join(roots["development"], libdir, "libostrelmarrick.a")
    run([config["strip"], "--strip-debug", "--remove-section=.comment", "--remove-section=.note",
         "--enable-deterministic-archives", static])

    # The symbols file lists exactly what the library exports.
    declared, newest = declared_symbols(config["symbols"])
    exported = exported_functions(config["readelf"], library)
    if declared != exported:
        fail(f"{config['symbols']} does not list what {config['library']} exports: "
             f"exported but not listed {sorted(exported - declared)}, "
             f"listed but not exported {sorted(declared - exported)}")

    soname = re.fullmatch(r"(.+)\.so\.(\d+)", config["soname"])
    depends = {"runtime": f"libc6 (>= {glibc})", "development": f"{runtime} (= {version})"}
    for kind, package in PACKAGES.items():
        root = roots[kind]
        control_dir = os.path.join(root, "DEBIAN")
        os.makedirs(control_dir)
        if kind == "runtime":
            write(os.path.join(control_dir, "shlibs"),
                  f"{soname.group(1)} {soname.group(2)} {runtime} (>= {newest})\n")
            shutil.copyfile(config["symbols"], os.path.join(control_dir, "symbols"))
            write(os.path.join(control_dir, "triggers"), "activate-noawait ldconfig\n")
        sums = md5sums(root)
        size = installed_size(root)
        write(os.path.join(control_dir, "md5sums"), sums)
        write(os.path.join(control_dir, "control"), f"""\
Package: {config[kind]}
Source: {config["source"]}
Version: {version}
Architecture: {architecture}
Multi-Arch: same
Maintainer: {config["maintainer"]}
Installed-Size: {size}
Depends: {depends[kind]}
Section: {package["section"]}
Priority: optional
Description: {package["summary"]}
{package["extended"]}
""")
        normalise(root, epoch)
        deb = os.path.join(output, f"{config[kind]}_{version}_{architecture}.deb")
        os.makedirs(output, exist_ok=True)
        run(["dpkg-deb", "--root-owner-group", "-Zgzip", "-z9", "--build", root, deb],
            env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch)))


if __name__ == "__main__":
    main()
