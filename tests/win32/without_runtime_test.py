#!/usr/bin/python3
"""The Windows tests on a machine without their runtime (here: no qemu-i386
where it should be): "prepare", each test and "check" print one line on what
to run and end with the status that ctest takes as a skip, and leave nothing
behind.

    without_runtime_test.py PROGRAM   (the 32-bit ostrel.exe)
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 77


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    failed = 0
    with tempfile.TemporaryDirectory() as folder:
        runtime = os.path.join(folder, "win32-runtime")
        qemu = os.path.join(runtime, "qemu-i386")
        wine = os.path.join(folder, "wine")
        work = os.path.join(folder, "e2e")
        runs = {
            "prepare": [os.path.join(HERE, "wine32.py"), "prepare", wine, qemu, program],
            "e2e": [os.path.join(HERE, "run_win32.py"), "e2e", "--ostrel", program,
                    "--marrick", program, "--qemu", qemu, "--wine", wine, "--work", work],
            "check": [os.path.join(HERE, "wine32.py"), "check", qemu],
        }
        env = dict(os.environ, WIN32_RUNTIME_MISSING=str(SKIPPED))
        for name, command in runs.items():
            done = subprocess.run([sys.executable] + command, env=env, capture_output=True,
                                  text=True, timeout=60)
            lines = done.stdout.splitlines()
            problems = []
            if done.returncode != SKIPPED:
                problems.append("status %d, expected %d" % (done.returncode, SKIPPED))
            if len(lines) != 1 or done.stderr:
                problems.append("output %r, errors %r: expected one line" % (done.stdout,
                                                                              done.stderr))
            elif not all(word in lines[0] for word in (
                    qemu, os.path.join(HERE, "install_runtime.sh") + " " + runtime,
                    "scripts/test")):
                problems.append("the line does not say what to run: %r" % lines[0])
            left = [path for path in (wine, work) if os.path.exists(path)]
            if left:
                problems.append("left behind: %s" % ", ".join(left))
            for problem in problems:
                print("FAIL %s: %s" % (name, problem))
            failed += bool(problems)
    print("%d passed, %d failed" % (len(runs) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
