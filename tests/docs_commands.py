#!/usr/bin/env python3
"""Runs every command that README.md and docs/karvo.1 show, as written.

Finds the commands the documents show (the lines of their code blocks and
the inline spans whose first word is a program or a runnable file of the
tree) and holds each against its own list of who runs it:

- this script, which runs it as written with the shell from the top of the
  tree, HOME a scratch folder (so ~/.local is one), and checks its effect;
- .ci/run, where it must appear verbatim as a whole command;
- tests/tool/usage_test.cpp, for the README's "Using karvo" block and the
  manual page's examples, which that test keeps its own list of;
- nobody, for a span that names a program or a step without being a
  command line to run (each such name listed here with the reason).

A command shown without an entry, or an entry no longer shown, fails the
check. The commands run here build on the trees that .ci/run builds before
it and build what they lack, so that the script also runs on its own.

Usage: tests/docs_commands.py [--check]   (--check: the lists only)
"""

import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
README = "README.md"
MANUAL = "docs/karvo.1"
CI = ".ci/run"

# Programs that a command of the documents may start with; runnable files
# of the tree and programs of the build trees count as well.
PROGRAMS = {"bash", "clang", "clang++", "cmake", "ctest", "env", "g++", "git",
            "karvo", "make", "man", "node", "npm", "python3", "sh", "timeout",
            "tmux", "valgrind", "wks2csv"}

# Shown, but no command line to run as written on its own.
NAMED = {
    "karvo": "the program's name",
    "wks2csv": "a program's name",
    "karvo DEMO": "what the demo runs in build/demo; its run here checks it",
    "karvo FILE": "the synopsis",
    "cmake --install": "names the step shown in full under Installing",
    "g++ cmake": "a list of packages",
    "build/tool/karvo": "where the build puts the tool; its build's run "
                        "checks it",
    "build/profile/": "where the build makes the instrumented karvo",
    "examples/check.sh": "named; its test and .ci/run give it its folders",
    "tests/acceptance/acceptance.py": "named; .ci/run shows how it is called",
    ".ci/run": "the continuous integration itself",
}

# The README's fuzz build.
FUZZ_BUILD = ("cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++"
              " -DYLIB_FUZZ=ON")

# Shown and run verbatim by .ci/run.
BY_CI = [
    "cmake --workflow --preset test",
    "cmake --workflow --preset sanitize",
    "tests/valgrind.sh build",
    FUZZ_BUILD,
    "cmake --workflow --preset web",
    "npm install --prefix build-web/npm playwright-core@1.66.1",
    "ctest --preset web",
    "cmake --build build-web --target bench_web",
]

PF = "tests/fixtures/wk1/PF.WK1"


def demo_restores_the_worksheet(output, home):
    """The demo says that it has restored its worksheet."""
    return "the file is the original worksheet again" in output


def builds_karvo(output, home):
    """The tool is built in build/."""
    return os.access(os.path.join(TOP, "build/tool/karvo"), os.X_OK)


def installs_a_karvo_that_repairs(output, home):
    """The installed karvo and its manual page under ~/.local; the tool
    cuts a worksheet with garbage behind it back to the worksheet."""
    local = os.path.join(home, ".local")
    if not os.path.isfile(os.path.join(local, "share/man/man1/karvo.1")):
        return False
    with open(os.path.join(TOP, PF), "rb") as f:
        sheet = f.read()
    work = os.path.join(home, "sheets")
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "PF.WK1"), "wb") as out:
        out.write(sheet + b"garbage behind the end record")
    run = subprocess.run([os.path.join(local, "bin/karvo"), "PF"], cwd=work,
                         stdin=subprocess.DEVNULL, capture_output=True)
    with open(os.path.join(work, "PF.WK1"), "rb") as f:
        return run.returncode == 0 and f.read() == sheet


def installs_karvo_alone(output, home):
    """The component karvo installs the tool, its manual page and its
    licence under ~/.local, and nothing else (the install's manifest)."""
    local = os.path.join(home, ".local")
    with open(os.path.join(TOP, "build/install_manifest_karvo.txt")) as f:
        installed = sorted(os.path.relpath(l.strip(), local) for l in f)
    return installed == ["bin/karvo", "share/doc/karvo/LICENSE",
                         "share/man/man1/karvo.1"]


def build_fuzz_target(command):
    """A fuzz run needs its target built ("then build" in the README), in
    the README's fuzz build, which .ci/run has configured unless the script
    runs on its own."""
    if not os.path.isfile(os.path.join(TOP, "build-fuzz/CMakeCache.txt")):
        subprocess.run(FUZZ_BUILD, shell=True, cwd=TOP, check=True,
                       stdout=subprocess.DEVNULL)
    target = os.path.basename(shlex.split(command)[0])
    subprocess.run(["cmake", "--build", "build-fuzz", "-j%d" % os.cpu_count(),
                    "--target", target], cwd=TOP, check=True,
                   stdout=subprocess.DEVNULL)


# Shown and run here, in this order (later ones use the trees earlier ones
# build): the command and what it must have done besides ending with 0
# (None: nothing to look at besides; a benchmark of the tool ends with 1
# when the tool cuts its sheet elsewhere, a fuzz run when it finds a fault).
# Each benchmark runs as written, a few seconds each; a fuzz run is bounded
# by its -max_total_time.
BY_THIS = [
    ("cmake --workflow --preset demo", demo_restores_the_worksheet),
    ("cmake --preset default && cmake --build build -j", builds_karvo),
    ("cmake --install build --prefix ~/.local", installs_a_karvo_that_repairs),
    ("cmake --install build --prefix ~/.local --component karvo",
     installs_karvo_alone),
    ("build/bench/atob_bench", None),
    ("build/bench/io_bench", None),
    ("build/bench/dosdir_bench", None),
    ("cmake --build build --target bench_karvo", None),
    ("build-fuzz/tests/atob_fuzz -max_total_time=60", None),
]


def read(path):
    with open(os.path.join(TOP, path), encoding="utf-8") as f:
        return f.read()


def without_comment(line):
    return re.sub(r"\s+#.*$", "", line).strip()


def readme_shown():
    """The README's code block lines (with their section) and its inline
    spans, a span broken over lines joined by one blank."""
    lines, prose, section, fence = [], [], "", None
    for line in read(README).splitlines():
        if line.startswith("```"):
            fence = None if fence is not None else section
        elif fence is not None:
            if without_comment(line):
                lines.append((without_comment(line), fence))
        else:
            if line.startswith("## "):
                section = line
            prose.append(line)
    spans = [re.sub(r"\s*\n\s*", " ", s).strip()
             for s in re.findall(r"`([^`]+)`", "\n".join(prose))]
    return lines, spans


def unroff(text):
    text = re.sub(r"\\f[BIRP]", "", text)
    text = text.replace("\\-", "-").replace("\\('e", "\u00e9")
    return text.replace("\\e", "\\").strip()


def manual_shown():
    """The manual page's no-fill lines (with their section) and its bold
    texts: the words of .B, the first of .BR, and \\fB...\\fP spans."""
    lines, spans, section, nofill = [], [], "", False
    for line in read(MANUAL).splitlines():
        if line.startswith(".SH "):
            section = line
        if line in (".nf", ".fi"):
            nofill = line == ".nf"
        elif nofill:
            lines.append((unroff(line), section))
        elif line.startswith(".B "):
            spans.append(unroff(line[3:]))
        elif line.startswith(".BR "):
            spans.append(unroff(shlex.split(line[4:])[0]))
        spans += [unroff(s) for s in re.findall(r"\\fB(.*?)\\f[RP]", line)]
    return lines, spans


def is_command(text):
    """Whether a span starts, behind settings of variables, with a
    program or a runnable file of the tree or of a build tree."""
    words = [w for w in text.split() if not re.match(r"^[A-Z_]+=", w)]
    if not words:
        return False
    first = words[0]
    if first in PROGRAMS:
        return True
    if "/" not in first or first.startswith("/"):
        return False
    path = os.path.join(TOP, first)
    if os.path.isfile(path) and os.access(path, os.X_OK):
        return True
    # A program of a build tree, which need not be built yet.
    program = os.path.basename(first)
    return bool(re.match(r"^build[^/]*/", first)) and "." not in program


def in_ci(command):
    """Whether .ci/run runs the command verbatim as a whole command (its
    output may be redirected), continued lines joined."""
    text = re.sub(r"\\\n\s*", " ", read(CI))
    runs = [l for l in text.splitlines() if not l.lstrip().startswith("#")]
    pattern = (r"(^|[\s;&|(])" + re.escape(command) +
               r"\s*($|[;&|)>]|[12]>)")
    return any(re.search(pattern, l) for l in runs)


def check():
    """The faults of the lists against the documents and .ci/run."""
    readme_lines, readme_spans = readme_shown()
    manual_lines, manual_spans = manual_shown()
    by_usage = {c for c, s in readme_lines if s == "## Using karvo"}
    by_usage |= {c for c, s in manual_lines if s == ".SH EXAMPLES"}
    shown = [c for c, _ in readme_lines + manual_lines if c not in by_usage]
    everything = shown + readme_spans + manual_spans
    shown += [s for s in readme_spans + manual_spans if is_command(s)]
    by_this = [c for c, _ in BY_THIS]
    faults = []
    for command in dict.fromkeys(shown):
        if (command not in by_usage and command not in NAMED
                and command not in BY_CI and command not in by_this):
            faults.append("shown but run by no test: %s" % command)
    for command in list(NAMED) + BY_CI + by_this:
        if command not in everything:
            faults.append("listed but no longer shown: %s" % command)
    for command in BY_CI:
        if not in_ci(command):
            faults.append("not run verbatim by %s: %s" % (CI, command))
    return faults


def run(command, effect, home):
    """Runs a command as written; None, or why it failed."""
    start = time.monotonic()
    if command.startswith("build-fuzz/"):
        build_fuzz_target(command)
    env = dict(os.environ, HOME=home)
    done = subprocess.run(command, shell=True, executable="/bin/bash",
                          cwd=TOP, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, errors="replace")
    seconds = time.monotonic() - start
    if done.returncode != 0:
        return "%s\nexit code %d" % (done.stdout, done.returncode)
    if effect is not None and not effect(done.stdout, home):
        return "%s\nnot done: %s" % (done.stdout, effect.__doc__)
    print("ok     %s (%.0f s)" % (command, seconds), flush=True)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="check the lists only, run nothing")
    args = parser.parse_args()
    faults = check()
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        return 1
    print("every command of %s and %s has its run" % (README, MANUAL))
    if args.check:
        return 0
    failed = 0
    with tempfile.TemporaryDirectory(prefix="docs-home-") as home:
        for command, effect in BY_THIS:
            why = run(command, effect, home)
            if why is not None:
                print("FAILED %s\n%s" % (command, why), flush=True)
                failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
