#!/usr/bin/env python3
"""Trains the profile of the optimised build: runs an instrumented karvo.

usage: train_profile.py KARVO DATA WORK

Clears the profile data folder DATA (counts would add up over the runs
otherwise, and a changed source would no longer match its old data), then
has KARVO repair a copy of the benchmark's worksheet, with garbage behind
its end record, in the folder WORK, which keeps the sheet for the next
training; checks that it cut the copy where the end record is, and removes
the copy. Its output goes nowhere, so that a build on a terminal is not
drawn over.

The sheet is the benchmark's whole one: the compiler takes as hot the code
that covers nearly all of the run, and on a small sheet karvo's start-up
is enough of the run to move that line.
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "bench"))
import karvo_bench  # noqa: E402


def original_sheet(work):
    """The sheet and its size without the tail, written again when the
    benchmark's generator changed since."""
    original = os.path.join(work, "ORIGINAL.WK1")
    sizefile = original + ".size"
    generator = karvo_bench.__file__
    if not os.path.exists(sizefile) or \
            os.path.getmtime(sizefile) < os.path.getmtime(generator):
        _, size = karvo_bench.write_sheet(original, karvo_bench.COLUMNS,
                                          karvo_bench.ROWS)
        with open(sizefile, "w") as f:
            f.write(str(size))
    with open(sizefile) as f:
        return original, int(f.read())


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[2])
    karvo, data, work = sys.argv[1:]
    shutil.rmtree(data, ignore_errors=True)
    os.makedirs(work, exist_ok=True)
    original, size = original_sheet(work)
    sheet = os.path.join(work, "SHEET.WK1")
    shutil.copyfile(original, sheet)
    proc = subprocess.run([os.path.abspath(karvo), "SHEET"], cwd=work,
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    if proc.returncode != 0:
        sys.exit("the training run of karvo failed (%d): %s"
                 % (proc.returncode, proc.stderr.decode(errors="replace")))
    if os.path.getsize(sheet) != size:
        sys.exit("the training run of karvo cut the sheet at %d, not at %d"
                 % (os.path.getsize(sheet), size))
    os.remove(sheet)
    if not os.path.isdir(data):
        sys.exit("the training run of karvo wrote no profile to " + data)


if __name__ == "__main__":
    main()
