#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Writes the Python module's reference page, in Markdown, from the
docstrings of the module as built: the package's, each function's with its
signature, each class's with its fields, and the status constants.

    PYTHONPATH=<build>/python/lib python_reference.py OUTPUT

The build writes it into python/README.md of the build folder; the tree's
python/README.md is a copy of it, which the test python.reference compares.
"""
import inspect
import sys

import ostrelmarrick

FUNCTIONS = ["sections", "rva_to_offset", "offset_to_rva", "address"]
CLASSES = ["Section", "Range", "Match", "Error"]


def signature(name, thing):
    """name(parameters), without annotations: the stubs (.pyi) give the types."""
    found = inspect.signature(thing)
    plain = [p.replace(annotation=inspect.Parameter.empty) for p in found.parameters.values()]
    return "%s%s" % (name, found.replace(parameters=plain,
                                         return_annotation=inspect.Signature.empty))


def class_signature(name, thing):
    if hasattr(thing, "_fields"):
        return "%s(%s)" % (name, ", ".join(thing._fields))
    return signature(name, thing)


def page():
    module = ostrelmarrick
    lines = [
        # REUSE-IgnoreStart
        "<!-- SPDX-License-Identifier: MIT -->",
        "<!-- SPDX-FileCopyrightText: 2026 Pellam -->",
        # REUSE-IgnoreEnd
        "<!-- Written by packaging/python_reference.py from the module's docstrings: change those,",
        "     then copy the build's python/README.md here. -->",
        "# The Python module ostrelmarrick %s" % module.__version__,
        "",
        "Install it from the top of the source tree with",
        "`pip install --no-build-isolation .` (on Debian, with python3-dev and",
        "python3-setuptools); [README.md](../README.md#python) shows it at work.",
        "",
        inspect.getdoc(module),
        "",
        "## Functions",
    ]
    for name in FUNCTIONS:
        thing = getattr(module, name)
        lines += ["", "### `%s`" % signature(name, thing), "", inspect.getdoc(thing)]
    lines += ["", "## Classes"]
    for name in CLASSES:
        thing = getattr(module, name)
        lines += ["", "### `%s`" % class_signature(name, thing), "", inspect.getdoc(thing)]
        if hasattr(thing, "_fields"):
            lines.append("")
            lines += ["- `%s`: %s" % (field, getattr(thing, field).__doc__)
                      for field in thing._fields]
    lines += ["", "## Status constants", "",
              "The tools' exit statuses, as Error.status carries them.", "",
              "| Name | Value |", "|---|---|"]
    constants = sorted((value, name) for name, value in vars(module).items()
                       if name.isupper() and isinstance(value, int))
    lines += ["| `%s` | %d |" % (name, value) for value, name in constants]
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: python_reference.py OUTPUT")
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        f.write(page())
