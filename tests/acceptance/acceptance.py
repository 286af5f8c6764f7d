#!/usr/bin/env python3
"""Acceptance of the installed karvo against independent tools.

Worksheets written by the npm package xlsx (through make_sheets.js), the
bundled real worksheets and the shared real ones get tails of several kinds
appended; karvo must give each back byte for byte, and Debian's wks2csv must
read the same cells from the original and from the repaired file (and, where
it reads the tailed file at all, the same cells there too).

Exit code 0 when every case passed, 1 on any mismatch, 2 when a tool is
missing.
"""

import argparse
import concurrent.futures
import csv
import io
import os
import random
import shutil
import subprocess
import sys
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
WORKSHEET_SUFFIXES = {".wk1", ".wks"}
TIMEOUT = 120


def record(rtype, body):
    return (rtype.to_bytes(2, "little") + len(body).to_bytes(2, "little") +
            body)


END = record(1, b"")
CELL = record(13, b"\xff\x00\x00\x00\x2a\x00")

LONGTAIL = random.Random(6).randbytes(6 << 20)

# Each tail: its name and how it is made from the worksheet's bytes.
TAILS = [
    ("none", lambda sheet: b""),
    ("random", lambda sheet: random.Random(1992).randbytes(4093)),
    ("second copy", lambda sheet: sheet),
    ("partial record", lambda sheet: record(15, bytes(100))[:14]),
    ("partial header", lambda sheet: b"\x0d\x00\x07"),
    ("stray end record", lambda sheet: END + CELL + END),
    ("long", lambda sheet: LONGTAIL),
]


@dataclass
class Sheet:
    source: str
    path: Path

    @property
    def label(self):
        return f"{self.source}/{self.path.name}"

    @property
    def dos_name(self):
        # The shared files may be lower case or not 8.3.
        return "SHEET" + self.path.suffix.upper()


@dataclass
class Outcome:
    sheet: Sheet
    cells: str = ""
    failures: list = field(default_factory=list)
    tailed_reads: dict = field(default_factory=dict)  # tail -> how read

    @property
    def failed_cases(self):
        if not self.tailed_reads:  # the original itself was not readable
            return len(TAILS)
        return len({tail_name for tail_name, _ in self.failures})


def wks2csv(path):
    """The CSV text that wks2csv makes of PATH, or None when it fails."""
    out = path.with_name(path.name + ".csv")
    run = subprocess.run(["wks2csv", "-o", str(out), str(path)],
                         capture_output=True, timeout=TIMEOUT)
    if run.returncode != 0 or not out.exists():
        return None
    text = out.read_bytes()
    out.unlink()
    return text


def describe(csv_text):
    """Rows and non-empty cells below wks2csv's column-name row."""
    rows = list(csv.reader(io.StringIO(csv_text.decode("latin-1"))))[1:]
    cells = sum(1 for row in rows for cell in row if cell)
    return f"{len(rows)} rows, {cells} cells"


def run_karvo(karvo, cwd, name):
    run = subprocess.run([karvo, name], cwd=cwd, capture_output=True,
                         stdin=subprocess.DEVNULL, timeout=TIMEOUT)
    return run.returncode, run.stdout


def check_tail(karvo, sheet, original, original_csv, tail_name, tail,
               work):
    """Failures of one case, and how wks2csv read the tailed file."""
    case = work / tail_name.replace(" ", "_")
    case.mkdir(parents=True)
    target = case / sheet.dos_name
    target.write_bytes(original + tail)
    tailed_csv = wks2csv(target)
    if tailed_csv is None:
        read = "not read"
    else:
        read = "same cells" if tailed_csv == original_csv else "other cells"

    failures = []
    code, out = run_karvo(karvo, case, sheet.dos_name)
    if code != 0 or out:
        failures.append(f"exit code {code}, output {out!r}")
    repaired = target.read_bytes()
    if repaired != original:
        failures.append(f"{len(repaired)} bytes afterwards, "
                        f"{len(original)} expected")
    elif wks2csv(target) != original_csv:
        failures.append("wks2csv reads other cells after the repair")
    if read == "other cells":
        failures.append("wks2csv reads the tailed file as other cells "
                        "than the original")
    if not failures:
        shutil.rmtree(case)
    return failures, read


def check_sheet(karvo, sheet, work):
    outcome = Outcome(sheet)
    original = sheet.path.read_bytes()
    work.mkdir(parents=True)
    copy = work / sheet.dos_name
    copy.write_bytes(original)
    original_csv = wks2csv(copy)
    if original_csv is None:
        outcome.failures.append(("-", "wks2csv cannot read the original"))
        return outcome
    outcome.cells = describe(original_csv)
    for tail_name, make in TAILS:
        failures, read = check_tail(karvo, sheet, original, original_csv,
                                    tail_name, make(original), work)
        outcome.failures += [(tail_name, f) for f in failures]
        outcome.tailed_reads[tail_name] = read
    return outcome


def find_sheets(folders):
    sheets, notes = [], []
    for source, folder in folders:
        if not folder.is_dir():
            notes.append(f"{source}: {folder} not present, skipped")
            continue
        found = sorted(p for p in folder.iterdir()
                       if p.suffix.lower() in WORKSHEET_SUFFIXES)
        sheets += [Sheet(source, p) for p in found]
        notes.append(f"{source}: {len(found)} worksheets from {folder}")
    return sheets, notes


def write_xlsx_sheets(xlsx_prefix, out):
    out.mkdir(parents=True)
    run = subprocess.run(["node", str(ROOT / "tests/acceptance/make_sheets.js"),
                          str(xlsx_prefix), str(out)],
                         capture_output=True, text=True, timeout=TIMEOUT)
    if run.returncode != 0:
        sys.exit(f"make_sheets.js failed:\n{run.stderr}")
    return run.stdout.strip()


def summarise(outcomes, notes):
    for note in notes:
        print(note)
    print()
    if not outcomes:
        print("acceptance: no worksheet found")
        return 1
    width = max(len(o.sheet.label) for o in outcomes)
    for o in outcomes:
        verdict = "FAIL" if o.failures else "ok"
        print(f"{verdict:4} {o.sheet.label:{width}}  {o.cells}")
        for tail_name, failure in o.failures:
            print(f"       {tail_name}: {failure}")
    print()
    print("wks2csv on the tailed files:")
    for tail_name, _ in TAILS:
        reads = [o.tailed_reads[tail_name] for o in outcomes
                 if tail_name in o.tailed_reads]
        counts = ", ".join(f"{reads.count(r)} {r}"
                           for r in sorted(set(reads)))
        print(f"  {tail_name}: {counts}")
    cases = len(outcomes) * len(TAILS)
    failed = sum(o.failed_cases for o in outcomes)
    print()
    print(f"acceptance: {cases - failed} passed, {failed} failed")
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--karvo", required=True, type=Path,
                        help="the installed karvo binary")
    parser.add_argument("--xlsx", type=Path,
                        help="npm prefix where the xlsx package is installed")
    parser.add_argument("--work", type=Path,
                        default=ROOT / "build/acceptance/work")
    args = parser.parse_args()

    karvo = str(args.karvo.resolve())
    if not os.access(karvo, os.X_OK) or shutil.which("wks2csv") is None:
        print(f"needs an executable {karvo} and wks2csv on the PATH")
        return 2
    shutil.rmtree(args.work, ignore_errors=True)
    folders = [("bundled", ROOT / "tests/fixtures/wk1"),
               ("shared", ROOT.parent / "shared/fixtures/wk1")]
    notes = []
    if args.xlsx:
        written = args.work / "written"
        notes.append(write_xlsx_sheets(args.xlsx, written))
        folders.insert(0, ("xlsx", written))
    sheets, found = find_sheets(folders)
    notes += found

    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        outcomes = list(pool.map(
            lambda s: check_sheet(karvo, s, args.work / "cases" / s.label),
            sheets))
    return 1 if summarise(outcomes, notes) else 0


if __name__ == "__main__":
    sys.exit(main())
