#!/usr/bin/env python3
"""The examples of docs/GUIDE.md, compiled and run.

An example is a line `<!-- example: NAME ARGS... -->`, a ```cpp block (a
whole program) and then a ```text block: what the program writes on
standard output (CR LF read as LF), and a last line `exit N` for an exit
code other than 0.

  guide_examples.py extract GUIDE OUTDIR   writes OUTDIR/NAME.cpp for each
                                           example (only when changed) and
                                           prints the names, separated by ;
  guide_examples.py run GUIDE NAME BINARY  runs the built example in an
                                           empty directory with an empty
                                           environment and compares
"""
import pathlib
import re
import subprocess
import sys
import tempfile

EXAMPLE = re.compile(
    r"^<!-- example: (\S+)(.*?) -->\n```cpp\n(.*?)^```\n\s*```text\n(.*?)^```",
    re.M | re.S)


def examples(guide):
    found = {}
    for m in EXAMPLE.finditer(pathlib.Path(guide).read_text()):
        name, args, code, output = m.groups()
        if name in found:
            sys.exit(f"{guide}: example {name} twice")
        found[name] = (args.split(), code, output)
    if not found:
        sys.exit(f"{guide}: no examples")
    return found


def extract(guide, outdir):
    out = pathlib.Path(outdir)
    out.mkdir(parents=True, exist_ok=True)
    found = examples(guide)
    for name, (_, code, _) in found.items():
        source = out / f"{name}.cpp"
        if not source.exists() or source.read_text() != code:
            source.write_text(code)
    print(";".join(found), end="")


def run(guide, name, binary):
    args, _, expected = examples(guide)[name]
    with tempfile.TemporaryDirectory() as drive:
        done = subprocess.run([binary, *args], cwd=drive, capture_output=True,
                              stdin=subprocess.DEVNULL, env={}, timeout=60)
    got = done.stdout.decode("latin-1").replace("\r\n", "\n")
    if done.returncode != 0:
        got += f"exit {done.returncode}\n"
    if got != expected:
        sys.stdout.write(f"example {name}: expected\n{expected}got\n{got}")
        sys.stdout.write(done.stderr.decode("latin-1"))
        sys.exit(1)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "extract":
        extract(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 5 and sys.argv[1] == "run":
        run(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)
