"""What the figures read of running processes from /proc (Linux)."""

import os

TICKS = os.sysconf("SC_CLK_TCK")


def stat_fields(pid):
    """The fields of /proc/PID/stat after the program's name (the state
    first), or None once the process is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None


def cpu_ticks(pid):
    """User plus system time of a process, in clock ticks, or None."""
    fields = stat_fields(pid)
    return int(fields[11]) + int(fields[12]) if fields else None


def running(pid):
    """Whether a process runs (one that has ended and is not reaped yet has
    state Z)."""
    fields = stat_fields(pid)
    return fields is not None and fields[0] != "Z"


def _children():
    children = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            fields = stat_fields(int(name))
            if fields:
                children.setdefault(int(fields[1]), []).append((int(name), fields))
    return children


def children_of(pid):
    """The process ids of a process' children, lowest first."""
    return sorted(child for child, _ in _children().get(pid, []))


def process_tree_ticks(root_pid):
    """The CPU ticks (user and system) of each descendant of a process."""
    children = _children()
    ticks, todo = {}, [root_pid]
    while todo:
        pid = todo.pop()
        for child, fields in children.get(pid, []):
            ticks[child] = int(fields[11]) + int(fields[12])
            todo.append(child)
    return ticks


def family_ticks(pid):
    """The CPU ticks of a process and of all it started that still runs (a
    display host and the program it runs), or None once it is gone."""
    own = cpu_ticks(pid)
    return None if own is None else own + sum(process_tree_ticks(pid).values())


def peak_kb(pid):
    """The peak resident memory (VmHWM) of a process in KB, or None."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def program_of(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return None


def system_call(pid):
    """The number of the system call a process waits in and its first
    argument, as /proc/PID/syscall gives them ("0", "0x0"), or None."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            fields = f.read().split()
    except OSError:
        return None
    return tuple(fields[:2]) if len(fields) >= 2 else None
