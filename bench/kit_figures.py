#!/usr/bin/env python3
"""The door kit's figures, measured on the kit's test door.

Usage: bench/kit_figures.py BUILD_DIR
  1. CPU time of a door sitting 10 seconds at a key prompt (limit 20 ms).
  2. write() calls on the caller's line for one screen of 20 DoorPrintLine
     calls with colour changes followed by a key wait (limit 3; needs strace).
  3. write() calls from the key that starts a file display of the entrance art
     to the next key wait: the art in one, the next prompt in the other
     (limit 2; strace).
  4. Wake-ups (poll() calls) of a door idle at a key prompt until the
     inactivity limit ends it (about two minutes), per minute, remote over
     pipes and local on a pty with its status line (strace).
  5. Time from the caller's line closing (or SIGHUP) to the door's end (limit 1 s).
"""
import os
import pty
import select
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


def writes_after_key(trace, key):
    """The writes to standard output in an strace log between reading `key` and reading
    the next key."""
    counting, count = False, 0
    with open(trace) as lines:
        for line in lines:
            if line.startswith("read(0,"):
                if counting:
                    break
                counting = '"%s"' % key in line
            elif counting and line.startswith("write(") and not line.startswith("write(2,"):
                count += 1
    return count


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
    return writes_after_key(trace, "S")


def writes_for_file_display(door, cwd, art):
    if shutil.which("strace") is None:
        return None
    with open(art, "rb") as source, open(os.path.join(cwd, "show.txt"), "wb") as target:
        target.write(source.read())
    trace = os.path.join(cwd, "trace")
    p = subprocess.Popen(["strace", "-o", trace, "-e", "trace=read,write", door, "INFO.1"],
                         cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    p.stdin.write(b"F")
    p.stdin.flush()
    time.sleep(0.5)
    p.stdin.write(b"Q")
    p.stdin.close()
    p.stdout.read()
    p.wait()
    return writes_after_key(trace, "F")


def polls_while_idle(trace):
    """poll() calls (each ends in one wake-up), and the minutes from the first one, which
    waits at the prompt, to the end of the program."""
    times, end = [], None
    with open(trace) as lines:
        for line in lines:
            stamp, _, call = line.partition(" ")
            if call.startswith("poll(") or call.startswith("ppoll("):
                times.append(float(stamp))
            elif call.startswith("+++"):
                end = float(stamp)
    if not times or end is None:
        return 0, 0.0
    return len(times), (end - times[0]) / 60.0


def idle_remote(door, cwd):
    """The door over pipes, left at its prompt until the inactivity limit ends it."""
    trace = os.path.join(cwd, "trace-remote")
    p = subprocess.Popen(["strace", "-ttt", "-o", trace, "-e", "trace=poll,ppoll", door,
                          "INFO.1"], cwd=cwd, stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return p, trace


def idle_local(door, cwd):
    """The door in local mode on a pty (a terminal reading its screen), left alike."""
    with open(os.path.join(cwd, "info.2"), "wb") as f:
        f.write(INFO.replace(b"COM1", b"COM0"))
    trace = os.path.join(cwd, "trace-local")
    parent, child = pty.openpty()
    p = subprocess.Popen(["strace", "-ttt", "-o", trace, "-e", "trace=poll,ppoll", door,
                          "INFO.2"], cwd=cwd, stdin=child, stdout=child,
                         stderr=subprocess.DEVNULL)
    os.close(child)
    return p, trace, parent


def wakeups_per_minute(door, cwd):
    remote, remote_trace = idle_remote(door, cwd)
    local, local_trace, screen = idle_local(door, cwd)
    while local.poll() is None or remote.poll() is None:
        if select.select([screen], [], [], 0.5)[0]:
            try:
                os.read(screen, 65536)
            except OSError:
                pass
    os.close(screen)
    remote.stdin.close()
    figures = []
    for trace in (remote_trace, local_trace):
        polls, minutes = polls_while_idle(trace)
        figures.append((polls, minutes))
    return figures


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    door = door_path(build)
    art = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "package", "embrcas.ans")
    with tempfile.TemporaryDirectory() as cwd:
        with open(os.path.join(cwd, "info.1"), "wb") as f:
            f.write(INFO)
        print("CPU at a key prompt for 10 s: %.1f ms (limit 20 ms)" % cpu_at_prompt(door, cwd))
        writes = writes_for_one_screen(door, cwd)
        print("write() calls for one screen and a key wait: %s (limit 3)" %
              ("strace not installed" if writes is None else writes))
        writes = writes_for_file_display(door, cwd, art)
        print("write() calls for the entrance art's display and the next prompt: %s (limit 2)" %
              ("strace not installed" if writes is None else writes))
        if shutil.which("strace") is not None:
            for name, (polls, minutes) in zip(("remote", "local with status line"),
                                              wakeups_per_minute(door, cwd)):
                print("wake-ups idle at a prompt, %s: %d in %.1f min, %.1f a minute" %
                      (name, polls, minutes, polls / minutes if minutes else 0.0))
        print("carrier loss to end of program: %.0f ms (limit 1000 ms)" %
              max(carrier_loss_ms(door, cwd) for _ in range(5)))
        print("SIGHUP to end of program: %.0f ms (limit 1000 ms)" %
              max(hangup_signal_ms(door, cwd) for _ in range(3)))


if __name__ == "__main__":
    main()
