#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The winget and Scoop manifests of the release's Windows zips.

Each zip is given with its architecture in winget's words (x86, x64, arm64);
the manifests name it at the download address plus its file name, with the
SHA-256 of its bytes, and install the programs of its one folder (the zip's
name without .zip) as commands of their own names. Written into the output
folder:

- winget/<identifier>.yaml, <identifier>.installer.yaml and
  <identifier>.locale.<locale>.yaml: winget's multi-file form
  (`winget install --manifest winget`), an installer for each zip;
- scoop/<package>.json: a Scoop app manifest, an architecture for each zip.

Every string of the YAML is written in double quotes, so that no reader
takes a version for a number or a date for anything but a string. The same
zips and settings give the same bytes, whoever builds and wherever.

Usage: manifests.py --output DIR --version V --release-date YYYY-MM-DD
         --download-url URL --homepage URL --package NAME --identifier ID
         --publisher NAME --copyright LINE --license-name NAME --summary LINE
         --description-file FILE (--tool PROGRAM NAME)...
         (--zip ARCHITECTURE=PATH)...

The summary is the packages' one line (the Debian package's), the
description file their longer text; each tool is a program's name (ostrel,
run as ostrel.exe) and its name as people write it (Ostrel)."""
import argparse
import hashlib
import json
import os
import re
import sys
import zipfile

MANIFEST_VERSION = "1.28.0"
LOCALE = "en-US"
# winget's word for each architecture, and Scoop's.
SCOOP_ARCHITECTURES = {"x86": "32bit", "x64": "64bit", "arm64": "arm64"}
# The SPDX identifier of each licence, by the title of its text (LICENSE).
SPDX = {"MIT License": "MIT"}


def fail(message):
    sys.exit("manifests.py: " + message)


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 16), b""):
            digest.update(block)
    return digest.hexdigest()


def zip_folder(path, programs):
    """The one folder that the zip unpacks into, named as the zip, after
    checking that it holds each program."""
    name = os.path.basename(path)
    if not name.endswith(".zip"):
        fail("%s is no .zip" % path)
    folder = name[:-len(".zip")]
    with zipfile.ZipFile(path) as archive:
        entries = archive.namelist()
    outside = [entry for entry in entries if not entry.startswith(folder + "/")]
    if outside:
        fail("%s holds %s outside its folder %s/" % (path, outside[0], folder))
    for program in programs:
        if folder + "/" + program not in entries:
            fail("%s holds no %s/%s" % (path, folder, program))
    return folder


def yaml_value(value, indent):
    """value in YAML's block style: a mapping, a list of mappings or of
    strings, or a string in double quotes (JSON's escapes are YAML's)."""
    pad = " " * indent
    if isinstance(value, dict):
        lines = []
        for key, item in value.items():
            if isinstance(item, (dict, list)):
                lines.append("%s%s:\n%s" % (pad, key, yaml_value(item, indent + 2)))
            else:
                lines.append("%s%s: %s\n" % (pad, key, json.dumps(item)))
        return "".join(lines)
    if isinstance(value, list):
        lines = []
        for item in value:
            if isinstance(item, dict):
                # The first key on the dash's line, the others under it.
                text = yaml_value(item, indent + 2)
                lines.append(pad + "- " + text[indent + 2:])
            else:
                lines.append("%s- %s\n" % (pad, json.dumps(item)))
        return "".join(lines)
    raise TypeError(value)


def yaml_file(manifest_type, fields):
    """A winget manifest: its fields, then its type and the manifests'
    version, as winget writes them."""
    fields = dict(fields, ManifestType=manifest_type, ManifestVersion=MANIFEST_VERSION)
    return yaml_value(fields, 0)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    for option in ("output", "version", "release-date", "download-url", "homepage", "package",
                   "identifier", "publisher", "copyright", "license-name", "summary",
                   "description-file"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--tool", nargs=2, action="append", required=True,
                        metavar=("PROGRAM", "NAME"))
    parser.add_argument("--zip", action="append", required=True, metavar="ARCHITECTURE=PATH",
                        type=lambda pair: tuple(pair.split("=", 1)) if "=" in pair else
                        fail("--zip is no ARCHITECTURE=PATH: %r" % pair))
    args = parser.parse_args()
    with open(args.description_file, encoding="utf-8") as f:
        description = f.read().rstrip("\n")

    for option in ("download_url", "homepage"):
        if not re.fullmatch(r"https?://[^\s/]+(/\S*)?", getattr(args, option)):
            fail("--%s is no http or https address: %r" % (option.replace("_", "-"),
                                                           getattr(args, option)))
    if not re.fullmatch(r"\d{4}-\d{2}-\d{2}", args.release_date):
        fail("--release-date is not YYYY-MM-DD: %r" % args.release_date)
    if args.license_name not in SPDX:
        fail("no SPDX identifier known for the licence %r" % args.license_name)
    architectures = [architecture for architecture, _ in args.zip]
    unknown = [a for a in architectures if a not in SCOOP_ARCHITECTURES]
    if unknown or len(set(architectures)) != len(architectures):
        fail("the zips' architectures must be distinct, of %s: %s"
             % (", ".join(SCOOP_ARCHITECTURES), " ".join(architectures)))

    programs = [program + ".exe" for program, _ in args.tool]
    base = args.download_url.rstrip("/") + "/"
    zips = []
    for architecture, path in args.zip:
        folder = zip_folder(path, programs)
        zips.append((architecture, base + os.path.basename(path), sha256(path), folder))

    name = " and ".join(name for _, name in args.tool)
    summary = args.summary[:1].upper() + args.summary[1:] + "."
    package = {"PackageIdentifier": args.identifier, "PackageVersion": args.version}

    winget = os.path.join(args.output, "winget", args.identifier)
    write(winget + ".yaml", yaml_file("version", dict(package, DefaultLocale=LOCALE)))
    write(winget + ".installer.yaml", yaml_file("installer", dict(
        package,
        InstallerType="zip",
        NestedInstallerType="portable",
        Commands=[program for program, _ in args.tool],
        ReleaseDate=args.release_date,
        Installers=[{
            "Architecture": architecture,
            "InstallerUrl": url,
            "InstallerSha256": digest.upper(),
            # Paths in the zip as Windows writes them.
            "NestedInstallerFiles": [{"RelativeFilePath": folder + "\\" + program + ".exe",
                                      "PortableCommandAlias": program}
                                     for program, _ in args.tool],
        } for architecture, url, digest, folder in zips])))
    write("%s.locale.%s.yaml" % (winget, LOCALE), yaml_file("defaultLocale", dict(
        package,
        PackageLocale=LOCALE,
        Publisher=args.publisher,
        PublisherUrl=args.homepage,
        PackageName=name,
        PackageUrl=args.homepage,
        License=SPDX[args.license_name],
        Copyright=args.copyright,
        ShortDescription=summary,
        Description=description,
        Moniker=args.package,
        Tags=["pe", "portable-executable", "rva", "file-offset", "reverse-engineering"])))

    scoop = {
        "version": args.version,
        "description": "%s: %s." % (name, args.summary),
        "homepage": args.homepage,
        "license": SPDX[args.license_name],
        "architecture": {SCOOP_ARCHITECTURES[architecture]: {
            "url": url, "hash": digest, "extract_dir": folder}
            for architecture, url, digest, folder in zips},
        "bin": programs,
    }
    write(os.path.join(args.output, "scoop", args.package + ".json"),
          json.dumps(scoop, indent=4, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
