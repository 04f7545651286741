#!/usr/bin/python3
"""Figures of the page, served from 127.0.0.1 to headless Chromium.

Usage: bench/web_figures.py [PAGE_DIR [BIN_DIR]]
    (default build/web/page and build/release/bin; scripts/web --build makes
    the page)

  - navigation to the welcome screen's first picture (the module's first
    put of the screen on the canvas), median of 15 loads from the network
    (the service worker bypassed) and 15 from the service worker's cache;
  - the size of the module and its script, as served and compressed (gzip -9);
  - the CPU of the browser's processes over 10 s while the package waits at
    the main menu, against the same browser showing an empty page;
  - a key press to its echo on the canvas: from the keydown event to the
    module's putting the new screen on the canvas, median of 60 presses
    at a value prompt, against an empty page's own key-to-paint loop;
  - the time per solved case with the keys waiting: the keys of 2,000
    oblique cases (01, 07 and 14 in turn, each followed by another) given
    as key presses at once, against 200 cases (the difference over the 1,800
    cases between), beside the native headless back end's CPU for the same
    keys;
  - the echo and the time per case again in screen-reader mode.
"""

import gzip
import os
import resource
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import angulon_page as page  # noqa: E402
from procfs import TICKS, process_tree_ticks  # noqa: E402


def cpu_percent(root_pid, seconds):
    """The browser's CPU over `seconds`, in per cent of a core: of the
    processes that lived through them, and all of those that started."""
    before = process_tree_ticks(root_pid)
    time.sleep(seconds)
    after = process_tree_ticks(root_pid)
    used = sum(t - before.get(pid, 0) for pid, t in after.items())
    return used / TICKS / seconds * 100


def first_pictures(driver, address, bypass_worker):
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": bypass_worker})
    firsts = []
    for _ in range(15):
        driver.get("about:blank")
        page.open_page(driver, address)
        firsts.append(driver.execute_script("return window.angulonFirstPicture"))
    driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": False})
    return "%.0f ms (fastest %.0f, slowest %.0f)" % (statistics.median(firsts), min(firsts),
                                                     max(firsts))


# In the page: key presses for the keys of a key script at once, then the
# time until the package waits for a key again (all of them taken).
_KEYS_AT_ONCE = """
    var keys = arguments[0], done = arguments[arguments.length - 1];
    var waits = Module.angulonWaits, started = performance.now();
    keys.forEach(function (key) {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: key, bubbles: true }));
      window.dispatchEvent(new KeyboardEvent("keyup", { key: key, bubbles: true }));
    });
    (function check() {
      if (Module.angulonWaiting && Module.angulonWaits > waits) done(performance.now() - started);
      else setTimeout(check, 0);
    })();"""

NAMES = {"enter": "Enter", "esc": "Escape", "backspace": "Backspace"}


CASES = ("019{Enter}12{Enter}10{Enter}", "075{Enter}7{Enter}49{Enter}",
         "1410{Enter}8{Enter}35{Enter}")


def case_keys(count):
    """The keys of `count` oblique cases at the knowns menu, each followed
    by another."""
    return "".join(CASES[i % 3] + "Y{Enter}" for i in range(count))


def page_case_ms(driver, address, keys):
    page.open_page(driver, address)
    for step in ("x", "2"):
        waits = page.page_state(driver)[1]
        page.type_keys(driver, step)
        page.wait_for_key_wait(driver, waits)
    presses = [NAMES[v] if kind == "item" else v for kind, v in page.script_tokens(keys)]
    return driver.execute_async_script(_KEYS_AT_ONCE, presses)


def native_case_ms(bin_dir, keys):
    env = dict(os.environ, ANGULON_DISPLAY="headless", ANGULON_CLOCK=page.TEST_CLOCK)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    script = "x2" + keys + "{Esc}{Esc}{Esc}"
    subprocess.run([os.path.join(bin_dir, "angulon")], input=script.encode(), env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) * 1000


def per_case(measure, many, few, runs=5):
    """The median over `runs` of the time of `many` cases less that of
    `few`, per case between."""
    keys_many, keys_few = case_keys(many), case_keys(few)
    return statistics.median((measure(keys_many) - measure(keys_few)) / (many - few)
                             for _ in range(runs))


def echo_ms(driver, address):
    """Key to echo at the first value prompt of case 07, median of 60."""
    page.open_page(driver, address)
    page.type_each(driver, *page.TO_CASE_07)
    # The module takes the key in its own keydown handler, which runs
    # before a handler added now, and puts the echo on the canvas before
    # that one runs; so the later handler measures from the event's time
    # stamp (when the browser took the key) to the echo's put.
    driver.execute_script("""
        window.angulonEchoes = [];
        var show = Module.angulonShow, shown = null;
        Module.angulonShow = function () {
          show.apply(null, arguments);
          shown = performance.now();
        };
        window.addEventListener('keydown', function (e) {
          if (shown !== null && shown >= e.timeStamp) angulonEchoes.push(shown - e.timeStamp);
          shown = null;
        }, true);""")
    for i in range(60):
        waits = page.page_state(driver)[1]
        page.type_keys(driver, "1" if i % 2 == 0 else "{Backspace}")
        page.wait_for_key_wait(driver, waits)
    return driver.execute_script("return window.angulonEchoes")


# An empty page's own key-to-paint loop: a keydown handler that draws the
# typed character's band on a canvas, timed the same way.
EMPTY_ECHO_PAGE = """data:text/html,<canvas id=c width=640 height=350></canvas><script>
var c = document.getElementById('c').getContext('2d'), n = 0;
window.echoes = [];
window.addEventListener('keydown', function (e) {
  c.fillStyle = 'black'; c.fillRect(0, 154, 640, 14);
  c.fillStyle = 'silver'; c.fillText(e.key + (n++), 8 * (n % 70), 166);
  echoes.push(performance.now() - e.timeStamp);
});
</script>"""


def empty_echo_ms(driver):
    driver.get(EMPTY_ECHO_PAGE)
    for i in range(60):
        page.type_keys(driver, "1" if i % 2 == 0 else "{Backspace}")
    time.sleep(0.2)
    return driver.execute_script("return window.echoes")


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    folder = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                             os.path.join(root, "build", "web", "page"))
    bin_dir = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else
                              os.path.join(root, "build", "release", "bin"))
    server = page.PageServer(folder)
    driver = page.start_chromium()
    driver.set_script_timeout(600)
    rows = []
    try:
        address = server.url + "?clock=" + page.TEST_CLOCK.replace(" ", "%20")
        reader_address = address + "&reader=1"
        # (An older page, to compare, may have no service worker and no
        # screen-reader mode: their rows are left out.)
        with_worker = os.path.exists(os.path.join(folder, "sw.js"))
        with open(os.path.join(folder, "index.html")) as f:
            with_reader = "reader-toggle" in f.read()
        page.open_page(driver, address)
        if with_worker:
            page.wait_until(lambda: driver.execute_script(
                "return !!navigator.serviceWorker.controller"), 20, "the service worker")
        rows.append(("Navigation to the welcome screen's first picture, median of 15",
                     first_pictures(driver, address, True), "<= 150 ms"))
        if with_worker:
            rows.append(("The same, the page from the service worker's cache",
                         first_pictures(driver, address, False), "<= 150 ms"))

        served = compressed = 0
        for name in ("angulon.js", "angulon.wasm"):
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            served += len(data)
            compressed += len(gzip.compress(data, 9))
        rows.append(("Module and script (angulon.wasm + angulon.js)", "%.0f KB" % (served / 1024),
                     "<= 800 KB"))
        rows.append(("The same, gzip -9", "%.0f KB" % (compressed / 1024), "<= 300 KB"))

        service_pid = driver.service.process.pid
        driver.get("data:text/html,<p>empty</p>")
        time.sleep(1)
        empty = cpu_percent(service_pid, 10)
        page.open_page(driver, address)
        waits = page.page_state(driver)[1]
        page.type_keys(driver, "x")
        page.wait_for_key_wait(driver, waits)
        time.sleep(1)
        menu = cpu_percent(service_pid, 10)
        rows.append(("Browser CPU over 10 s at the main menu", "%.1f %% of a core" % menu,
                     "an empty page in the same browser: %.1f %%" % empty))

        empty_echoes = empty_echo_ms(driver)
        modes = [("", address)]
        if with_reader:
            modes.append((", screen-reader mode", reader_address))
        for label, where in modes:
            echoes = echo_ms(driver, where)
            rows.append(("Key press to its echo on the canvas%s, median of %d" %
                         (label, len(echoes)),
                         "%.2f ms (slowest %.2f)" % (statistics.median(echoes), max(echoes)),
                         "<= 2 ms and <= an empty page's key to paint + 1 ms (%.2f ms)" %
                         statistics.median(empty_echoes)))

        native = per_case(lambda keys: native_case_ms(bin_dir, keys), 2000, 200)
        for label, where in modes:
            in_page = per_case(lambda keys: page_case_ms(driver, where, keys), 2000, 200)
            rows.append(("Time per solved case in the page, keys waiting%s" % label,
                         "%.3f ms (%.0fx the native %.1f µs)" % (in_page, in_page / native,
                                                               native * 1000),
                         "<= 50x the native headless CPU of the same keys"))
    finally:
        page.stop_chromium(driver)
        server.close()
    print("| Figure | Measured | Target or baseline |")
    print("|---|---|---|")
    for row in rows:
        print("| %s | %s | %s |" % row)


if __name__ == "__main__":
    main()
