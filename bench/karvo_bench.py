#!/usr/bin/env python3
"""Times karvo on a full-sized worksheet against a minimal native scanner.

Generates a sheet of 256 columns by 8192 rows of cells (integers, numbers,
labels and formulas, behind the header records a spreadsheet writes) with
garbage behind its end record, repairs a fresh copy with each program, checks
that both cut the file at the same place, and prints the times per record,
their ratio and karvo's peak memory. With --terminal karvo also runs on a
pseudo-terminal, so that its screen is mirrored as on a user's terminal.
"""

import argparse
import os
import pty
import random
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

COLUMNS = 256
ROWS = 8192
TAILBYTES = 64 * 1024
TARGETRATIO = 20
TARGETKB = 4 * 1024

INTEGER, NUMBER, LABEL, FORMULA = 13, 14, 15, 16
FORMAT = 0xFF  # the sheet's default format


def record(kind, body):
    return struct.pack("<HH", kind, len(body)) + body


def header_records():
    """What a spreadsheet writes before the cells: BOF, range, modes, widths."""
    recs = [
        record(0, struct.pack("<H", 0x0406)),                   # BOF, WK1
        record(6, struct.pack("<4H", 0, 0, COLUMNS - 1, ROWS - 1)),  # range
        record(47, b"\x01"),                                    # iterations
        record(2, b"\xff"),                                     # automatic
        record(3, b"\x00"),                                     # natural order
        record(4, b"\x00"),                                     # no split
        record(5, b"\x00"),                                     # no sync
        record(7, bytes(31)),                                   # window
    ]
    recs += [record(8, struct.pack("<HB", c, 12)) for c in range(0, COLUMNS, 16)]
    return recs


def cell(kind, column, row, body):
    return record(kind, struct.pack("<BHH", FORMAT, column, row) + body)


# Formula bodies: a reference to the cell on the left plus the one above,
# and a sum over the column above; the compiled code ends with 03h.
def relative(dcol, drow):
    return struct.pack("<HH", 0x8000 | (dcol & 0x3FFF), 0x8000 | (drow & 0x3FFF))


SUMLEFTABOVE = b"\x01" + relative(-1, 0) + b"\x01" + relative(0, -1) + b"\x09\x03"
SUMCOLUMN = b"\x02" + relative(0, -10) + relative(0, -1) + b"\x50\x01\x03"
WORDS = ["North", "South", "East", "West", "Total", "Budget", "Actual",
         "Q1", "Q2", "Q3", "Q4", "Variance", "Units", "Price", "Cost"]


def cell_record(rng, column, row):
    if row == 0 or column == 0:
        text = "%s %d" % (rng.choice(WORDS), column + row)
        return cell(LABEL, column, row, b"'" + text.encode() + b"\0")
    pick = rng.random()
    if pick < 0.35:
        return cell(INTEGER, column, row, struct.pack("<h", rng.randint(-9999, 32767)))
    if pick < 0.70:
        return cell(NUMBER, column, row, struct.pack("<d", rng.uniform(-1e6, 1e6)))
    if pick < 0.80:
        text = rng.choice(WORDS) * rng.randint(1, 4)
        return cell(LABEL, column, row, b"^" + text.encode() + b"\0")
    code = SUMLEFTABOVE if pick < 0.95 else SUMCOLUMN
    value = struct.pack("<d", rng.uniform(-1e6, 1e6))
    return cell(FORMULA, column, row, value + struct.pack("<H", len(code)) + code)


def write_sheet(path, columns, rows):
    """Writes the sheet with its tail; returns (records, size without tail)."""
    rng = random.Random(1992)
    head = header_records()
    with open(path, "wb") as f:
        for rec in head:
            f.write(rec)
        # Column by column, as 1-2-3 writes its cells.
        for column in range(columns):
            f.write(b"".join(cell_record(rng, column, row) for row in range(rows)))
        f.write(record(1, b""))
        size = f.tell()
        f.write(rng.randbytes(TAILBYTES))
    return len(head) + columns * rows + 1, size


def run_timed(argv, cwd, stdout=subprocess.DEVNULL):
    """Runs a program; its exit code, wall time in seconds and peak KB."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, cwd=cwd, stdout=stdout,
                            stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if proc.returncode != 0:
        sys.exit("%s failed (%d): %s" % (argv[0], proc.returncode, err))
    return elapsed, usage.ru_maxrss


class Terminal:
    """A pseudo-terminal that answers cursor queries and swallows output."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        os.set_blocking(self.master, False)
        self.bytes = 0
        self.done = False
        self.thread = threading.Thread(target=self.pump, daemon=True)
        self.thread.start()

    def pump(self):
        while not self.done:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            self.bytes += len(data)
            if b"\x1b[6n" in data:
                os.write(self.master, b"\x1b[1;1R")

    def close(self):
        self.done = True
        self.thread.join()
        os.close(self.slave)
        os.close(self.master)


def fresh_copy(original, directory):
    os.makedirs(directory, exist_ok=True)
    target = os.path.join(directory, "SHEET.WK1")
    shutil.copyfile(original, target)
    return target


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("karvo")
    parser.add_argument("minscan")
    parser.add_argument("--work", help="directory for the sheets (kept)")
    parser.add_argument("--columns", type=int, default=COLUMNS)
    parser.add_argument("--rows", type=int, default=ROWS)
    parser.add_argument("--terminal", action="store_true",
                        help="also time karvo on a pseudo-terminal")
    args = parser.parse_args()

    work = args.work or tempfile.mkdtemp(prefix="karvo-bench-")
    os.makedirs(work, exist_ok=True)
    original = os.path.join(work, "ORIGINAL.WK1")
    records, size = write_sheet(original, args.columns, args.rows)
    total = os.path.getsize(original)
    print("worksheet: %d records, %d bytes, %d bytes of garbage behind the end"
          % (records, size, total - size))

    scanned = fresh_copy(original, os.path.join(work, "minscan"))
    scan_s, scan_kb = run_timed([os.path.abspath(args.minscan), scanned], work)
    repaired = fresh_copy(original, os.path.join(work, "karvo"))
    karvo_s, karvo_kb = run_timed([os.path.abspath(args.karvo), "SHEET"],
                                  os.path.dirname(repaired))
    for name, path in (("minscan", scanned), ("karvo", repaired)):
        if os.path.getsize(path) != size:
            sys.exit("%s cut the file at %d, not at %d"
                     % (name, os.path.getsize(path), size))

    ns = lambda seconds: seconds * 1e9 / records
    print("minscan: %8.3f s %8.1f ns/record  peak %6d KB"
          % (scan_s, ns(scan_s), scan_kb))
    print("karvo:   %8.3f s %8.1f ns/record  peak %6d KB"
          % (karvo_s, ns(karvo_s), karvo_kb))
    ratio = karvo_s / scan_s
    print("ratio:   %.1f (target: within %d)  karvo peak memory %d KB "
          "(target: under %d KB)" % (ratio, TARGETRATIO, karvo_kb, TARGETKB))

    if args.terminal:
        repaired = fresh_copy(original, os.path.join(work, "karvo-tty"))
        term = Terminal()
        try:
            tty_s, tty_kb = run_timed([os.path.abspath(args.karvo), "SHEET"],
                                      os.path.dirname(repaired), term.slave)
        finally:
            term.close()
        print("karvo on a terminal: %.3f s %.1f ns/record  peak %d KB  "
              "%d bytes drawn" % (tty_s, ns(tty_s), tty_kb, term.bytes))
    if not args.work:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
