#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The Python module's Debian package, python3-ostrelmarrick, for the
machine that builds.

Usage: python_deb.py <source dir> <work folder> <output folder> <version>
                     <Debian architecture> <maintainer> <copyright> <changelog.gz>

Builds the module with setup.py as pip does, with Debian's hardening flags
(those dpkg-buildflags gives), into the work folder; puts it where Debian's
python3 finds modules (/usr/lib/python3/dist-packages), its C part stripped
as dh_strip strips one; and packs it with dpkg-deb, with the copyright file
and the changelog of the library's packages, as the module holds the library
compiled in and links nothing but glibc, and lintian's one override, with its
reason. It depends on the python3 it was
built for and on the libc6 whose symbol versions it takes. Every entry is
dated SOURCE_DATE_EPOCH and owned by root, so that every builder makes the
same bytes.
"""
import glob
import os
import shutil
import subprocess
import sys
import sysconfig

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from library_deb import GLIBC_LOADER, installed_size, md5sums, needed_glibc, normalise, run, write  # noqa: E402

PACKAGE = "python3-ostrelmarrick"
HARDENING = {
    "CFLAGS": "-O2 -fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2",
    "LDFLAGS": "-Wl,-z,relro -Wl,-z,now",
}
DESCRIPTION = """\
 The logic of Ostrel and Marrick as a Python module: the sections of a PE
 (Portable Executable) image, an RVA into a file offset and a file offset
 into an RVA, decided exactly as the tools decide them (their C library,
 compiled in), for an image given by its path, as bytes or as a binary file
 object, with the tools' statuses and messages in one exception class. The
 interpreter's lock is let go while it reads, so threads scale over a
 corpus."""


def main():
    if len(sys.argv) != 9:
        sys.exit(__doc__)
    source, work, output, version, architecture, maintainer, copyright_file, changelog = sys.argv[1:]
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    shutil.rmtree(work, ignore_errors=True)
    lib = os.path.join(work, "lib")
    # No debugging information, which would name the folders of this build
    # (and the linker's build ID is a sum of it all), so that every builder,
    # at any path, makes the same bytes; dh_strip would drop it anyway.
    environment = dict(os.environ, CFLAGS=HARDENING["CFLAGS"] + " -g0",
                       LDFLAGS=HARDENING["LDFLAGS"])
    run([sys.executable, "setup.py", "-q", "egg_info", "--egg-base", work,
         "build", "--force", "--build-base", os.path.join(work, "setuptools"),
         "--build-lib", lib], cwd=source, env=environment)

    root = os.path.join(work, "root")
    modules = os.path.join(root, "usr/lib/python3/dist-packages")
    shutil.copytree(os.path.join(lib, "ostrelmarrick"), os.path.join(modules, "ostrelmarrick"))
    [extension] = glob.glob(os.path.join(modules, "ostrelmarrick", "_ostrelmarrick*.so"))
    run(["strip", "--remove-section=.comment", "--remove-section=.note", "--strip-unneeded",
         extension])
    needed, glibc = needed_glibc("readelf", extension)
    if not needed or needed[0] != "libc.so.6" or not all(
            GLIBC_LOADER.fullmatch(name) for name in needed[1:]):
        sys.exit("python_deb.py: the module needs %s, not glibc alone" % needed)
    docs = os.path.join(root, "usr/share/doc", PACKAGE)
    os.makedirs(docs)
    shutil.copyfile(copyright_file, os.path.join(docs, "copyright"))
    shutil.copyfile(changelog, os.path.join(docs, "changelog.gz"))
    overrides = os.path.join(root, "usr/share/lintian/overrides")
    os.makedirs(overrides)
    shutil.copyfile(os.path.join(source, "packaging/debian", PACKAGE + ".lintian-overrides"),
                    os.path.join(overrides, PACKAGE))

    python = "%d.%d" % sys.version_info[:2]
    following = "%d.%d" % (sys.version_info[0], sys.version_info[1] + 1)
    control = os.path.join(root, "DEBIAN")
    os.makedirs(control)
    write(os.path.join(control, "md5sums"), md5sums(root))
    write(os.path.join(control, "control"), f"""\
Package: {PACKAGE}
Source: ostrel-marrick
Version: {version}
Architecture: {architecture}
Maintainer: {maintainer}
Installed-Size: {installed_size(root)}
Depends: python3 (>= {python}~), python3 (<< {following}), libc6 (>= {glibc})
Section: python
Priority: optional
Description: Python module to translate RVAs and file offsets of PE images
{DESCRIPTION}
""")
    normalise(root, epoch)
    os.makedirs(output, exist_ok=True)
    run(["dpkg-deb", "--root-owner-group", "-Zgzip", "-z9", "--build", root,
         os.path.join(output, f"{PACKAGE}_{version}_{architecture}.deb")],
        env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch)))


if __name__ == "__main__":
    assert sysconfig.get_config_var("EXT_SUFFIX")
    main()
