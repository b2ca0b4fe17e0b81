#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The winget and Scoop manifests of the Windows zips (packaging/manifests.py).

winget and Scoop run on Windows alone: nothing here installs from the
manifests. Each is validated against its schema as the package manager
publishes it (packaging/schemas/) by npm's ajv-cli with ajv-formats, js-yaml
reading the YAML as they do, and checked against the zips it names.

  manifests.py dist <source dir> <dist dir> <node_modules> <download address>
                    <version> <architecture>=<zip>...
      the manifests that the build wrote into dist/: each valid; every zip of
      dist/ the build's, each at its architecture, named at the download
      address plus its name, with the SHA-256 of its bytes, its folder and
      its programs; the version, the licence and the copyright line
  manifests.py generator <source dir> <node_modules> <download address>
      the script on two zips made here, x86 and x64: both in every manifest,
      each valid, the same bytes twice; broken manifests (a hash in the wrong
      form, a field missing, ...) refused by the schemas, each for its own
      fault; wrong zips and settings refused by the script"""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

MODE = sys.argv[1]
SOURCE = sys.argv[2]
if MODE == "dist":
    DIST, NODE_MODULES, DOWNLOAD_URL, VERSION = sys.argv[3:7]
    ZIPS = [tuple(pair.split("=", 1)) for pair in sys.argv[7:]]
else:
    NODE_MODULES, DOWNLOAD_URL = sys.argv[3:5]
NODE = "/usr/bin/node"
SCRIPT = os.path.join(SOURCE, "packaging", "manifests.py")
SCHEMAS = os.path.join(SOURCE, "packaging", "schemas")
FORMATS = os.path.join(SOURCE, "tests", "packaging", "schema_formats.js")
WINGET_SCHEMAS = os.path.join(SCHEMAS, "winget-1.28.0")
SCOOP_SCHEMA = os.path.join(SCHEMAS, "scoop", "schema.json")
LICENSE = open(os.path.join(SOURCE, "LICENSE"), encoding="utf-8").read()
COPYRIGHT_LINE = LICENSE.split("\n")[2]
TOOLS = ["ostrel", "marrick"]
IDENTIFIER = "Pellam.OstrelMarrick"
PACKAGE = "ostrel-marrick"
# Each Windows zip's architecture by the end of its name, in winget's words
# and in Scoop's.
ZIP_ARCHITECTURES = {"-win32-dos.zip": "x86", "-win64.zip": "x64"}
SCOOP = {"x86": "32bit", "x64": "64bit"}


def lacking():
    """What this machine lacks to validate, as one line, or None."""
    missing = [] if os.access(NODE, os.X_OK) else ["node (Debian: nodejs)"]
    missing += ["npm's %s" % package for package in ("ajv-cli", "ajv-formats", "js-yaml")
                if not os.path.isdir(os.path.join(NODE_MODULES, package))]
    if missing:
        return ("the manifests cannot be validated here for want of %s: scripts/test installs "
                "them (npm's packages of tests/harness/npm into the build folder's npm/)"
                % ", ".join(missing))
    return None


def node(arguments):
    return subprocess.run([NODE] + arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=dict(os.environ, NODE_PATH=NODE_MODULES), check=False)


def validate(schema, files):
    """{file: None where the schema takes it, else ajv's errors}, all the
    files against that schema in one run of ajv-cli."""
    arguments = [os.path.join(NODE_MODULES, "ajv-cli", "dist", "index.js"), "validate",
                 "--strict-types=false", "--all-errors", "--errors=json",
                 "-c", FORMATS, "-s", schema]
    for path in files:
        arguments += ["-d", path]
    run = node(arguments)
    results = {}
    for line in run.stdout.decode().splitlines():
        if line.endswith(" valid") and line[:-len(" valid")] in files:
            results[line[:-len(" valid")]] = None
    text = run.stderr.decode()
    decoder = json.JSONDecoder()
    for found in re.finditer(r"^(.*) invalid\n", text, re.M):
        if found.group(1) in files:
            results[found.group(1)] = decoder.raw_decode(text, found.end())[0]
    unanswered = [path for path in files if path not in results]
    if unanswered:
        raise AssertionError("ajv-cli said nothing of %s: %s%s" % (
            unanswered, run.stdout.decode()[-500:], text[-1500:]))
    return results


def load_yaml(files):
    """{file: its data} as js-yaml reads each."""
    script = ("const yaml = require('js-yaml'), fs = require('fs'); const out = {};"
              "for (const f of process.argv.slice(1)) out[f] = yaml.load(fs.readFileSync(f, 'utf8'));"
              "process.stdout.write(JSON.stringify(out));")
    run = node(["-e", script] + list(files))
    if run.returncode != 0:
        raise AssertionError("js-yaml cannot read %s: %s" % (files, run.stderr.decode()[-800:]))
    return json.loads(run.stdout)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def manifest_files(folder):
    """The manifests that the script writes into folder, by kind, with the
    winget schema of each."""
    winget = os.path.join(folder, "winget", IDENTIFIER)
    return {"version": (winget + ".yaml",
                        os.path.join(WINGET_SCHEMAS, "manifest.version.1.28.0.json")),
            "installer": (winget + ".installer.yaml",
                          os.path.join(WINGET_SCHEMAS, "manifest.installer.1.28.0.json")),
            "defaultLocale": (winget + ".locale.en-US.yaml",
                              os.path.join(WINGET_SCHEMAS, "manifest.defaultLocale.1.28.0.json")),
            "scoop": (os.path.join(folder, "scoop", PACKAGE + ".json"), SCOOP_SCHEMA)}


class ManifestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        print("winget and Scoop run on Windows alone: nothing here installs from the manifests; "
              "they are validated against their schemas and checked against the zips",
              file=sys.stderr)
        missing = lacking()
        if missing:
            raise AssertionError(missing)

    def check_valid(self, files):
        """Each manifest passes its schema."""
        by_schema = {}
        for kind, (path, schema) in files.items():
            by_schema.setdefault(schema, []).append(path)
        for schema, paths in by_schema.items():
            for path, errors in validate(schema, paths).items():
                with self.subTest(os.path.basename(path)):
                    self.assertIsNone(errors, "%s refused by %s" % (path, schema))

    def check_names_zips(self, files, zips, download_url, version):
        """The manifests name each zip of zips [(architecture, path)] and no
        other: at the download address plus its name, with the SHA-256 of its
        bytes, its folder and its programs."""
        data = load_yaml([files[kind][0] for kind in ("version", "installer", "defaultLocale")])
        version_file, installer, locale = (data[files[kind][0]]
                                           for kind in ("version", "installer", "defaultLocale"))
        with open(files["scoop"][0], encoding="utf-8") as f:
            scoop = json.load(f)
        for name, manifest in (("version", version_file), ("installer", installer),
                               ("defaultLocale", locale)):
            with self.subTest(name):
                self.assertEqual(manifest["PackageIdentifier"], IDENTIFIER)
                self.assertEqual(manifest["PackageVersion"], version)
        self.assertEqual(scoop["version"], version)
        self.assertEqual(installer["Commands"], TOOLS)
        self.assertEqual(scoop["bin"], [tool + ".exe" for tool in TOOLS])
        self.assertEqual(locale["License"], "MIT")
        self.assertEqual(locale["Copyright"], COPYRIGHT_LINE)
        self.assertEqual(scoop["license"], "MIT")

        installers = {entry["Architecture"]: entry for entry in installer["Installers"]}
        self.assertEqual(len(installers), len(installer["Installers"]), "an architecture twice")
        self.assertEqual(sorted(installers), sorted(architecture for architecture, _ in zips))
        self.assertEqual(sorted(scoop["architecture"]),
                         sorted(SCOOP[architecture] for architecture, _ in zips))
        for architecture, path in zips:
            name = os.path.basename(path)
            folder = name[:-len(".zip")]
            url = download_url.rstrip("/") + "/" + name
            digest = sha256(path)
            with zipfile.ZipFile(path) as archive:
                entries = set(archive.namelist())
            with self.subTest("winget: " + name):
                entry = installers[architecture]
                self.assertEqual(entry["InstallerUrl"], url)
                self.assertEqual(entry["InstallerSha256"], digest.upper())
                self.assertEqual([(f["RelativeFilePath"], f["PortableCommandAlias"])
                                  for f in entry["NestedInstallerFiles"]],
                                 [(folder + "\\" + tool + ".exe", tool) for tool in TOOLS])
                for nested in entry["NestedInstallerFiles"]:
                    self.assertIn(nested["RelativeFilePath"].replace("\\", "/"), entries)
            with self.subTest("scoop: " + name):
                entry = scoop["architecture"][SCOOP[architecture]]
                self.assertEqual(entry, {"url": url, "hash": digest, "extract_dir": folder})
                for program in scoop["bin"]:
                    self.assertIn(entry["extract_dir"] + "/" + program, entries)


class Dist(ManifestCase):
    """The manifests that the build wrote into dist/."""

    def test_dist_holds_the_manifests_and_nothing_else_of_theirs(self):
        written = sorted(os.path.relpath(os.path.join(folder, name), DIST)
                         for top in ("winget", "scoop")
                         for folder, _, names in os.walk(os.path.join(DIST, top))
                         for name in names)
        self.assertEqual(written, sorted(os.path.relpath(path, DIST)
                                         for path, _ in manifest_files(DIST).values()))

    def test_each_manifest_passes_its_schema(self):
        self.check_valid(manifest_files(DIST))

    def test_every_windows_zip_is_named_at_its_architecture(self):
        in_dist = sorted(name for name in os.listdir(DIST) if name.endswith(".zip"))
        self.assertTrue(in_dist, "no zip in dist/")
        self.assertEqual(sorted(os.path.basename(path) for _, path in ZIPS), in_dist,
                         "the zips of dist/ and those the build's manifests take")
        for architecture, path in ZIPS:
            ends = [end for end in ZIP_ARCHITECTURES if path.endswith(end)]
            with self.subTest(os.path.basename(path)):
                self.assertEqual(len(ends), 1, "a Windows zip whose architecture is unknown here")
                self.assertEqual(architecture, ZIP_ARCHITECTURES[ends[0]])
        self.check_names_zips(manifest_files(DIST), ZIPS, DOWNLOAD_URL, VERSION)


def fake_zip(path, programs=("ostrel.exe", "marrick.exe"), folder=None):
    """A zip that unpacks as the release's do: one folder named as the zip,
    the programs in it (bytes of their own, so that each zip's hash is its
    own)."""
    folder = folder if folder is not None else os.path.basename(path)[:-len(".zip")]
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr(folder + "/", b"")
        for program in programs:
            archive.writestr(folder + "/" + program, ("%s of %s" % (program, path)).encode())
        archive.writestr(folder + "/LICENSE.TXT", LICENSE.replace("\n", "\r\n"))
    return path


# Broken manifests, each refused by its schema for its own fault: (what,
# the manifest, the change to its text, where the fault is: an error at that
# path, or the field it misses).
BROKEN_WINGET = [
    ("a hash with an algorithm's prefix", "installer",
     lambda t: re.sub(r'(InstallerSha256: ")', r"\1sha256:", t, count=1),
     "/Installers/0/InstallerSha256"),
    ("a hash one digit short", "installer",
     lambda t: re.sub(r'(InstallerSha256: "[0-9A-F]{63})[0-9A-F]"', r'\1"', t, count=1),
     "/Installers/0/InstallerSha256"),
    ("an architecture winget does not know", "installer",
     lambda t: t.replace('Architecture: "x64"', 'Architecture: "amd64"'),
     "/Installers/1/Architecture"),
    ("no address of the zip", "installer",
     lambda t: re.sub(r"\n +InstallerUrl: .*", "", t, count=1), "InstallerUrl"),
    ("a release date that YAML reads as a date", "installer",
     lambda t: re.sub(r'ReleaseDate: "(.*)"', r"ReleaseDate: \1", t), "/ReleaseDate"),
    ("no version", "version", lambda t: re.sub(r"PackageVersion: .*\n", "", t), "PackageVersion"),
    ("a version that YAML reads as a number", "version",
     lambda t: re.sub(r'PackageVersion: "(.*)"', r"PackageVersion: \1", t), "/PackageVersion"),
    ("no licence", "defaultLocale", lambda t: re.sub(r"License: .*\n", "", t), "License"),
]
BROKEN_SCOOP = [
    ("a hash with a prefix no algorithm has",
     lambda m: m["architecture"]["64bit"].update(hash="sha3:" + m["architecture"]["64bit"]["hash"]),
     "/architecture/64bit/hash"),
    ("a hash one digit short",
     lambda m: m["architecture"]["32bit"].update(hash=m["architecture"]["32bit"]["hash"][:-1]),
     "/architecture/32bit/hash"),
    ("no home page", lambda m: m.pop("homepage"), "homepage"),
    ("no licence", lambda m: m.pop("license"), "license"),
    ("an architecture Scoop does not know",
     lambda m: m["architecture"].update(x64=m["architecture"].pop("64bit")), "x64"),
]


def generate(output, zips, download_url=None, version="9.8"):
    """The script's run on zips [(architecture, path)], into output, with the
    build's download address (ending in a slash, which it drops) as the home
    page too, or another download address."""
    description = os.path.join(output, "description.txt")
    os.makedirs(output, exist_ok=True)
    with open(description, "w") as f:
        f.write("Two small tools.\nEach on its own line.\n")
    arguments = [sys.executable, SCRIPT, "--output", output, "--version", version,
                 "--release-date", "2026-12-16", "--download-url",
                 download_url or DOWNLOAD_URL.rstrip("/") + "/", "--homepage", DOWNLOAD_URL,
                 "--package", PACKAGE, "--identifier", IDENTIFIER, "--publisher", "Pellam",
                 "--copyright", COPYRIGHT_LINE, "--license-name", "MIT License",
                 "--summary", "translate addresses", "--description-file", description,
                 "--tool", "ostrel", "Ostrel", "--tool", "marrick", "Marrick"]
    arguments += ["--zip=%s=%s" % pair for pair in zips]
    return subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)


def faults(errors):
    """Where each of ajv's errors lies: its path, and the field it misses or
    does not know."""
    found = set()
    for error in errors or []:
        found.add(error["instancePath"])
        for key in ("missingProperty", "additionalProperty"):
            if key in error["params"]:
                found.add(error["params"][key])
    return found


class Generator(ManifestCase):
    """The script on zips made here, one of each architecture."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.work = tempfile.mkdtemp()
        zips = os.path.join(cls.work, "zips")
        os.makedirs(zips)
        cls.zips = [("x86", fake_zip(os.path.join(zips, "ostrel-marrick-9.8-win32-dos.zip"))),
                    ("x64", fake_zip(os.path.join(zips, "ostrel-marrick-9.8-win64.zip")))]
        cls.output = os.path.join(cls.work, "dist")
        cls.run_result = generate(cls.output, cls.zips)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def setUp(self):
        self.assertEqual(self.run_result.returncode, 0, self.run_result.stdout.decode())

    def test_both_architectures_valid_in_every_manifest(self):
        files = manifest_files(self.output)
        self.check_valid(files)
        self.check_names_zips(files, self.zips, DOWNLOAD_URL, "9.8")

    def test_the_same_zips_give_the_same_bytes(self):
        again = os.path.join(self.work, "again")
        self.assertEqual(generate(again, self.zips).returncode, 0)
        for path, _ in manifest_files(self.output).values():
            with self.subTest(os.path.basename(path)):
                with open(path, "rb") as first, open(
                        os.path.join(again, os.path.relpath(path, self.output)), "rb") as second:
                    self.assertEqual(first.read(), second.read())

    def test_broken_manifests_are_refused_each_for_its_fault(self):
        files = manifest_files(self.output)
        broken = os.path.join(self.work, "broken")
        os.makedirs(broken, exist_ok=True)
        cases = {}
        for number, (what, kind, change, fault) in enumerate(BROKEN_WINGET):
            path, schema = files[kind]
            with open(path, encoding="utf-8") as f:
                text = f.read()
            changed = change(text)
            self.assertNotEqual(changed, text, "the change of %r finds nothing to change" % what)
            target = os.path.join(broken, "%d.yaml" % number)
            with open(target, "w", encoding="utf-8") as f:
                f.write(changed)
            cases[target] = (what, schema, fault)
        for number, (what, change, fault) in enumerate(BROKEN_SCOOP):
            with open(files["scoop"][0], encoding="utf-8") as f:
                manifest = json.load(f)
            change(manifest)
            target = os.path.join(broken, "scoop-%d.json" % number)
            with open(target, "w", encoding="utf-8") as f:
                json.dump(manifest, f)
            cases[target] = (what, SCOOP_SCHEMA, fault)
        results = {}
        for schema in sorted({schema for _, schema, _ in cases.values()}):
            results.update(validate(schema, [p for p, c in cases.items() if c[1] == schema]))
        for path, (what, schema, fault) in cases.items():
            with self.subTest(what + " (" + os.path.basename(schema) + ")"):
                self.assertIsNotNone(results[path], "taken by the schema")
                self.assertIn(fault, faults(results[path]), json.dumps(results[path]))

    def test_wrong_zips_and_settings_are_refused(self):
        zips = os.path.join(self.work, "wrong")
        os.makedirs(zips, exist_ok=True)
        good = self.zips[0]
        cases = [
            ("a zip without marrick.exe",
             [("x86", fake_zip(os.path.join(zips, "a-win32-dos.zip"), ("ostrel.exe",)))],
             {}, "holds no a-win32-dos/marrick.exe"),
            ("a zip whose files lie outside its folder",
             [("x86", fake_zip(os.path.join(zips, "b-win32-dos.zip"), folder="elsewhere"))],
             {}, "outside its folder b-win32-dos/"),
            ("an architecture twice", [good, ("x86", self.zips[1][1])], {}, "must be distinct"),
            ("an architecture winget does not know", [("amd64", self.zips[1][1])], {},
             "must be distinct"),
            ("a download address that is no http or https one", [good],
             {"download_url": re.sub("^[a-z]+:", "ftp:", DOWNLOAD_URL)},
             "no http or https address"),
        ]
        for number, (what, zip_pairs, settings, message) in enumerate(cases):
            with self.subTest(what):
                output = os.path.join(self.work, "refused-%d" % number)
                run = generate(output, zip_pairs, **settings)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(message, run.stdout.decode())
                self.assertFalse(os.path.exists(os.path.join(output, "winget")))
                self.assertFalse(os.path.exists(os.path.join(output, "scoop")))


if __name__ == "__main__":
    chosen = {"dist": Dist, "generator": Generator}[MODE]
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(chosen)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
