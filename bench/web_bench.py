#!/usr/bin/env python3
"""Times karvo's web page against the native tool on the same worksheet.

Writes the full-sized sheet of karvo_bench.py (about two million records,
garbage behind the end), repairs fresh copies with the native tool and with
the page in headless Chromium (bench/web_page_times.js), checks that both
cut at the same place, and prints the program's run in the page and the
whole way from picking the file to the saved download, each as a ratio to
the native tool's time, best of several runs, in one run of this script;
and the page's size, plain and gzipped.
"""

import argparse
import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile

import karvo_bench

HERE = os.path.dirname(os.path.abspath(__file__))
TARGETS = {"run": 2.5, "pickToDownload": 3.0}
TARGETKB = {"plain": 400, "gzipped": 150}


def page_times(page, sheet, repeats):
    proc = subprocess.run(
        ["node", os.path.join(HERE, "web_page_times.js"), page, sheet,
         str(repeats)], capture_output=True, text=True)
    if proc.returncode != 0:
        sys.exit("the page failed: " + proc.stderr)
    return json.loads(proc.stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("karvo", help="the native tool")
    parser.add_argument("page", help="the web page, build-web/page/index.html")
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="karvo-web-bench-")
    original = os.path.join(work, "ORIGINAL.WK1")
    records, size = karvo_bench.write_sheet(original, karvo_bench.COLUMNS,
                                            karvo_bench.ROWS)
    print("worksheet: %d records, %d bytes before the garbage"
          % (records, size))
    karvo = os.path.abspath(args.karvo)
    native_s, repaired = karvo_bench.best_time(
        lambda path: [karvo, "SHEET"], original, os.path.join(work, "native"),
        args.repeat)
    page = page_times(args.page, original, args.repeat)
    for name, cut in (("native", os.path.getsize(repaired)),
                      ("page", page["bytes"])):
        if cut != size:
            sys.exit("%s cut the file at %d, not at %d" % (name, cut, size))
    print("native tool:          %7.3f s" % native_s)
    for key, label in (("run", "page, the run:"),
                       ("pickToDownload", "page, pick to download:")):
        ratio = page[key] / native_s
        print("%-22s %7.3f s  %4.2fx native (target: within %.1fx) %s"
              % (label, page[key], ratio, TARGETS[key],
                 "met" if ratio <= TARGETS[key] else "MISSED"))
    with open(args.page, "rb") as f:
        html = f.read()
    for label, n in (("plain", len(html)),
                     ("gzipped", len(gzip.compress(html, 9)))):
        print("page size, %-8s %7.1f KB (target: under %d KB) %s"
              % (label + ":", n / 1024, TARGETKB[label],
                 "met" if n / 1024 < TARGETKB[label] else "MISSED"))
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
