#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Builds the Python module ostrelmarrick: its C part, _ostrelmarrick, from
the module's own C file and the library's source (library/ostrelmarrick.cpp,
with the logic it includes from translator/ and platform/), compiled in, so
that the module runs the very code of the tools; nothing else is needed but
Python's headers and setuptools (Debian: python3-dev python3-setuptools).

    pip install --no-build-isolation .

With OSTRELMARRICK_LIBRARY=shared in the environment, the C part is linked
with the installed shared library instead (libostrelmarrick.so.0, found by
pkg-config as ostrelmarrick; a packager's choice, as Debian's packages take
a library from its own package rather than a copy of it).

The CMake build runs it too (python/CMakeLists.txt), into the build folder.
Without options, setuptools works in build/setuptools/.
"""
import os
import re
import subprocess

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.egg_info import egg_info

TOP = os.path.dirname(os.path.abspath(__file__))


def project_version():
    """The version of project() in CMakeLists.txt, the one every part takes."""
    with open(os.path.join(TOP, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"^project\(\w+ VERSION ([0-9.]+)", f.read(), re.M)
    if not found:
        raise SystemExit("CMakeLists.txt: no project(... VERSION ...)")
    return found.group(1)


VERSION = project_version()
SHARED = os.environ.get("OSTRELMARRICK_LIBRARY") == "shared"
# setuptools' work folder, its package information (egg_info) among it, out of
# the sources: build/ is the tree's build folder, which git ignores.
WORK = os.path.join("build", "setuptools")
# The flags of the project's own code (cmake/ProjectSettings.cmake), for the
# library's C++ as its CMake build compiles it, and the warnings for the C.
WARNINGS = ["-Wall", "-Wextra", "-Wconversion", "-Wshadow"]
CXX_FLAGS = ["-std=c++17", "-fno-exceptions", "-fno-rtti", "-fvisibility=hidden"]


class BuildExtension(build_ext):
    """Writes the public header as the library's build does (the version in
    ostrelmarrick.h, and ostrelmarrick/statuses.h beside it), into the work
    folder, and compiles the C++ source with the C++ flags alone; or takes
    the installed library's. The module is linked as C: the library needs no
    C++ run-time."""

    def build_extensions(self):
        if SHARED:
            self.link_shared_library()
        else:
            self.write_header()
        compile_one = self.compiler._compile

        def compile_with_language_flags(obj, src, ext, cc_args, extra_postargs, pp_opts):
            flags = list(extra_postargs) + WARNINGS
            if src.endswith(".cpp"):
                flags += CXX_FLAGS
            compile_one(obj, src, ext, cc_args, flags, pp_opts)

        self.compiler._compile = compile_with_language_flags
        super().build_extensions()

    def link_shared_library(self):
        """The installed library's folders and name, as pkg-config gives them."""
        try:
            flags = subprocess.run(
                [os.environ.get("PKG_CONFIG", "pkg-config"), "--define-prefix", "--cflags",
                 "--libs", "ostrelmarrick"], check=True, stdout=subprocess.PIPE,
                text=True).stdout.split()
        except (OSError, subprocess.CalledProcessError) as error:
            raise SystemExit("OSTRELMARRICK_LIBRARY=shared: pkg-config finds no ostrelmarrick"
                             " (%s; Debian: pkg-config and the library's development"
                             " package)" % error)
        for extension in self.extensions:
            extension.sources = [s for s in extension.sources if not s.endswith(".cpp")]
            for flag in flags:
                into = {"-I": extension.include_dirs, "-L": extension.library_dirs,
                        "-l": extension.libraries}.get(flag[:2])
                if into is None:
                    raise SystemExit("pkg-config gives %r, which setup.py does not take" % flag)
                into.append(flag[2:])

    def write_header(self):
        include = os.path.join(self.build_temp, "include")
        os.makedirs(os.path.join(include, "ostrelmarrick"), exist_ok=True)
        with open(os.path.join(TOP, "library", "ostrelmarrick.h.in"), encoding="utf-8") as f:
            header = f.read().replace("@PROJECT_VERSION@", VERSION)
        write_if_changed(os.path.join(include, "ostrelmarrick.h"), header)
        with open(os.path.join(TOP, "translator", "statuses.h"), encoding="utf-8") as f:
            write_if_changed(os.path.join(include, "ostrelmarrick", "statuses.h"), f.read())
        for extension in self.extensions:
            extension.include_dirs.insert(0, include)


class PackageInformation(egg_info):
    """egg_info, whose folder is made where it is missing."""

    def finalize_options(self):
        if self.egg_base:
            os.makedirs(self.egg_base, exist_ok=True)
        super().finalize_options()


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


setup(
    version=VERSION,
    packages=["ostrelmarrick"],
    package_dir={"": "python"},
    package_data={"ostrelmarrick": ["py.typed", "*.pyi"]},
    ext_modules=[Extension(
        "ostrelmarrick._ostrelmarrick",
        sources=["python/ostrelmarrick/_ostrelmarrick.c", "library/ostrelmarrick.cpp"],
        define_macros=[("_FILE_OFFSET_BITS", "64")],
        language="c",
    )],
    cmdclass={"build_ext": BuildExtension, "egg_info": PackageInformation},
    options={"build": {"build_base": WORK}, "egg_info": {"egg_base": WORK}},
    include_package_data=False,
    zip_safe=False,
)
