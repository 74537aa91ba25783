#!/usr/bin/env python3
"""The door kit's three figures, measured on the kit's test door in remote mode.

Usage: bench/kit_figures.py BUILD_DIR
  1. CPU time of a door sitting 10 seconds at a key prompt (limit 20 ms).
  2. write() calls on the caller's line for one screen of 20 DoorPrintLine
     calls with colour changes followed by a key wait (limit 3; needs strace).
  3. Time from the caller's line closing (or SIGHUP) to the door's end (limit 1 s).
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

INFO = (b"1\r\n3\r\nx\r\ny\r\n20\r\n`4Bob\r\njohn\r\ndoe\r\nCOM1\r\n38400\r\n")


def door_path(build):
    return os.path.abspath(os.path.join(build, "tests", "kit", "helpers", "kit_test_door"))


def start(door, cwd):
    return subprocess.Popen([door, "INFO.1"], cwd=cwd, stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def cpu_at_prompt(door, cwd, seconds=10.0):
    p = start(door, cwd)
    time.sleep(seconds)
    p.stdin.close()
    _, _, usage = os.wait4(p.pid, 0)
    p.returncode = 0
    return (usage.ru_utime + usage.ru_stime) * 1000.0


def carrier_loss_ms(door, cwd):
    p = start(door, cwd)
    time.sleep(1.5)  # well into the key wait
    closed = time.monotonic()
    p.stdin.close()
    p.wait()
    return (time.monotonic() - closed) * 1000.0


def hangup_signal_ms(door, cwd):
    p = start(door, cwd)
    time.sleep(1.5)
    sent = time.monotonic()
    p.send_signal(signal.SIGHUP)
    p.wait()
    return (time.monotonic() - sent) * 1000.0


def writes_for_one_screen(door, cwd):
    if shutil.which("strace") is None:
        return None
    trace = os.path.join(cwd, "trace")
    p = subprocess.Popen(["strace", "-o", trace, "-e", "trace=read,write", door, "INFO.1"],
                         cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    p.stdin.write(b"S")
    p.stdin.flush()
    time.sleep(0.5)
    p.stdin.write(b"Q")
    p.stdin.close()
    p.wait()
    # The writes to standard output between reading "S" and reading the next key.
    counting, count = False, 0
    with open(trace) as lines:
        for line in lines:
            if line.startswith("read(0,"):
                if counting:
                    break
                counting = '"S"' in line
            elif counting and line.startswith("write(1,"):
                count += 1
    return count


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    door = door_path(build)
    with tempfile.TemporaryDirectory() as cwd:
        with open(os.path.join(cwd, "info.1"), "wb") as f:
            f.write(INFO)
        print("CPU at a key prompt for 10 s: %.1f ms (limit 20 ms)" % cpu_at_prompt(door, cwd))
        writes = writes_for_one_screen(door, cwd)
        print("write() calls for one screen and a key wait: %s (limit 3)" %
              ("strace not installed" if writes is None else writes))
        print("carrier loss to end of program: %.0f ms (limit 1000 ms)" %
              max(carrier_loss_ms(door, cwd) for _ in range(5)))
        print("SIGHUP to end of program: %.0f ms (limit 1000 ms)" %
              max(hangup_signal_ms(door, cwd) for _ in range(3)))


if __name__ == "__main__":
    main()
