#!/usr/bin/env python3
"""Times karvo on a full-sized worksheet against a minimal native scanner.

Generates a sheet of 256 columns by 8192 rows of cells (integers, numbers,
labels and formulas, behind the header records a spreadsheet writes) with
garbage behind its end record, repairs a fresh copy with each program, checks
that both cut the file at the same place, and prints the times per record,
their ratio and karvo's peak memory. Each program runs seven times, in turns
with the other, each time on a fresh copy; the best time of each counts.
With --empty, karvo's whole run on a small real worksheet is also timed
against that program (one that does nothing), which measures what karvo's
start-up and exit cost beyond an ordinary program's. With --terminal karvo
also runs on a pseudo-terminal, so that its screen is mirrored as on a
user's terminal.
"""

import argparse
import fcntl
import os
import pty
import random
import resource
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

COLUMNS = 256
ROWS = 8192
TAILBYTES = 64 * 1024
TARGETRATIO = 12.5
TARGETKB = 2200
SMALLSHEET = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                          "..", "tests", "fixtures", "wk1", "PF.WK1")
SMALLRUNS = 301
TARGETSTART = 1.05
TIMEPROGRAM = "/usr/bin/time"

INTEGER, NUMBER, LABEL, FORMULA = 13, 14, 15, 16
FORMAT = 0xFF  # the sheet's default format


def record(kind, body):
    return struct.pack("<HH", kind, len(body)) + body


def header_records():
    """The records a spreadsheet writes before its cells."""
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
    recs += [record(8, struct.pack("<HB", c, 12))                # widths
             for c in range(0, COLUMNS, 16)]
    return recs


def cell(kind, column, row, body):
    return record(kind, struct.pack("<BHH", FORMAT, column, row) + body)


# Formula bodies: a reference to the cell on the left plus the one above,
# and a sum over the column above; the compiled code ends with 03h.
def relative(dcol, drow):
    return struct.pack("<HH", 0x8000 | (dcol & 0x3FFF),
                       0x8000 | (drow & 0x3FFF))


SUMLEFTABOVE = (b"\x01" + relative(-1, 0) + b"\x01" + relative(0, -1)
                + b"\x09\x03")
SUMCOLUMN = b"\x02" + relative(0, -10) + relative(0, -1) + b"\x50\x01\x03"
WORDS = ["North", "South", "East", "West", "Total", "Budget", "Actual",
         "Q1", "Q2", "Q3", "Q4", "Variance", "Units", "Price", "Cost"]


def cell_record(rng, column, row):
    if row == 0 or column == 0:
        text = "%s %d" % (rng.choice(WORDS), column + row)
        return cell(LABEL, column, row, b"'" + text.encode() + b"\0")
    pick = rng.random()
    if pick < 0.35:
        value = struct.pack("<h", rng.randint(-9999, 32767))
        return cell(INTEGER, column, row, value)
    if pick < 0.70:
        value = struct.pack("<d", rng.uniform(-1e6, 1e6))
        return cell(NUMBER, column, row, value)
    if pick < 0.80:
        text = rng.choice(WORDS) * rng.randint(1, 4)
        return cell(LABEL, column, row, b"^" + text.encode() + b"\0")
    code = SUMLEFTABOVE if pick < 0.95 else SUMCOLUMN
    value = struct.pack("<d", rng.uniform(-1e6, 1e6))
    body = value + struct.pack("<H", len(code)) + code
    return cell(FORMULA, column, row, body)


def write_sheet(path, columns, rows):
    """Writes the sheet with its tail; returns (records, size without tail)."""
    rng = random.Random(1992)
    head = header_records()
    with open(path, "wb") as f:
        for rec in head:
            f.write(rec)
        # Column by column, as 1-2-3 writes its cells.
        for column in range(columns):
            f.write(b"".join(cell_record(rng, column, row)
                             for row in range(rows)))
        f.write(record(1, b""))
        size = f.tell()
        f.write(rng.randbytes(TAILBYTES))
    return len(head) + columns * rows + 1, size


def run(argv, cwd, stdout=subprocess.DEVNULL):
    """Runs a program to its end; its wall time in seconds."""
    start = time.perf_counter()
    proc = subprocess.run(argv, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit("%s failed (%d): %s" % (argv[0], proc.returncode,
                                         proc.stderr.decode(errors="replace")))
    return elapsed


def peak_kb(argv, cwd):
    """The program's peak resident memory in KB, and how it was measured.

    A child of this script starts with the script's own resident size as
    its peak (fork and exec keep the larger of the two), so the figure comes
    from /usr/bin/time, whose own footprint is small; without it the
    figure is the children's peak and only an upper bound.
    """
    if os.access(TIMEPROGRAM, os.X_OK):
        with tempfile.NamedTemporaryFile("r") as report:
            run([TIMEPROGRAM, "-f", "%M", "-o", report.name] + argv, cwd)
            return int(report.read().split()[-1]), "/usr/bin/time"
    run(argv, cwd)
    return (resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss,
            "children's peak, an upper bound")


def best_time(argv_of, original, directory, repeats,
              stdout=subprocess.DEVNULL):
    """The best of several runs, each on a fresh copy of the sheet."""
    best = None
    for _ in range(repeats):
        path = fresh_copy(original, directory)
        elapsed = run(argv_of(path), directory, stdout)
        best = elapsed if best is None else min(best, elapsed)
    return best, path


def best_times(programs, original, work, repeats):
    """The best time of each program, their runs taken in turns, so that a
    machine whose speed changes over time slows all of them alike."""
    best = {}
    paths = {}
    for _ in range(repeats):
        for name, argv_of in programs:
            elapsed, paths[name] = best_time(
                argv_of, original, os.path.join(work, name), 1)
            best[name] = min(best.get(name, elapsed), elapsed)
    return best, paths


def spawn_ns(argv, cwd):
    """A short program's whole run, from its start to its end, in ns: it is
    spawned without a shell or Python's subprocess machinery, which would
    cost as much as the run itself."""
    null = os.open(os.devnull, os.O_RDWR)
    here = os.getcwd()
    os.chdir(cwd)
    try:
        start = time.perf_counter_ns()
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null, 0),
                                           (os.POSIX_SPAWN_DUP2, null, 1)])
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter_ns() - start
    finally:
        os.chdir(here)
        os.close(null)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed on the small worksheet" % argv[0])
    return elapsed


def small_sheet_times(karvo, empty, work):
    """The median whole run of karvo on a small real worksheet (one that
    needs no repair, so that every run does the same) and of the empty
    program, run in turns."""
    directory = os.path.join(work, "small")
    os.makedirs(directory, exist_ok=True)
    shutil.copyfile(SMALLSHEET, os.path.join(directory, "SMALL.WK1"))
    times = {"karvo": [], "empty": []}
    for _ in range(SMALLRUNS):
        times["karvo"].append(spawn_ns([karvo, "SMALL"], directory))
        times["empty"].append(spawn_ns([empty], directory))
    if os.path.getsize(os.path.join(directory, "SMALL.WK1")) != \
            os.path.getsize(SMALLSHEET):
        sys.exit("karvo cut the small worksheet, which needs no repair")
    return {name: sorted(t)[len(t) // 2] for name, t in times.items()}


class Terminal:
    """A pseudo-terminal that answers cursor queries and swallows output."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ,
                    struct.pack("HHHH", 25, 80, 0, 0))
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
    parser.add_argument("--repeat", type=int, default=7,
                        help="runs of each program; the best counts")
    parser.add_argument("--empty", help="a program that does nothing, to "
                        "time karvo's whole run on a small worksheet against")
    parser.add_argument("--terminal", action="store_true",
                        help="also time karvo on a pseudo-terminal")
    args = parser.parse_args()
    if not (1 <= args.columns <= COLUMNS and 1 <= args.rows <= ROWS):
        parser.error("a sheet has 1 to %d columns and 1 to %d rows"
                     % (COLUMNS, ROWS))

    work = args.work or tempfile.mkdtemp(prefix="karvo-bench-")
    os.makedirs(work, exist_ok=True)
    original = os.path.join(work, "ORIGINAL.WK1")
    records, size = write_sheet(original, args.columns, args.rows)
    total = os.path.getsize(original)
    print("worksheet: %d records, %d bytes, %d bytes of garbage behind the end"
          % (records, size, total - size))

    karvo = os.path.abspath(args.karvo)
    minscan = os.path.abspath(args.minscan)
    best, paths = best_times([("minscan", lambda path: [minscan, path]),
                              ("karvo", lambda path: [karvo, "SHEET"])],
                             original, work, args.repeat)
    scan_s, scanned = best["minscan"], paths["minscan"]
    karvo_s, repaired = best["karvo"], paths["karvo"]
    for name, path in (("minscan", scanned), ("karvo", repaired)):
        if os.path.getsize(path) != size:
            sys.exit("%s cut the file at %d, not at %d"
                     % (name, os.path.getsize(path), size))
    fresh_copy(original, os.path.join(work, "karvo"))
    karvo_kb, how = peak_kb([karvo, "SHEET"], os.path.join(work, "karvo"))
    tiny = os.path.join(work, "tiny")
    os.makedirs(tiny, exist_ok=True)
    write_sheet(os.path.join(tiny, "SHEET.WK1"), 1, 100)
    tiny_kb, _ = peak_kb([karvo, "SHEET"], tiny)

    ns = lambda seconds: seconds * 1e9 / records
    ratio = karvo_s / scan_s
    print("minscan: %8.3f s %8.1f ns/record" % (scan_s, ns(scan_s)))
    print("karvo:   %8.3f s %8.1f ns/record" % (karvo_s, ns(karvo_s)))
    print("ratio:   %8.1f     (target: within %.1f) %s"
          % (ratio, TARGETRATIO, "met" if ratio <= TARGETRATIO else "MISSED"))
    print("karvo peak memory: %d KB on this sheet, %d KB on a sheet of 100 "
          "records (%s; target: at most %d KB) %s"
          % (karvo_kb, tiny_kb, how, TARGETKB,
             "met" if max(karvo_kb, tiny_kb) <= TARGETKB else "MISSED"))

    if args.empty:
        small = small_sheet_times(karvo, os.path.abspath(args.empty), work)
        start = small["karvo"] / small["empty"]
        print("small worksheet (%s, %d runs each, medians): karvo %.3f ms, "
              "empty program %.3f ms, ratio %.2f (target: within %.2f) %s"
              % (os.path.basename(SMALLSHEET), SMALLRUNS, small["karvo"] / 1e6,
                 small["empty"] / 1e6, start, TARGETSTART,
                 "met" if start <= TARGETSTART else "MISSED"))

    if args.terminal:
        term = Terminal()
        try:
            tty_s, _ = best_time(lambda path: [karvo, "SHEET"], original,
                                 os.path.join(work, "karvo-tty"), args.repeat,
                                 term.slave)
        finally:
            term.close()
        print("karvo on a terminal: %.3f s %.1f ns/record (%d bytes drawn)"
              % (tty_s, ns(tty_s), term.bytes))
    if not args.work:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
