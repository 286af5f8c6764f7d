#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal left in its cooked mode, types keys
at it once the program has taken the terminal out of line mode, and waits
for its end; what it drew reaches the terminal and is dropped.

Usage: ptykeys.py KEYS PROGRAM [ARGUMENTS...]
KEYS is typed in pieces separated by "|", a pause between them; "\\e" in it
stands for Esc."""
import os
import pty
import select
import sys
import termios
import time

PAUSE = 0.3  # longer than any wait of the program for the rest of a key
LIMIT = 20  # seconds before a program that does not end is killed


def reads_keys(master):
    """Whether the terminal is out of line mode and echo."""
    lflag = termios.tcgetattr(master)[3]
    return not lflag & (termios.ICANON | termios.ECHO)


def main():
    pieces = sys.argv[1].replace("\\e", "\x1b").split("|")
    pid, master = pty.fork()
    if pid == 0:
        os.execv(sys.argv[2], sys.argv[2:])
    deadline = time.monotonic() + LIMIT
    next_piece, next_at = 0, time.monotonic() + PAUSE
    while time.monotonic() < deadline:
        if (
            next_piece < len(pieces)
            and time.monotonic() >= next_at
            and reads_keys(master)
        ):
            os.write(master, pieces[next_piece].encode("latin-1"))
            next_piece, next_at = next_piece + 1, time.monotonic() + PAUSE
        ready, _, _ = select.select([master], [], [], 0.05)
        try:
            if ready and not os.read(master, 4096):
                break
        except OSError:  # the program has ended and closed the terminal
            break
    else:
        os.kill(pid, 9)
        if next_piece < len(pieces):
            sys.exit("ptykeys: the terminal stayed in line mode")
        sys.exit("ptykeys: the program did not end")
    _, status = os.waitpid(pid, 0)
    sys.exit(os.waitstatus_to_exitcode(status))


main()
