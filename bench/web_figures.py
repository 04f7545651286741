#!/usr/bin/python3
"""Figures of the page, served from 127.0.0.1 to headless Chromium.

Usage: bench/web_figures.py [PAGE_DIR]   (default build/web/page; scripts/web --build makes it)

  - navigation to the welcome screen's first picture (the module's first
    put of the screen on the canvas), median of 15 fresh loads;
  - the size of the module and its script, as served and compressed (gzip -9);
  - the CPU of the browser's processes over 10 s while the package waits at
    the main menu, against the same browser showing an empty page;
  - a key press to its echo on the canvas: from the keydown event to the
    module's putting the new screen on the canvas, median of 60 presses
    at a value prompt.
"""

import gzip
import os
import statistics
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


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    folder = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                             os.path.join(root, "build", "web", "page"))
    server = page.PageServer(folder)
    driver = page.start_chromium()
    rows = []
    try:
        address = server.url + "?clock=" + page.TEST_CLOCK.replace(" ", "%20")
        firsts = []
        for _ in range(15):
            driver.get("about:blank")
            page.open_page(driver, address)
            firsts.append(driver.execute_script("return window.angulonFirstPicture"))
        rows.append(("Navigation to the welcome screen's first picture, median of 15",
                     "%.0f ms (fastest %.0f, slowest %.0f)" %
                     (statistics.median(firsts), min(firsts), max(firsts)), "<= 300 ms"))

        served = compressed = 0
        for name in ("angulon.js", "angulon.wasm"):
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            served += len(data)
            compressed += len(gzip.compress(data, 9))
        rows.append(("Module and script (angulon.wasm + angulon.js)", "%.0f KB" % (served / 1024),
                     "<= 1.5 MB"))
        rows.append(("The same, gzip -9", "%.0f KB" % (compressed / 1024), "<= 600 KB"))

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

        # Key to echo: at the first value prompt of case 07, a digit and a
        # Backspace in turn, each timed in the page from its keydown event to
        # the module's next picture.
        for keys in ("2", "07"):
            waits = page.page_state(driver)[1]
            page.type_keys(driver, keys)
            page.wait_for_key_wait(driver, waits)
        # The module takes the key in its own keydown handler, which runs
        # before a handler added now, and puts the echo on the canvas before
        # that one runs; so the later handler measures from the event's time
        # stamp (when the browser took the key) to the echo's put.
        driver.execute_script("""
            window.angulonEchoes = [];
            var show = Module.angulonShow, shown = null;
            Module.angulonShow = function (rgba) { show(rgba); shown = performance.now(); };
            window.addEventListener('keydown', function (e) {
              if (shown !== null && shown >= e.timeStamp) angulonEchoes.push(shown - e.timeStamp);
              shown = null;
            }, true);""")
        for i in range(60):
            waits = page.page_state(driver)[1]
            page.type_keys(driver, "1" if i % 2 == 0 else "{Backspace}")
            page.wait_for_key_wait(driver, waits)
        echoes = driver.execute_script("return window.angulonEchoes")
        rows.append(("Key press to its echo on the canvas, median of %d" % len(echoes),
                     "%.2f ms (slowest %.2f)" % (statistics.median(echoes), max(echoes)),
                     "<= 5 ms"))
    finally:
        page.stop_chromium(driver)
        server.close()
    print("| Figure | Measured | Target or baseline |")
    print("|---|---|---|")
    for row in rows:
        print("| %s | %s | %s |" % row)


if __name__ == "__main__":
    main()
