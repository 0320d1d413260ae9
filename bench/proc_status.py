"""What the benches read of a running process from /proc: its memory figures and its pid."""
import os


def status_kb(pid, field):
    """A figure of /proc/PID/status in kB ("VmHWM" the peak, "VmRSS" the resident memory);
    0 when the process or the figure is gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def find_pid(fragment, start="", also=""):
    """The pid of a process whose command line holds fragment (and also), and begins with
    start, that is neither varnctl nor a Python script; 0 when there is none."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode("latin-1")
        except OSError:
            continue
        if (fragment in cmdline and also in cmdline and cmdline.startswith(start) and "varnctl" not in cmdline
                and "python" not in cmdline):
            return int(entry)
    return 0
