#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Answers the questions of a program on a terminal, as a person would.

    package_answers.py TRANSCRIPT COMMAND... < SCRIPT

SCRIPT: one step a line, "PATTERN<TAB>ANSWER": wait until the program's output
since the last step matches the regular expression PATTERN, then type ANSWER
and Enter. A line "PATTERN" alone only waits. Then the program must end;
its exit status is this script's. Everything the program wrote goes to
TRANSCRIPT. A step that is not met within 60 s fails (status 124) and says
which one, with the output it waited on.
"""
import os
import pty
import re
import select
import sys
import time

TIMEOUT = 60.0


def main():
    transcript_path, command = sys.argv[1], sys.argv[2:]
    steps = []
    for line in sys.stdin.read().splitlines():
        if line:
            pattern, _, answer = line.partition("\t")
            steps.append((re.compile(pattern), answer if "\t" in line else None))
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    seen = b""
    transcript = open(transcript_path, "wb")

    def read_some(deadline):
        nonlocal seen
        ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            return True
        try:
            data = os.read(fd, 4096)
        except OSError:
            return False
        if not data:
            return False
        transcript.write(data)
        transcript.flush()
        seen += data
        return True

    for number, (pattern, answer) in enumerate(steps, 1):
        deadline = time.monotonic() + TIMEOUT
        while not pattern.search(seen.decode("utf-8", "replace")):
            if time.monotonic() >= deadline or not read_some(deadline):
                sys.stderr.write("step %d: no output matching %r; the program wrote:\n%s\n"
                                 % (number, pattern.pattern, seen.decode("utf-8", "replace")[-2000:]))
                try:
                    os.kill(pid, 9)
                except ProcessLookupError:
                    pass
                os.waitpid(pid, 0)
                return 124
        seen = b""
        if answer is not None:
            os.write(fd, answer.encode("utf-8") + b"\r")
    deadline = time.monotonic() + TIMEOUT
    while read_some(deadline) and time.monotonic() < deadline:
        pass
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main())
