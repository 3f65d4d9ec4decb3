"""Runs a program as a whole process and measures it: wall time, peak
resident memory, exit status, and whether it was stopped at the time limit.

The peak memory comes from wait4's resource usage. A child forked from this
interpreter starts with the interpreter's pages and keeps that high-water
mark across exec, so the program is started through GNU time where it is
installed (a small process to fork from), and MEMORY_FLOOR_KB tells the
readings' floor otherwise."""

import os
import resource
import signal
import subprocess
import threading
import time
from dataclasses import dataclass

GNU_TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None


@dataclass
class Run:
    status: int          # exit status, or 128 + signal number
    seconds: float       # wall time
    cpu: float           # user and system time of the process and its children
    peak_kb: int         # peak resident set size
    timed_out: bool
    console: bytes

    @property
    def ok(self):
        return not self.timed_out and self.status == 0


def run(argv, cwd, typed=b"", limit=60.0, memory_mb=8192):
    """Runs argv in cwd with `typed` on standard input and the console
    captured; the process group is killed after `limit` seconds."""
    base = os.path.join(os.path.dirname(os.path.abspath(cwd)),
                        os.path.basename(os.path.abspath(cwd)))
    console_path, stdin_path, usage_path = (base + ".console", base + ".typed",
                                            base + ".usage")
    if GNU_TIME:
        argv = [GNU_TIME, "-q", "-f", "%M", "-o", usage_path] + list(argv)
    with open(stdin_path, "wb") as f:
        f.write(typed)

    def limits():
        os.setsid()
        size = memory_mb << 20
        resource.setrlimit(resource.RLIMIT_AS, (size, size))

    with open(stdin_path, "rb") as stdin, open(console_path, "wb") as stdout:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=cwd, stdin=stdin, stdout=stdout,
                                stderr=subprocess.STDOUT, preexec_fn=limits)
        fired = threading.Event()

        def kill():
            fired.set()
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

        timer = threading.Timer(limit, kill)
        timer.start()
        try:
            _, raw, usage = os.wait4(proc.pid, 0)
        finally:
            timer.cancel()
        seconds = time.perf_counter() - start
        proc.returncode = 0  # reaped above; keeps Popen from waiting again
    if os.WIFEXITED(raw):
        status = os.WEXITSTATUS(raw)
    else:
        status = 128 + os.WTERMSIG(raw)
    with open(console_path, "rb") as f:
        console = f.read()
    peak_kb = usage.ru_maxrss
    if GNU_TIME and os.path.exists(usage_path):
        with open(usage_path) as f:
            lines = f.read().split()
        if lines and lines[-1].isdigit():
            peak_kb = int(lines[-1])
        os.remove(usage_path)
    os.remove(console_path)
    os.remove(stdin_path)
    cpu = usage.ru_utime + usage.ru_stime
    return Run(status, seconds, cpu, peak_kb, fired.is_set(), console)


def memory_floor_kb(scratch):
    """The peak memory that a run of /bin/true reports: the smallest reading
    this module can give."""
    os.makedirs(scratch, exist_ok=True)
    return run(["/bin/true"], scratch, limit=10).peak_kb
