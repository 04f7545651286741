#!/usr/bin/python3
"""ANGULON's figures, each next to a baseline measured in the same run.

  - idle CPU at the main menu, as a share of one core over IDLE_SECONDS, for
    the window back end (under a virtual X display, Xvfb), the terminal back
    end (under tmux) and the headless back end (its key script a pipe that
    stays open and empty); baselines: a bare SDL window waiting in
    SDL_WaitEvent, and `cat` blocked on the same kind of terminal or pipe;
  - the time of one hand-over, from a key press to the next program's first
    screen: headless, against starting /bin/true, both timed by the same
    spawn timer (bench/spawn_timer.cpp); in a window, against a bare SDL
    program opening its window and showing a first picture, and taken apart
    (exec, start, connect, first screen, present) from perf's records;
  - the CPU time of one gensolve case and of one hypsolve case over a
    10,000-case key script, against the same drawing in tight C
    (bench/tight_draw.cpp);
  - the CPU time of an echoed key in a terminal, against the same keys
    headless; the bytes written for a hand-over's screen in a terminal,
    against the fewest that show it (bench/changed_cells.py); the bytes
    written for an oblique case's keys pasted at once, against the same keys
    typed one at a time and the fewest that show the result;
  - the peak memory (VmHWM) of each of the four programs, headless and in a
    window, against the bare process of the same kind;
  - the display host's CPU per presented frame while the right solver
    echoes keys in its window, at 4:3 and with square pixels, against a bare
    SDL program uploading and scaling the same raster for each key.

Every figure taken over several runs is the median of its runs, and so is
its baseline. It builds nothing. The programs come from BIN_DIR; the helpers
(spawn_timer, tight_draw, bare_sdl_window, window_watch, from
bench/CMakeLists.txt) from BENCH_DIR, by default BIN_DIR/../bench.

Usage: bench/figures.py [BIN_DIR]          (default build/release/bin)
  IDLE_SECONDS=10 HANDOVER_RUNS=200 WINDOW_RUNS=20 TRACE_RUNS=5 CASE_RUNS=5
  ECHO_KEYS=4000 FRAME_KEYS=1000 BENCH_DIR=... FIGURES_KEEP=1 (keeps the work folder)
Needs python3; for the window rows Xvfb and xdotool (Debian: xvfb,
xdotool), perf for the hand-over taken apart (linux-perf, as root); for the
terminal rows tmux. Rows whose tools are missing say so. Exit status 0 when
every figure keeps its target, 1 when one misses it or could not be
measured, 2 when the programs are missing.
"""

import contextlib
import dataclasses
import os
import platform
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import changed_cells
import procfs

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLOCK = "1994-02-03 09:05:07.49"


def setting(name, default):
    return int(os.environ.get(name, default))


# --- the table -----------------------------------------------------------------


@dataclasses.dataclass
class Row:
    """One figure: what was measured, its baseline of the same run, the ratio
    between them or the target, and OK, MISS or — (no target)."""

    figure: str
    measured: str
    baseline: str
    ratio: str
    result: str

    def line(self):
        return "| %s | %s | %s | %s | %s |" % (self.figure, self.measured, self.baseline,
                                               self.ratio, self.result)


def not_measured(figure, reason):
    return Row(figure, "—", "—", "not measured: " + reason, "MISS")


def kept(value, target):
    return "OK" if value <= target else "MISS"


# --- waiting -----------------------------------------------------------------------


def wait_for(seconds, condition):
    """Polls until `condition()` is true; whether it came within `seconds`."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


def finish(process):
    """Lets a child end by itself for 5 s, then kills it; reaps it. Its exit
    status."""
    try:
        return process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        return process.wait()


def stop(process):
    if process.poll() is None:
        process.terminate()
    return finish(process)


def waits_for_keys(pid, program):
    """Whether process `pid` runs `program` and waits in a read of its
    standard input (system call 0 on x86-64, descriptor 0): a headless
    program there has taken every key written to it so far."""
    return procfs.program_of(pid) == program and procfs.system_call(pid) == ("0", "0x0")


def chain_of(pid):
    """The program a display host runs: its child."""
    children = procfs.children_of(pid)
    return children[0] if children else None


# --- the run's surroundings: its folder, its children, Xvfb and tmux -----------


class Run:
    """The work folder, the children started, the X server and the tmux
    server of one run, all ended by the ExitStack of `surroundings`."""

    def __init__(self, stack, bin_dir, bench_dir):
        self.stack = stack
        self.bin_dir = bin_dir
        self.bench_dir = bench_dir
        self.work = tempfile.mkdtemp(prefix="angulon-figures.")
        stack.callback(self._remove_work)
        self.window_reason = self._start_xvfb()
        self.have_window = self.window_reason is None
        self.tmux_socket = "angulon-figures-%d" % os.getpid()
        self.have_terminal = shutil.which("tmux") is not None
        if self.have_terminal:
            stack.callback(self.tmux_end)
        # Ended first: the programs, before the servers they show on.
        self.children = []
        stack.callback(self._end_children)

    def path(self, name):
        return os.path.join(self.work, name)

    def log(self, name):
        return open(self.path(name), "ab")

    def start(self, command, env=None, **options):
        """Starts a child that the end of the run ends if it still runs."""
        options.setdefault("stdout", subprocess.DEVNULL)
        process = subprocess.Popen(command, env=dict(os.environ, **(env or {})), **options)
        self.children.append(process)
        return process

    def _end_children(self):
        for process in self.children:
            if process.poll() is None:
                process.terminate()
        for process in self.children:
            finish(process)

    def _remove_work(self):
        if os.environ.get("FIGURES_KEEP"):
            print("figures: the work folder stays: %s" % self.work, file=sys.stderr)
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    def _start_xvfb(self):
        """Starts Xvfb on a display number of its choosing (which it writes to
        a descriptor it is given); the reason when there is no window."""
        for tool in ("Xvfb", "xdotool"):
            if shutil.which(tool) is None:
                return tool + " is missing"
        for tool in ("bare_sdl_window", "window_watch"):
            if not os.access(os.path.join(self.bench_dir, tool), os.X_OK):
                return "no %s/%s (build bench/)" % (self.bench_dir, tool)
        reading, writing = os.pipe()
        with self.log("xvfb.log") as log:
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writing), "-screen", "0",
                                     "1280x1024x24", "-nolisten", "tcp"],
                                    pass_fds=(writing,), stdout=log, stderr=log)
        os.close(writing)

        def end_xvfb():
            xvfb.terminate()
            finish(xvfb)
        self.stack.callback(end_xvfb)
        number = b""
        deadline = time.monotonic() + 10
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([reading], [], [], max(0, deadline - time.monotonic()))
            chunk = os.read(reading, 16) if ready else b""
            if not chunk:
                break
            number += chunk
        os.close(reading)
        if not number.strip():
            return "Xvfb did not start"
        os.environ["DISPLAY"] = ":" + number.decode().strip()
        return None

    # tmux, on a server of this run's own socket.

    def tmux(self, *args, **options):
        return subprocess.run(["tmux", "-L", self.tmux_socket] + list(args),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              **options)

    def tmux_start(self, program, *more_windows):
        """A new tmux server running `program` in the terminal back end in a
        100x30 pane, and each command of `more_windows` in a window of its
        own."""
        command = "exec env ANGULON_DISPLAY=terminal '%s'" % os.path.join(self.bin_dir, program)
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "30", command)
        for window in more_windows:
            self.tmux("new-window", "-d", window)

    def tmux_end(self):
        """Ends the tmux server and waits until it is gone: a server started
        on the socket while the last one still exits fails to start. Its
        socket goes with it."""
        server = self.tmux("display-message", "-p", "#{pid} #{socket_path}").stdout.split()
        self.tmux("kill-server")
        if len(server) == 2 and server[0].isdigit():
            wait_for(5, lambda: not os.path.exists("/proc/" + server[0]))
            with contextlib.suppress(OSError):
                os.unlink(server[1])

    def pane_pid(self, window):
        text = self.tmux("list-panes", "-t", ":%d" % window, "-F", "#{pane_pid}").stdout.strip()
        return int(text) if text.isdigit() else None

    def pane_shows(self, text):
        return text in self.tmux("capture-pane", "-p", "-t", ":0").stdout

    def send_keys(self, *keys):
        self.tmux("send-keys", "-t", ":0", *keys)

    def pane_cells(self):
        """The pane's cells as they look (bench/changed_cells.py)."""
        text = self.tmux("capture-pane", "-p", "-e", "-N", "-t", ":0").stdout
        return changed_cells.cells_of(text)

    def pipe_pane(self, output):
        """From now on, what the pane's program writes to the terminal is
        added to the file `output` (emptied first); None stops it."""
        if output is None:
            self.tmux("pipe-pane", "-t", ":0")
            return
        open(output, "w").close()
        self.tmux("pipe-pane", "-O", "-t", ":0", "cat >>'%s'" % output)

    @staticmethod
    def settled(output):
        """Whether the output written to the pane has settled: its size stays
        the same for 300 ms."""
        size = os.path.getsize(output)
        time.sleep(0.3)
        return os.path.getsize(output) == size

    # The helper programs and the package's.

    def tool(self, name):
        return os.path.join(self.bench_dir, name)

    def program(self, name):
        return os.path.join(self.bin_dir, name)

    def spawn_timer(self, runs, *commands, env=None):
        """Runs the commands (each [INPUT, PROGRAM, ARG...]) in turn by the
        spawn timer; for each, its line: WALL_MEDIAN_US WALL_MEAN_US
        CPU_MEDIAN_US MAX_RSS_KB STATUS WALL_MIN_US, as numbers."""
        argv = [self.tool("spawn_timer"), str(runs)]
        for i, (keys, *command) in enumerate(commands):
            argv += ([] if i == 0 else ["::"]) + ["--in", keys] + command
        out = subprocess.run(argv, env=dict(os.environ, **(env or {})), check=True,
                             stdout=subprocess.PIPE, text=True).stdout
        return [[float(v) for v in line.split()] for line in out.splitlines()]


@contextlib.contextmanager
def surroundings(bin_dir, bench_dir):
    """The run's surroundings, all ended when the run ends, in the order
    opposite to their start: the children, tmux, Xvfb, then the folder."""
    with contextlib.ExitStack() as stack:
        yield Run(stack, bin_dir, bench_dir)


# --- windows ---------------------------------------------------------------------

# The colours that tell a window's picture from an empty window: those of
# the standard palette the programs draw with (not black), the main menu's
# frame alone for the timed hand-over, and the bare window's fill.
ANGULON_COLOURS = [a for c in ("0000AA", "00AA00", "00AAAA", "AA0000", "AA00AA", "AA5500",
                               "AAAAAA", "555555", "5555FF", "55FF55", "55FFFF", "FF5555",
                               "FF55FF", "FFFF55", "FFFFFF") for a in ("--colour", c)]
MENU_COLOURS = ["--colour", "FF5555"]
BARE_COLOURS = ["--colour", "5555FF"]


@dataclasses.dataclass
class Shown:
    """What window_watch saw: the window that showed its picture, when (and
    the key's time before it, if it watched for one), and its size."""

    window: str
    time: float
    size: str
    key_time: float = None


class Watch:
    """window_watch, started and watching."""

    def __init__(self, run, name, *args):
        self.out = run.path(name)
        with open(self.out, "w") as out, run.log("watch.err") as err:
            self.process = run.start([run.tool("window_watch")] + list(args), stdout=out,
                                     stderr=err)
        self.ready = wait_for(5, lambda: self._lines("ready"))

    def _lines(self, word):
        with open(self.out) as f:
            return [line.split()[1:] for line in f if line.split()[:1] == [word]]

    def end(self):
        """Waits for the watcher; what it saw, or None."""
        if self.process.wait() != 0:
            return None
        shown, keys = self._lines("shown"), self._lines("key")
        if not shown:
            return None
        window, at, width, height = shown[0]
        return Shown(window, float(at), "%sx%s" % (width, height),
                     float(keys[0][0]) if keys else None)


def xdotool(*args):
    return subprocess.run(["xdotool"] + list(args)).returncode == 0


def window_start(run, program, title, *args, env=None):
    """Starts a window program and waits for its first picture: (the
    process, what the watcher saw), or None."""
    colours = BARE_COLOURS if title == "bare_sdl_window" else ANGULON_COLOURS
    watch = Watch(run, "start.watch", *colours, title)
    if not watch.ready:
        return None
    with run.log("window.err") as err:
        process = run.start([program] + list(args),
                            env=dict(ANGULON_DISPLAY="window", **(env or {})), stderr=err)
    shown = watch.end()
    if shown is None:
        stop(process)
        return None
    return process, shown


def handover_window(run, shown, keys, colours):
    """Presses the keys (xdotool names) in the window `shown` and waits until
    the next program shows its first picture in it (the display host keeps
    one window for all programs); what the watcher saw, the key's time the
    time the last key press reached the display. None if it did not come."""
    if len(keys) > 1:
        xdotool("key", *keys[:-1])
    watch = Watch(run, "handover.watch", "--changed", "--key-on", shown.window, *colours,
                  "ANGULON")
    if not watch.ready:
        return None
    xdotool("key", keys[-1])
    seen = watch.end()
    return seen if seen is not None and seen.key_time is not None else None


# --- idle CPU ----------------------------------------------------------------------


class Fifo:
    """A key script that is a fifo the harness holds open: the program sees
    the script's end only when the harness closes it."""

    def __init__(self, path):
        os.mkfifo(path)
        # Held open for writing first, so that the reader's open does not
        # wait; the reader gets its end alone.
        self.writer = os.open(path, os.O_RDWR)
        self.reader = open(path, "rb")

    def write(self, text):
        os.write(self.writer, text.encode())

    def close(self):
        os.close(self.writer)


def idle_rows(run, seconds):
    """All six processes wait at once over the same interval. The rows, and
    the peaks of the bare window and of cat (the memory rows' baselines)."""
    pids, reasons = {}, {}
    keep = []
    if run.have_window:
        menu_size = "640x350"
        started = window_start(run, run.program("angulon.agn"), "ANGULON")
        if started:
            pids["window"] = started[0].pid
            keep.append(started[0])
            menu_size = started[1].size
        # The bare window opens at the size of ANGULON's.
        bare = window_start(run, run.tool("bare_sdl_window"), "bare_sdl_window", menu_size,
                            "bare_sdl_window")
        if bare:
            pids["window_base"] = bare[0].pid
            keep.append(bare[0])
    reasons["window"] = run.window_reason or "the window did not show the menu"
    if run.have_terminal:
        run.tmux_start("angulon.agn", "exec cat")
        if wait_for(10, lambda: run.pane_shows("SELECT which TRIANGLE")):
            pids["terminal"] = run.pane_pid(0)
        pids["terminal_base"] = run.pane_pid(1)
        reasons["terminal"] = "the menu did not come up in tmux"
    else:
        reasons["terminal"] = "tmux is missing"
    keys, base = Fifo(run.path("idle.keys")), Fifo(run.path("idle.base"))
    with run.log("idle.err") as err:
        headless = run.start([run.program("angulon.agn")], env={"ANGULON_DISPLAY": "headless"},
                             stdin=keys.reader, stderr=err)
    cat = run.start(["cat"], stdin=base.reader)
    keys.reader.close()
    base.reader.close()
    pids["headless_base"] = cat.pid
    if wait_for(10, lambda: waits_for_keys(headless.pid, "angulon.agn")):
        pids["headless"] = headless.pid
    reasons["headless"] = "the menu did not come up"

    time.sleep(1)  # every program settles in its wait
    before = {k: procfs.family_ticks(pid) for k, pid in pids.items()}
    time.sleep(seconds)
    percent = {}
    for k, pid in pids.items():
        after = procfs.family_ticks(pid)
        if after is not None and before[k] is not None:
            percent[k] = 100 * (after - before[k]) / procfs.TICKS / seconds
    peaks = {"window": procfs.peak_kb(pids["window_base"]) if "window_base" in pids else None,
             "headless": procfs.peak_kb(cat.pid)}

    rows = []
    for name, key, base_name in [("window (Xvfb)", "window", "bare SDL window in SDL_WaitEvent"),
                                 ("terminal (tmux)", "terminal", "cat on a tmux terminal"),
                                 ("headless (open pipe)", "headless", "cat on an open pipe")]:
        figure = "Idle CPU at the main menu over %d s, %s" % (seconds, name)
        if key not in percent:
            rows.append(not_measured(figure, reasons[key]))
            continue
        baseline = ("%s: %.1f %%" % (base_name, percent[key + "_base"])
                    if key + "_base" in percent else "—")
        rows.append(Row(figure, "%.1f %% of a core" % percent[key], baseline, "target < 1 %",
                        "OK" if percent[key] < 1 else "MISS"))

    for process in keep:
        stop(process)
    if run.have_terminal:
        run.tmux_end()
    keys.close()
    base.close()
    finish(headless)
    finish(cat)
    return rows, peaks


# --- hand-over, headless, and CPU per solver case ---------------------------------


def headless_handover_row(run, runs):
    """The launcher with the key "x" hands over to the main menu, which ends
    with status 3 at its key read when the script is used up; the launcher
    alone (no key) ends the same way at its own key read. The difference is
    one hand-over: the next program's start up to its first screen. All three
    are spawned directly by the spawn timer, in turn, run after run; the
    median of each."""
    figure = "Hand-over, headless (key → next program's first screen), median of %d" % runs
    x_keys, no_keys = run.path("x.keys"), run.path("none.keys")
    shot = run.path("handover.png")
    with open(x_keys, "w") as f:
        f.write("x")
    open(no_keys, "w").close()
    check = subprocess.run([run.program("angulon")], input=("x{Shot %s}" % shot).encode(),
                           env=dict(os.environ, ANGULON_DISPLAY="headless"),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if check.returncode != 3 or not (os.path.exists(shot) and os.path.getsize(shot)):
        return not_measured(figure, "angulon with the key x ended with status %d"
                            % check.returncode)
    true, handover, alone = run.spawn_timer(
        runs, [no_keys, "/bin/true"], [x_keys, run.program("angulon")],
        [no_keys, run.program("angulon")], env={"ANGULON_DISPLAY": "headless"})
    handover_ms, true_ms = (handover[0] - alone[0]) / 1000, true[0] / 1000
    ratio = handover_ms / true_ms
    return Row(figure, "%.2f ms" % handover_ms,
               "start of /bin/true, same spawn timer: %.2f ms" % true_ms,
               "%.2f× (target ≤ 1.3×)" % ratio, kept(round(ratio, 2), 1.3))


# The cases of a solver's script, in turn: the 19 combinations of knowns of
# the oblique solver and the 9 of the right solver, with their values; and
# how a case is typed (the right solver takes its one-digit choice without
# Enter), each answered with Y for the next.
SOLVER_CASES = {
    "gensolve": (["013:4:5", "0210:40:60", "0310:40:60", "0410:40:60", "055:4:30", "065:4:30",
                  "074:5:60", "085:4:30", "094:5:60", "105:4:30", "1110:40:60", "1210:40:60",
                  "1310:40:60", "144:5:60", "155:4:30", "165:4:30", "1710:40:60", "1810:40:60",
                  "1910:40:60"], "%s{Enter}%s{Enter}%s{Enter}Y{Enter}"),
    "hypsolve": (["1:3:4", "2:3:5", "3:4:5", "4:5:30", "5:5:30", "6:5:30", "7:5:30", "8:5:30",
                  "9:5:30"], "%s%s{Enter}%s{Enter}Y{Enter}"),
}


def case_row(run, runs, solver, target):
    """The solver with 10,000 cases (its combinations in turn, each answered
    with Y for the next), less the solver with an empty script, per case, the
    spawn timer's median of each; against the median of as many runs of the
    same drawing in tight C (tight_draw SOLVER)."""
    figure = "CPU per %s case, headless (10,000-case script), median of %d" % (solver, runs)
    program = run.program(solver + ".agn")
    if not os.access(program, os.X_OK) or not os.access(run.tool("tight_draw"), os.X_OK):
        return not_measured(figure, "no %s.agn or tight_draw" % solver)
    cases, form = SOLVER_CASES[solver]
    script, none = run.path(solver + ".keys"), run.path("none.keys")
    with open(script, "w") as f:
        for i in range(10000):
            f.write(form % tuple(cases[i % len(cases)].split(":")))
    open(none, "w").close()
    timed, alone = run.spawn_timer(runs, [script, program], [none, program],
                                   env={"ANGULON_DISPLAY": "headless", "ANGULON_CLOCK": CLOCK})
    # Both end with status 3, at a key read once their script is used up.
    if timed[4] != 3 or alone[4] != 3:
        return not_measured(figure, "%s.agn ended with status %d and %d"
                            % (solver, timed[4], alone[4]))
    tight = statistics.median(
        float(subprocess.run([run.tool("tight_draw"), solver, "10000"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True, check=True).stdout.split()[0])
        for _ in range(runs))
    case_us = (timed[2] - alone[2]) / 10000
    ratio = case_us / tight
    return Row(figure, "%.1f µs" % case_us, "the same drawing in tight C: %.2f µs" % tight,
               "%.2f× (target ≤ %g×)" % (ratio, target), kept(round(ratio, 2), target))


# --- hand-over, window ---------------------------------------------------------------


def window_handover_row(run, runs):
    """From the key press reaching the display to the main menu's picture in
    the display host's window, against the time from starting the bare SDL
    program to its window, of the same size, showing its picture; in turn,
    the median of each."""
    figure = "Hand-over, window (Xvfb; key → next program's first picture), median of %d" % runs
    if not run.have_window:
        return not_measured(figure, run.window_reason)
    handovers, bares = [], []
    for _ in range(runs):
        seen = launcher_handover(run, MENU_COLOURS)
        if seen is None:
            return run_failed(run, figure, len(handovers), "watch.err")
        watch = Watch(run, "bare.watch", *BARE_COLOURS, "bare_sdl_window")
        if not watch.ready:
            return run_failed(run, figure, len(handovers), "watch.err")
        t0 = time.time()
        with run.log("window.err") as err:
            bare = run.start([run.tool("bare_sdl_window"), seen.size, "bare_sdl_window"],
                             stderr=err)
        bare_shown = watch.end()
        stop(bare)
        if bare_shown is None:
            return run_failed(run, figure, len(handovers), "watch.err")
        handovers.append(seen.time - seen.key_time)
        bares.append(bare_shown.time - t0)
    handover_ms, bare_ms = 1000 * statistics.median(handovers), 1000 * statistics.median(bares)
    ratio = handover_ms / bare_ms
    return Row(figure, "%.1f ms" % handover_ms, "bare SDL window up and drawn: %.1f ms" % bare_ms,
               "%.2f× (target ≤ 0.15×)" % ratio, kept(round(ratio, 2), 0.15))


def launcher_handover(run, colours, pause=0):
    """The launcher's window, `pause` seconds, then its hand-over with the
    key x to the main menu: what the watcher saw, or None."""
    started = window_start(run, run.program("angulon"), "ANGULON")
    if not started:
        return None
    time.sleep(pause)
    seen = handover_window(run, started[1], ["x"], colours)
    stop(started[0])
    return seen


def run_failed(run, figure, done, log):
    """The row of a figure whose run after `done` good ones failed, with the
    last line of the log that may say why."""
    try:
        with open(run.path(log), errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        lines = []
    return not_measured(figure, "run %d failed: %s" % (done + 1, lines[-1] if lines else ""))


TRACE_EVENTS = ["-e", "syscalls:sys_enter_execve", "-e", "syscalls:sys_exit_sendmsg"]


def handover_parts(perf_lines, key, shown, host, chain):
    """The five parts of a traced hand-over in ms, and the whole, from perf
    script's lines (PID TIME: EVENT: ARGUMENTS; sendmsg's the bytes sent, in
    hex). The messages of the host's protocol are told by their sizes: 7
    bytes a hello or a welcome, 74 a present, 3 a key. None if the present
    is not among them."""
    exec_at = hello = welcome = present = None
    for line in perf_lines:
        fields = line.split()
        try:
            pid, at, event = fields[0], float(fields[1].rstrip(":")), fields[2]
        except (IndexError, ValueError):
            continue
        sent = fields[3] if event == "syscalls:sys_exit_sendmsg:" and len(fields) > 3 else None
        if exec_at is None and pid == host and sent == "0x3" and at < key:
            key = at  # the host handed the key on before the watcher saw it
        elif exec_at is None and pid == chain and event == "syscalls:sys_enter_execve:":
            exec_at = at
        elif exec_at is not None and hello is None and pid == chain and sent == "0x7":
            hello = at
        elif hello is not None and welcome is None and pid == host and sent == "0x7":
            welcome = at
        elif welcome is not None and present is None and pid == chain and sent == "0x4a":
            present = at
    if present is None:
        return None
    return [1000 * d for d in (exec_at - key, hello - exec_at, welcome - hello,
                               present - welcome, shown - present, shown - key)]


def trace_row(run, runs):
    """The same hand-over taken apart, from perf's records of the system
    calls of the display host and its program (the syscall tracepoints of
    execve and of sendmsg's return, which stop nothing, unlike strace). Five
    parts that add up to the whole: exec (the key reaching the display, as
    window_watch sees it, or as the host hands it to its program if that is
    earlier, to the chain's execve of the main menu's file), start (that
    execve to the main menu's hello sent), connect (the hello to the host's
    welcome sent), first screen (the welcome to the main menu's first present
    message sent) and present (that message to its picture in the window).
    The median of each part over the runs, against the median of as many
    untraced hand-overs made the same way, in turn with them (the key a
    second after the window shows, the time perf is given to attach)."""
    figure = "Hand-over, window, taken apart (perf's records of execve and sendmsg), median of %d" \
        % runs
    if not run.have_window:
        return not_measured(figure, run.window_reason)
    if shutil.which("perf") is None:
        return not_measured(figure, "perf is missing (scripts/setup --bench installs it)")
    check = subprocess.run(["perf", "record", "-q", "-k", "monotonic"] + TRACE_EVENTS +
                           ["-o", run.path("check.perf"), "--", "true"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if check.returncode != 0:
        return not_measured(figure, "perf cannot record the syscall tracepoints here "
                                    "(it needs root, or perf_event_paranoid -1)")
    colours = ["--monotonic"] + MENU_COLOURS
    parts, untraced = [], []

    def failed():
        return run_failed(run, figure, len(parts), "perf.err")
    for _ in range(runs):
        seen = launcher_handover(run, colours, pause=1)
        if seen is None:
            return failed()
        untraced.append(1000 * (seen.time - seen.key_time))
        started = window_start(run, run.program("angulon"), "ANGULON")
        if not started:
            return failed()
        launcher, shown = started
        chain = chain_of(launcher.pid)
        if chain is None:
            stop(launcher)
            return failed()
        record = run.path("handover.perf")
        with run.log("perf.err") as err:
            perf = run.start(["perf", "record", "-q", "-k", "monotonic"] + TRACE_EVENTS +
                             ["-p", "%d,%d" % (launcher.pid, chain), "-o", record], stderr=err)
        time.sleep(1)  # perf attaches in well under a second
        seen = handover_window(run, shown, ["x"], colours)
        perf.send_signal(signal.SIGINT)
        finish(perf)
        stop(launcher)
        if seen is None:
            return failed()
        script = subprocess.run(["perf", "script", "-i", record, "-F", "pid,time,event,trace"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        one = handover_parts(script.stdout.splitlines(), seen.key_time, seen.time,
                             str(launcher.pid), str(chain))
        if one is None:
            return failed()
        parts.append(one)
    medians = [statistics.median(column) for column in zip(*parts)]
    return Row(figure, "exec %.2f + start %.2f + connect %.2f + first screen %.2f + present %.2f ms"
               % tuple(medians[:5]),
               "the same hand-over untraced, in turn: %.2f ms" % statistics.median(untraced),
               "whole, traced: %.2f ms (no target)" % medians[5], "—")


# --- the terminal ------------------------------------------------------------------


def echo_row(run, keys):
    """The right solver's first value being typed in a tmux pane: a digit and
    Backspace, again and again, each echoed on the screen and taken back;
    user plus system time of the display host and the program together, per
    key. Against the same keys in a headless key script (the program alone,
    no display), less the script without them: the spawn timer's medians of
    5 runs each."""
    figure = "CPU per echoed key, terminal (tmux; a digit and Backspace at a line input, " \
        "%d keys)" % keys
    if not run.have_terminal:
        return not_measured(figure, "tmux is missing")
    run.tmux_start("hypsolve.agn")
    measured = None
    if wait_for(10, lambda: run.pane_shows("Enter a NUMBER (1 ... 9)")):
        run.send_keys("1")
        if wait_for(10, lambda: run.pane_shows("Side a Equals ?")):
            host = run.pane_pid(0)
            time.sleep(0.5)
            before = procfs.family_ticks(host)
            for _ in range(keys // 200):
                run.send_keys(*["5", "BSpace"] * 100)
            # The last key shows once all before it are taken.
            run.send_keys("7")
            if wait_for(60, lambda: run.pane_shows("Side a Equals ? 7")):
                after = procfs.family_ticks(host)
                measured = 1e6 * (after - before) / procfs.TICKS / (keys + 1)
    run.tmux_end()
    typed, untyped = run.path("echo.keys"), run.path("echo-none.keys")
    with open(typed, "w") as f:
        f.write("1" + "5{Backspace}" * (keys // 2))
    with open(untyped, "w") as f:
        f.write("1")
    env = {"ANGULON_DISPLAY": "headless"}
    (with_keys,) = run.spawn_timer(5, [typed, run.program("hypsolve.agn")], env=env)
    (without,) = run.spawn_timer(5, [untyped, run.program("hypsolve.agn")], env=env)
    baseline = (with_keys[2] - without[2]) / keys
    if measured is None:
        return not_measured(figure, "the keys did not come through in tmux")
    return Row(figure, "%.1f µs" % measured, "the same keys headless: %.1f µs" % baseline,
               "target ≤ 50 µs", kept(round(measured, 1), 50))


def bytes_row(run):
    """The package in a tmux pane taken through four hand-overs (the welcome
    to the main menu, to the right solver, back, to the oblique solver); the
    bytes the display host writes to the terminal for each next program's
    first screen (tmux pipe-pane), against the fewest that bring the pane
    from the screen before to that one (bench/changed_cells.py, from the
    pane's captures before and after)."""
    figure = "Bytes per hand-over screen, terminal (tmux; 4 hand-overs)"
    if not run.have_terminal:
        return not_measured(figure, "tmux is missing")
    run.tmux_start("angulon")
    output = run.path("pane.out")
    written = fewest = handovers = 0
    if wait_for(10, lambda: run.pane_shows("Press ANY Key")):
        run.pipe_pane(output)
        time.sleep(0.3)
        for key, text in [("x", "SELECT which TRIANGLE"), ("1", "Enter a NUMBER (1 ... 9)"),
                          ("q", "SELECT which TRIANGLE"), ("2", "Enter a 2 DIGIT NUMBER")]:
            if not wait_for(5, lambda: run.settled(output)):
                break
            before = run.pane_cells()
            size_before = os.path.getsize(output)
            run.send_keys(key)
            if not wait_for(10, lambda: run.pane_shows(text)) or \
                    not wait_for(5, lambda: run.settled(output)):
                break
            written += os.path.getsize(output) - size_before
            fewest += changed_cells.minimum(before, run.pane_cells())[1]
            handovers += 1
    run.tmux_end()
    if handovers < 4 or fewest == 0:
        return not_measured(figure, "the hand-overs did not come through in tmux")
    ratio = written / fewest
    return Row(figure, "%d bytes" % (written // handovers),
               "the changed cells' fewest: %d bytes" % (fewest // handovers),
               "%.2f× (target ≤ 1.1×)" % ratio, kept(round(ratio, 2), 1.1))


# The keys from the welcome screen to an oblique case's result: the main
# menu, the oblique solver, case 07 with 5, 7 and 49.
PASTE_KEYS = ["x", "2", "0", "7", "5", "Enter", "7", "Enter", "4", "9", "Enter"]
PASTE_RESULT = "Perform More OBLIQUE Triangle Calculations (Y/N):?"


def pasted_run(run, pasted):
    """The package in a tmux pane from its welcome screen to case 07's result,
    the keys pasted at once (tmux sends them in one go) or typed one at a
    time, each once the screen before it has settled. The bytes the display
    host writes to the terminal on the way, the welcome's cells and the
    result's; None if the result did not come."""
    run.tmux_start("angulon")
    output = run.path("paste.out")
    got = None
    if wait_for(10, lambda: run.pane_shows("Press ANY Key")):
        welcome = run.pane_cells()
        run.pipe_pane(output)
        time.sleep(0.3)
        if pasted:
            run.send_keys(*PASTE_KEYS)
        else:
            for key in PASTE_KEYS:
                run.send_keys(key)
                wait_for(5, lambda: run.settled(output))
        if wait_for(10, lambda: run.pane_shows(PASTE_RESULT)) and \
                wait_for(5, lambda: run.settled(output)):
            got = os.path.getsize(output), welcome, run.pane_cells()
        run.pipe_pane(None)
    run.tmux_end()
    return got


def paste_row(run):
    """What drawing only the latest screen while keys wait saves: the bytes
    written for the keys of an oblique case pasted at once, against the same
    keys typed one at a time (every screen between them drawn) and the
    fewest that bring the pane from the welcome to the result
    (bench/changed_cells.py)."""
    figure = "Bytes for a pasted oblique case, terminal (tmux; the %d keys from the welcome " \
        "to case 07's result at once)" % len(PASTE_KEYS)
    if not run.have_terminal:
        return not_measured(figure, "tmux is missing")
    typed, pasted = pasted_run(run, False), pasted_run(run, True)
    if typed is None or pasted is None:
        return not_measured(figure, "the keys did not reach the result in tmux")
    fewest = changed_cells.minimum(pasted[1], pasted[2])[1]
    return Row(figure, "%d bytes" % pasted[0],
               "typed one at a time: %d bytes; the changed cells' fewest: %d bytes"
               % (typed[0], fewest),
               "%.2f× typed, %.2f× the fewest (no target)" % (pasted[0] / typed[0],
                                                              pasted[0] / fewest), "—")


# --- peak memory ---------------------------------------------------------------------

PROGRAMS = ["angulon", "angulon.agn", "hypsolve.agn", "gensolve.agn"]


def headless_peaks(run):
    """Each program taken through a case (the solvers solve one triangle),
    its VmHWM read while it waits for the key that hands over. The peaks, and
    the key script's exit status (0: the keys were taken as meant)."""
    keys = Fifo(run.path("memory.keys"))
    with run.log("memory.err") as err:
        process = run.start([run.program("angulon")], stdin=keys.reader, stderr=err,
                            env={"ANGULON_DISPLAY": "headless", "ANGULON_CLOCK": CLOCK})
    keys.reader.close()
    peaks = {}
    for program, typed in [("angulon", ""), ("angulon.agn", "x"), ("hypsolve.agn", "1"),
                           ("hypsolve.agn", "13{Enter}4{Enter}"), ("angulon.agn", "N{Enter}"),
                           ("gensolve.agn", "2"),
                           ("gensolve.agn", "019{Enter}12{Enter}10{Enter}")]:
        keys.write(typed)
        if not wait_for(10, lambda: waits_for_keys(process.pid, program)):
            break
        kb = procfs.peak_kb(process.pid)
        if kb is None:
            break
        peaks[program] = max(peaks.get(program, 0), kb)
    keys.write("N{Enter}q")
    keys.close()
    # The farewell ends it with status 0.
    return peaks, finish(process)


def window_peaks(run):
    """The same way in a window, xdotool typing; the display host's and its
    program's VmHWM together, once the program runs and had half a second
    to take the keys."""
    peaks = {}
    started = window_start(run, run.program("angulon"), "ANGULON")
    if not started:
        return peaks
    host = started[0]

    def chain_runs(program):
        chain = chain_of(host.pid)
        return chain is not None and procfs.program_of(chain) == program

    def peak(program):
        chain = chain_of(host.pid)
        if not chain_runs(program):
            return False
        host_kb, chain_kb = procfs.peak_kb(host.pid), procfs.peak_kb(chain)
        if host_kb is None or chain_kb is None:
            return False
        peaks[program] = max(peaks.get(program, 0), host_kb + chain_kb)
        return True

    time.sleep(0.5)
    if peak("angulon"):
        for program, typed in [("angulon.agn", ["x"]),
                               ("hypsolve.agn", ["1", "1", "3", "Return", "4", "Return"]),
                               ("angulon.agn", ["N", "Return"]),
                               ("gensolve.agn", ["2", "0", "1", "9", "Return", "1", "2", "Return",
                                                 "1", "0", "Return"])]:
            if not (xdotool("key", *typed) and wait_for(10, lambda: chain_runs(program))):
                break
            time.sleep(0.5)
            if not peak(program):
                break
    stop(host)
    return peaks


def memory_rows(run, base_peaks):
    rows = []
    peaks, status = headless_peaks(run)
    for program in PROGRAMS:
        figure = "Peak memory (VmHWM), %s, headless" % program
        if status != 0:
            rows.append(not_measured(figure, "the key script ended with status %d" % status))
        elif program not in peaks:
            rows.append(not_measured(figure, "the key script did not reach it"))
        elif not base_peaks["headless"]:
            rows.append(not_measured(figure, "cat's peak could not be read"))
        else:
            kb, base = peaks[program], base_peaks["headless"]
            rows.append(Row(figure, "%.1f MB" % (kb / 1024), "cat: %.1f MB" % (base / 1024),
                            "%.1f× (target ≤ 2.5 MB)" % (kb / base), kept(kb, 2560)))
    peaks = window_peaks(run) if run.have_window else {}
    for program in PROGRAMS:
        figure = "Peak memory (VmHWM), %s, window (Xvfb; the display host and the program)" \
            % program
        base = base_peaks["window"]
        if not run.have_window:
            rows.append(not_measured(figure, run.window_reason))
        elif program not in peaks or not base:
            rows.append(not_measured(figure, "the keys did not reach it"))
        else:
            kb = peaks[program]
            rows.append(Row(figure, "%.1f MB" % (kb / 1024),
                            "bare SDL window: %.1f MB" % (base / 1024),
                            "%.2f× (no target)" % (kb / base), "—"))
    return rows


# --- CPU per presented frame, window ---------------------------------------------------


def host_waits(host):
    """Whether the display host waits for the window's events (poll, system
    call 7 on x86-64) and its program for the host's answer (recvmsg, 47),
    over five looks 20 ms apart: every key that came is drawn."""
    for look in range(5):
        if look:
            time.sleep(0.02)
        chain = chain_of(host)
        if chain is None:
            return False
        chain_call, host_call = procfs.system_call(chain), procfs.system_call(host)
        if not chain_call or chain_call[0] != "47" or not host_call or host_call[0] != "7":
            return False
    return True


def record_ends_with(record, key, host):
    """Whether the host gave its program the key `key` last (its record of
    the run) and all is drawn."""
    try:
        with open(record, "rb") as f:
            f.seek(-1, os.SEEK_END)
            last = f.read(1).decode()
    except OSError:
        return False
    return last == key and host_waits(host)


def bare_frames(out):
    for line in out.splitlines():
        fields = line.split()
        if fields[:1] == ["frames"]:
            return "%.0f" % float(fields[3])
    return None


# The time between the keys of the frame rows: more than a frame takes.
KEY_GAP_MS = 40


def frame_row(run, label, aspect, frame_keys, bare_args):
    """The right solver's first value typed in its window: a digit and
    Backspace again and again (xdotool, a key every KEY_GAP_MS, so that the
    display host presents each key's picture: with keys waiting it shows only
    the latest), each key a new picture of the screen. The
    host's user plus system time from /proc/PID/stat over all the keys, per
    key: per presented frame. Against bare_sdl_window --frames N --per-key in
    a window of the same size, given the same keys: for each a full update
    of a 640x350 streaming texture and the same scaling into the window; it
    reports its own time (and, beside it, the same frames one after the
    other, without keys)."""
    keys = ["5", "BackSpace"] * (frame_keys // 2) + ["7"]
    frames = len(keys)
    figure = "CPU per presented frame, window at %s (Xvfb; the display host; a digit and " \
        "Backspace at a line input, %d keys)" % (label, frames)
    if not run.have_window:
        return not_measured(figure, run.window_reason)
    record = run.path("frames-%s.keys" % aspect)
    started = window_start(run, run.program("hypsolve.agn"), "ANGULON",
                           env={"ANGULON_ASPECT": aspect, "ANGULON_RECORD": record})
    if not started:
        return not_measured(figure, "the window did not show")
    host, shown = started
    ours = None
    if wait_for(10, lambda: host_waits(host.pid)) and xdotool("key", "1") and \
            wait_for(10, lambda: record_ends_with(record, "1", host.pid)):
        before = procfs.cpu_ticks(host.pid)
        xdotool("key", "--delay", str(KEY_GAP_MS), *keys)
        if wait_for(120, lambda: record_ends_with(record, "7", host.pid)):
            after = procfs.cpu_ticks(host.pid)
            ours = "%.0f" % (1e6 * (after - before) / procfs.TICKS / frames)
    stop(host)
    bare = None
    bare_command = [run.tool("bare_sdl_window"), shown.size, "bare_sdl_window", "--frames",
                    str(frames)]
    watch = Watch(run, "frames.watch", *BARE_COLOURS, "bare_sdl_window")
    if watch.ready:
        with run.log("window.err") as err:
            process = run.start(bare_command + ["--per-key"] + bare_args,
                                stdout=subprocess.PIPE, stderr=err, text=True)
        if watch.end() is not None:
            xdotool("key", "--delay", str(KEY_GAP_MS), *keys)
            wait_for(120, lambda: process.poll() is not None)
        if process.poll() is None:
            process.terminate()
        try:
            out = process.communicate(timeout=5)[0]
        except subprocess.TimeoutExpired:
            process.kill()
            out = process.communicate()[0]
        bare = bare_frames(out)
    with run.log("window.err") as err:
        loop = bare_frames(subprocess.run(bare_command + bare_args, stdout=subprocess.PIPE,
                                          stderr=err, text=True).stdout)
    if ours is None:
        return not_measured(figure, "the keys did not come through in the window")
    if bare is None:
        return not_measured(figure, "the bare SDL program did not draw its frames")
    return Row(figure, "%s µs" % ours,
               "bare SDL program, a full 640x350 upload and the same scaling for each of the "
               "keys: %s µs (the frames one after the other: %s µs)" % (bare, loop or "—"),
               "%.2f× (target ≤ 1×)" % (int(ours) / int(bare)), kept(int(ours), int(bare)))


# --- the run ----------------------------------------------------------------------


def main(args):
    if len(args) > 1:
        print(__doc__, file=sys.stderr)
        return 2
    bin_dir = args[0] if args else os.path.join(ROOT, "build", "release", "bin")
    if not all(os.access(os.path.join(bin_dir, p), os.X_OK) for p in ("angulon", "angulon.agn")):
        print("figures: no programs in %s (build them first: cmake --preset release && "
              "cmake --build --preset release)" % bin_dir, file=sys.stderr)
        return 2
    bin_dir = os.path.abspath(bin_dir)
    bench_dir = os.path.abspath(os.environ.get("BENCH_DIR", os.path.join(bin_dir, "..", "bench")))
    if not os.access(os.path.join(bench_dir, "spawn_timer"), os.X_OK):
        print("figures: no %s/spawn_timer (build bench/)" % bench_dir, file=sys.stderr)
        return 2
    # The programs and their baselines run in the C locale (cat's peak
    # memory would carry the locale's files otherwise).
    os.environ["LC_ALL"] = "C"
    with surroundings(bin_dir, bench_dir) as run:
        rows, base_peaks = idle_rows(run, setting("IDLE_SECONDS", 10))
        rows.append(headless_handover_row(run, setting("HANDOVER_RUNS", 200)))
        rows.append(case_row(run, setting("CASE_RUNS", 5), "gensolve", 1.4))
        rows.append(case_row(run, setting("CASE_RUNS", 5), "hypsolve", 1.15))
        rows.append(window_handover_row(run, setting("WINDOW_RUNS", 20)))
        rows.append(trace_row(run, setting("TRACE_RUNS", 5)))
        rows.append(echo_row(run, setting("ECHO_KEYS", 4000)))
        rows.append(bytes_row(run))
        rows.append(paste_row(run))
        rows += memory_rows(run, base_peaks)
        frame_keys = setting("FRAME_KEYS", 300)
        rows.append(frame_row(run, "4:3", "display", frame_keys, []))
        rows.append(frame_row(run, "square pixels", "square", frame_keys, ["--square"]))
    print("ANGULON figures, %s, %s with %d cores, programs from %s"
          % (time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), platform.machine(),
             len(os.sched_getaffinity(0)), bin_dir))
    print()
    print("| Figure | Measured | Baseline (same run) | Ratio / target | Result |")
    print("|---|---|---|---|---|")
    for row in rows:
        print(row.line())
    return 1 if any(row.result == "MISS" for row in rows) else 0


if __name__ == "__main__":
    # A TERM ends the run as an interrupt does, its surroundings with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))
    try:
        sys.exit(main(sys.argv[1:]))
    except KeyboardInterrupt:
        sys.exit(130)
