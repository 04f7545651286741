#!/usr/bin/python3
"""The page in a real browser: headless Chromium types real key events into
the page and every screen's canvas is compared, byte for byte, with the
native headless back end's {Shot} of the same keys.

Usage: web_test.py PAGE_DIR BIN_DIR [TEST...]   (TEST: e.g. DesktopTests.test_road_every_screen_as_native)
Exit status: 0 passed, 1 failed, 77 skipped (Chromium cannot start here).
ANGULON_WEB_CASES sets the number of random cases (default 280);
ANGULON_WEB_SEED their seed (default: a new one, printed).
"""

import math
import os
import random
import re
import shutil
import sys
import tempfile
import time
import unittest
from urllib.parse import quote

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import angulon_page as page  # noqa: E402
import picture_place  # noqa: E402

from selenium.webdriver.common.actions import interaction  # noqa: E402
from selenium.webdriver.common.actions.action_builder import ActionBuilder  # noqa: E402
from selenium.webdriver.common.actions.pointer_input import PointerInput  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

PAGE_DIR = BIN_DIR = WORK = DOWNLOADS = None
SERVER = DRIVER = None

# The road through the package: welcome screen, main menu, the oblique
# solver's case 07 (sides 10 and 3, the angle of 70 degrees between them),
# its result, back to the main menu, and the end.
ROAD = ["", "x", "2", "07", "10{Enter}", "3{Enter}", "70{Enter}", "N{Enter}", "{Esc}"]


def url(**params):
    params.setdefault("clock", page.TEST_CLOCK)
    return SERVER.url + "?" + "&".join("%s=%s" % (k, quote(v)) for k, v in params.items())


class PageCase(unittest.TestCase):
    driver = None

    def browser(self):
        return self.driver or DRIVER

    def assertShows(self, expected, what, shown_digest=None):
        """The canvas holds exactly the native picture."""
        driver = self.browser()
        if (shown_digest or page.canvas_digest(driver)) == page.digest(expected):
            return
        shown = page.canvas_rgb(driver)
        name = re.sub(r"[^A-Za-z0-9]+", "-", what).strip("-")
        page.write_png_rgb(os.path.join(WORK, name + "-page.png"), shown)
        page.write_png_rgb(os.path.join(WORK, name + "-native.png"), expected)
        differing = sum(1 for i in range(0, len(shown), 3) if shown[i:i + 3] != expected[i:i + 3])
        self.fail("%s: %d of %d pixels differ from the native picture (both kept in %s)" %
                  (what, differing, page.WIDTH * page.HEIGHT, WORK))

    def walk(self, steps, pictures, press, label):
        """Presses each step's keys once the page waits for a key, and compares
        the screen it then waits at. The first step is the page's opening."""
        driver = self.browser()
        for i, (step, expected) in enumerate(zip(steps, pictures)):
            shown = None
            if i > 0:
                waits = page.page_state(driver)[1]
                press(step)
                shown = page.settled_digest(driver, waits)
            self.assertShows(expected, "%s step %d (%s)" % (label, i, step or "opening"), shown)


class DesktopTests(PageCase):
    def test_road_every_screen_as_native(self):
        status, pictures = page.native_shots(BIN_DIR, ROAD, WORK)
        self.assertEqual(status, 0)
        page.open_page(DRIVER, url())
        self.walk(ROAD, pictures, lambda keys: page.type_keys(DRIVER, keys), "road")
        self.assertEqual(page.page_state(DRIVER)[2], 0, "window.angulonStatus after Esc")
        self.assertEqual(DRIVER.find_element(By.ID, "notice-text").text, "ANGULON has ended.")

    def test_random_cases_as_native(self):
        count = int(os.environ.get("ANGULON_WEB_CASES", "280"))
        seed = int(os.environ.get("ANGULON_WEB_SEED", str(random.randrange(1 << 30))))
        print("random cases: %d, seed %d (ANGULON_WEB_SEED)" % (count, seed), flush=True)
        steps = random_case_steps(random.Random(seed), count)
        status, pictures = page.native_shots(BIN_DIR, steps, WORK, name="cases")
        self.assertEqual(status, 0)
        page.open_page(DRIVER, url())
        self.walk(steps, pictures, lambda keys: page.type_keys(DRIVER, keys),
                  "random cases (seed %d)" % seed)
        self.assertEqual(page.page_state(DRIVER)[2], 0)

    def test_keys_typed_at_once_across_hand_overs(self):
        # From the welcome screen to the end in one burst: the launcher hands
        # over to the main menu and that to the oblique solver, which hands
        # back; not one key may be lost on the way.
        status, pictures = page.native_shots(BIN_DIR, ["", "".join(ROAD)], WORK, name="burst")
        self.assertEqual(status, 0)
        page.open_page(DRIVER, url())
        page.type_keys(DRIVER, "".join(ROAD))
        page.wait_until(lambda: page.page_state(DRIVER)[2] is not None, 20, "the end")
        self.assertEqual(page.page_state(DRIVER)[2], 0)
        self.assertShows(pictures[1], "the farewell after the burst")

    def test_a_picture_puts_only_the_rows_it_changed(self):
        page.open_page(DRIVER, url())
        page.type_each(DRIVER, *page.TO_CASE_07)
        DRIVER.execute_script("""
            window.shownBands = [];
            var show = Module.angulonShow;
            Module.angulonShow = function (heap, at, top, bottom, rows) {
              shownBands.push([top, bottom, rows]);
              show(heap, at, top, bottom, rows);
            };""")
        # The echo of a digit at the prompt (row 14 or so) is one text row's
        # band, 14 pixel lines; so is the Backspace that takes it back.
        for keys in ("1", "{Backspace}"):
            waits = page.page_state(DRIVER)[1]
            page.type_keys(DRIVER, keys)
            page.wait_for_key_wait(DRIVER, waits)
            bands = DRIVER.execute_script("var b = shownBands; window.shownBands = []; return b")
            self.assertEqual(len(bands), 1, bands)
            top, bottom, rows = bands[0]
            self.assertEqual((top % 14, bottom - top + 1), (0, 14), bands)
            self.assertEqual(rows, 1 << (top // 14), bands)

    def test_missing_program_files(self):
        folder = os.path.join(WORK, "without-solvers")
        os.makedirs(folder, exist_ok=True)
        for name in ("angulon", "angulon.agn"):
            shutil.copy2(os.path.join(BIN_DIR, name), folder)
        # The report stands on the main menu's screen: "File not found".
        # Every missing= counts, the second as much as the first.
        steps = ["", "x", "1"]
        status, pictures = page.native_shots(folder, steps, WORK, name="missing", tail="y")
        self.assertEqual(status, 1)
        # (In screen-reader mode, which shows the same pictures and announces
        # the report.)
        self.addCleanup(DRIVER.execute_script, "localStorage.clear()")
        page.open_page(DRIVER, url(reader="1") + "&missing=gensolve.agn&missing=hypsolve.agn")
        self.walk(steps, pictures, lambda keys: page.type_keys(DRIVER, keys), "missing")
        lines = DRIVER.execute_script("return window.angulonScreenText()").split("\n")
        self.assertTrue(lines[19].startswith("File not found in module ANGULONM at address "))
        said = DRIVER.execute_script("return window.angulonAnnouncements")
        self.assertIn("File not found in module ANGULONM", said[-1])
        page.type_keys(DRIVER, "y")
        page.wait_until(lambda: page.page_state(DRIVER)[2] is not None, 20, "the end")
        self.assertEqual(page.page_state(DRIVER)[2], 1)
        self.assertEqual(DRIVER.find_element(By.ID, "notice-text").text,
                         "ANGULON has ended after a report.")

    def test_malformed_clock_setting_starts_nothing(self):
        # The whole value counts: a NUL or another control character in it
        # is no part of a date, however the value goes on.
        for value in ("2026-01-01%2000:00:00.00%00junk", "2026-01-01%2000:00:00.00junk",
                      "2026-01-01%2000:00:00.00%00", "2026-01-01%0900:00:00.00",
                      "%012026-01-01%2000:00:00.00", "2026-01-01%2000:00:00.0%FF"):
            with self.subTest(clock=value):
                DRIVER.get("about:blank")
                DRIVER.get(SERVER.url + "?clock=" + value)
                page.wait_for_key_wait(DRIVER, 0)
                self.assertEqual(page.page_state(DRIVER)[2], 2)
                self.assertIsNone(DRIVER.execute_script("return window.angulonFirstPicture"))
                text = DRIVER.find_element(By.ID, "notice-text").text
                self.assertTrue(text.startswith("ANGULON could not start: clock= must be"), text)

    def test_print_screen_download_and_text(self):
        downloads = DOWNLOADS
        DRIVER.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": SERVER.url.rstrip("/"),
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        page.open_page(DRIVER, url())
        waits = page.page_state(DRIVER)[1]
        page.type_keys(DRIVER, "x")
        page.wait_for_key_wait(DRIVER, waits)
        shown = page.canvas_rgb(DRIVER)

        def print_screen(modifiers):
            DRIVER.execute_script("window.angulonLastShot = null")
            for kind in ("keyDown", "keyUp"):
                DRIVER.execute_cdp_cmd("Input.dispatchKeyEvent", {
                    "type": kind, "key": "PrintScreen", "code": "PrintScreen",
                    "windowsVirtualKeyCode": 44, "modifiers": modifiers})
            return page.wait_until(lambda: DRIVER.execute_script("return window.angulonLastShot"),
                                   20, "the shot")

        # PrintScreen: the download, 640x350, the canvas' pixels.
        print_screen(0)
        page.wait_until(lambda: finished(downloads), 20, "the download")
        self.assertEqual(finished(downloads), ["angulon-1994-02-03-090507.png"])
        width, height, pixels = page.read_png_rgb(os.path.join(downloads, finished(downloads)[0]))
        self.assertEqual((width, height), (640, 350))
        self.assertEqual(pixels, shown, "the download is the canvas' picture")
        # Ctrl+PrintScreen is taken the same way. (Its download is not
        # checked: Chromium asks before a page's second download, and no one
        # answers in a headless browser.)
        self.assertEqual(print_screen(2)["name"], "angulon-1994-02-03-090507.png")
        shot = DRIVER.execute_script("return window.angulonLastShot")
        lines = shot["text"].split("\n")
        self.assertEqual(len(lines), 26)  # 25 lines, each ended by a line break
        self.assertEqual(lines[25], "")
        self.assertIn("MAIN  MENU", lines[2])
        self.assertTrue(any("02-03-1994" in line for line in lines), shot["text"])
        self.assertTrue(any("09:05:07" in line for line in lines), shot["text"])
        self.assertIn("SELECT which TRIANGLE to perform CALCULATIONS on (1 or 2):", lines[18])
        clipboard = DRIVER.execute_async_script("""
            var done = arguments[arguments.length - 1];
            navigator.clipboard.readText().then(done, function (e) { done(null); });""")
        if clipboard is None:
            print("print screen: the clipboard cannot be read back in this headless Chromium; "
                  "the text handed to it was checked")
        else:
            self.assertEqual(clipboard, shot["text"])

    def test_help_panel_keeps_the_keys(self):
        status, pictures = page.native_shots(BIN_DIR, ["", "x", "2"], WORK, name="help")
        page.open_page(DRIVER, url())
        self.walk(["", "x"], pictures, lambda keys: page.type_keys(DRIVER, keys), "help")
        button = DRIVER.find_element(By.ID, "help-open")
        self.assertEqual(button.accessible_name, "Help")
        button.click()
        panel = DRIVER.find_element(By.ID, "help")
        self.assertTrue(panel.is_displayed())
        for words in ("Alt+Enter", "PrintScreen", "Ctrl+C", "Ctrl+Pause", "Esc"):
            self.assertIn(words, panel.text)
        # At the main menu Esc would end the package: with the help open it
        # only closes the help, and so do the keys typed meanwhile nothing.
        waits = page.page_state(DRIVER)[1]
        page.type_keys(DRIVER, "2{Esc}")
        page.wait_until(lambda: not panel.is_displayed(), 20, "the help to close")
        self.assertEqual(page.page_state(DRIVER), [True, waits, None])
        self.assertShows(pictures[1], "the main menu after the help")
        self.walk(["", "2"], pictures[1:], lambda keys: page.type_keys(DRIVER, keys),
                  "after the help")

    def test_screen_reader_mode(self):
        self.addCleanup(DRIVER.execute_script, "localStorage.clear()")
        page.open_page(DRIVER, url(reader="1"))
        said = []

        def key(keys):
            waits = page.page_state(DRIVER)[1]
            DRIVER.execute_script("window.angulonAnnouncements = []")
            page.type_keys(DRIVER, keys)
            page.wait_for_key_wait(DRIVER, waits)
            lines = DRIVER.execute_script(
                "return Array.from(document.querySelectorAll('#lines li'), function (l) {"
                "  return l.textContent; })")
            text = DRIVER.execute_script("return angulonScreenText()")
            self.assertEqual(lines, text.split("\n")[:25], "the lines after %s" % keys)
            news = DRIVER.execute_script("return window.angulonAnnouncements")
            said.extend(news)
            return news

        # Case 07 (a = 3, b = 4, the angle of 60 degrees between them), a key
        # at a time; a digit's echo is not announced.
        key("x")
        # A hand-over: the new screen by its title and its prompt alone.
        news = key("2")
        self.assertEqual(len(news), 1, news)
        self.assertTrue(news[0].startswith("ANGULON v2.5 Oblique Triangles"), news)
        self.assertTrue(news[0].endswith("Corresponding to your `KNOWNS'"), news)
        self.assertLess(len(news[0]), 160, news)
        key("0")
        key("7")
        for keys in ("3", "{Enter}", "4", "{Enter}", "6", "0", "{Enter}"):
            news = key(keys)
            if keys != "{Enter}":
                self.assertEqual(news, [], "the echo of %s" % keys)
        spoken = "\n".join(said)
        for words in ("Trigonometry Program", "SELECT which TRIANGLE", "Oblique Triangles",
                      "KNOWNS", "Side a Equals", "Side b Equals", "Angle \u03c4 Equals",
                      "3.605551", "46.10211", "5.196152"):
            self.assertIn(words, spoken)
        # A value refused: "Redo from start", and a message screen by its text.
        key("Y{Enter}")
        key("07")
        self.assertIn("Redo from start", " ".join(key("1,2{Enter}")))
        news = key("abc{Enter}")
        self.assertIn("Your Entry MUST be a NUMBER", " ".join(news))
        self.assertIn("Bell", news)
        # Tab goes round the page's buttons and back, and no key reaches the
        # programs on the way.
        digest = page.canvas_digest(DRIVER)
        visited = []
        for _ in range(10):
            ActionChains(DRIVER).send_keys(Keys.TAB).perform()
            focused, tag, outline = DRIVER.execute_script(
                "var e = document.activeElement;"
                "return [e.id, e.tagName, getComputedStyle(e).outlineStyle];")
            visited.append(focused)
            if tag == "BUTTON":
                self.assertNotEqual(outline, "none", "%s shows its focus" % focused)
            if visited[-1] == "view":
                break
        for button in ("keys-toggle", "full", "reader-toggle", "show-text", "help-open"):
            self.assertIn(button, visited)
        self.assertEqual(visited[-1], "view")
        self.assertEqual(page.canvas_digest(DRIVER), digest)

    def test_screen_reader_switch_survives_a_reload(self):
        self.addCleanup(DRIVER.execute_script, "localStorage.clear()")
        page.open_page(DRIVER, url())
        switch = "return document.body.classList.contains('reader')"
        self.assertFalse(DRIVER.execute_script(switch))
        for on in (True, False):
            DRIVER.find_element(By.ID, "reader-toggle").click()
            page.open_page(DRIVER, url())
            self.assertEqual(DRIVER.execute_script(switch), on)
            self.assertEqual(DRIVER.find_element(By.ID, "reader-toggle")
                             .get_attribute("aria-pressed"), "true" if on else "false")

    def test_no_accessibility_faults(self):
        self.addCleanup(DRIVER.execute_script, "localStorage.clear()")
        page.open_page(DRIVER, url())
        self.assertEqual(page.axe_violations(DRIVER), [], "normal mode")
        for button in ("reader-toggle", "show-text", "help-open"):
            DRIVER.find_element(By.ID, button).click()
            self.assertEqual(page.axe_violations(DRIVER), [], "after %s" % button)
        page.type_keys(DRIVER, "{Esc}x{Esc}")
        page.wait_until(lambda: page.page_state(DRIVER)[2] is not None, 20, "the end")
        self.assertEqual(page.axe_violations(DRIVER), [], "the end notice")

    def test_link_to_this_screen(self):
        page.open_page(DRIVER, url())
        for keys in ROAD[1:7]:
            waits = page.page_state(DRIVER)[1]
            page.type_keys(DRIVER, keys)
            page.wait_for_key_wait(DRIVER, waits)
        shown = page.canvas_digest(DRIVER)
        link = DRIVER.execute_script("return angulonLink()")
        # The Link button puts the same address on the clipboard.
        DRIVER.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": SERVER.url.rstrip("/"),
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        DRIVER.find_element(By.ID, "link").click()
        note = page.wait_until(lambda: DRIVER.find_element(By.ID, "bar-note").text, 20, "the note")
        self.assertEqual(note, "The link to this screen is on the clipboard.")
        clipboard = DRIVER.execute_async_script("""
            var done = arguments[arguments.length - 1];
            navigator.clipboard.readText().then(done, function (e) { done(null); });""")
        if clipboard is not None:
            self.assertEqual(clipboard, link)
        self.assertTrue(link.startswith(SERVER.url + "?clock=1994-02-03%2009%3A05%3A07.49&keys="),
                        link)
        DRIVER.get("about:blank")
        page.open_page(DRIVER, link)
        self.assertEqual(page.canvas_digest(DRIVER), shown, "the link's screen: " + link)
        # The keys ran out: typing goes on from there.
        waits = page.page_state(DRIVER)[1]
        page.type_keys(DRIVER, "N{Enter}")
        page.wait_for_key_wait(DRIVER, waits)
        self.assertIn("MAIN  MENU", DRIVER.execute_script("return angulonScreenText()"))

    def test_hand_written_keys_link(self):
        keys = "x2073{Enter}4{Enter}60{Enter}"
        status, pictures = page.native_shots(BIN_DIR, [keys], WORK, name="link")
        page.open_page(DRIVER, url(keys=keys))
        self.assertShows(pictures[0], "keys=" + keys)

    def test_malformed_keys_start_nothing(self):
        # (The limit of 64 KB is tested natively: the test server takes no
        # address that long.)
        for value, reason in (("x{Enter", "an item is not closed"),
                              ("x{Foo}", "unknown item {Foo}"),
                              ("x%FF", "not valid UTF-8 at byte 2"),
                              ("x%C3", "ends inside a character"),
                              ("x{Wait%20100}", "keys only")):
            with self.subTest(keys=value[:20]):
                DRIVER.get("about:blank")
                DRIVER.get(url() + "&keys=" + value)
                page.wait_for_key_wait(DRIVER, 0)
                self.assertEqual(page.page_state(DRIVER)[2], 2)
                self.assertIsNone(DRIVER.execute_script("return window.angulonFirstPicture"))
                text = DRIVER.find_element(By.ID, "notice-text").text
                self.assertTrue(text.startswith("ANGULON could not start: keys="), text)
                self.assertIn(reason, text)

    def test_no_timer_or_frame_while_waiting(self):
        page.open_page(DRIVER, url())
        # What the page asks of the browser while the package waits at the
        # welcome screen: no timers, no animation frames.
        counts = DRIVER.execute_async_script("""
            var done = arguments[arguments.length - 1];
            var counts = {timeouts: 0, intervals: 0, frames: 0};
            var st = window.setTimeout, si = window.setInterval, raf = window.requestAnimationFrame;
            window.setTimeout = function () { counts.timeouts++; return st.apply(window, arguments); };
            window.setInterval = function () { counts.intervals++; return si.apply(window, arguments); };
            window.requestAnimationFrame = function () { counts.frames++; return raf.apply(window, arguments); };
            st(function () {
              window.setTimeout = st; window.setInterval = si; window.requestAnimationFrame = raf;
              done(counts);
            }, 1500);""")
        self.assertEqual(counts, {"timeouts": 0, "intervals": 0, "frames": 0})
        self.assertTrue(page.page_state(DRIVER)[0])


class TouchTests(PageCase):
    """The phone and tablet layouts, each solving case 07 by tapping."""

    def start(self, device):
        self.driver = page.start_chromium(device=device)
        self.addCleanup(self.stop)
        return self.driver

    def stop(self):
        if self.driver is not None:
            page.stop_chromium(self.driver)
            self.driver = None

    def tap(self, key):
        driver = self.browser()
        button = driver.find_element(By.CSS_SELECTOR, '#strip button[data-key="%s"]' % key)
        actions = ActionBuilder(driver, mouse=PointerInput(interaction.POINTER_TOUCH, "finger"))
        actions.pointer_action.move_to(button).pointer_down().pointer_up()
        actions.perform()

    def tap_keys(self, keys):
        for kind, value in page.script_tokens(keys):
            self.tap({"enter": "Enter", "esc": "Escape", "ctrl+break": "Break"}[value]
                     if kind == "item" else value.upper())

    def test_layouts_and_case_07_by_tapping(self):
        steps = ["", "x", "2", "07", "10{Enter}", "3{Enter}", "70{Enter}", "N{Enter}", "{Esc}"]
        status, pictures = page.native_shots(BIN_DIR, steps, WORK, name="touch")
        self.assertEqual(status, 0)
        for device in (page.PHONE, page.PHONE_LANDSCAPE, page.TABLET):
            with self.subTest(device=device):
                driver = self.start(device)
                page.open_page(driver, url())
                self.check_layout(device)
                # The welcome screen takes any key: the strip's 1.
                self.walk(["", "1"] + steps[2:], pictures, self.tap_keys, "touch %r" % (device,))
                self.assertEqual(page.page_state(driver)[2], 0)
                self.stop()

    def check_layout(self, device):
        driver = self.browser()
        width, height, _ = device
        self.assertEqual(driver.execute_script("return [innerWidth, innerHeight]"),
                         [width, height])
        self.assertTrue(driver.find_element(By.ID, "strip").is_displayed(),
                        "the key strip shows for a coarse pointer")
        view = driver.find_element(By.ID, "view").rect
        if width < height:
            self.assertGreaterEqual(view["width"], 0.95 * width, "the picture's width")
        else:
            self.assertGreaterEqual(view["height"], 0.85 * height, "the picture's height")
        # The largest 4:3 rectangle in the stage's device pixels.
        stage_w, stage_h, ratio, view_w, view_h = driver.execute_script(
            "var s = document.getElementById('stage');"
            "var v = document.getElementById('view').getBoundingClientRect();"
            "return [s.clientWidth, s.clientHeight, window.devicePixelRatio,"
            "        v.width, v.height];")
        pw, ph = picture_place.four_three(round(stage_w * ratio), round(stage_h * ratio))
        self.assertAlmostEqual(view_w, pw / ratio, delta=0.02)
        self.assertAlmostEqual(view_h, ph / ratio, delta=0.02)
        keys = {b.get_attribute("data-key"): b for b in
                driver.find_elements(By.CSS_SELECTOR, "#strip button")}
        page_buttons = driver.find_elements(By.CSS_SELECTOR, "#bar button")
        boxes = []
        for name, button in list(keys.items()) + [(b.text, b) for b in page_buttons]:
            if not button.is_displayed():
                continue
            r = button.rect
            box = (r["x"], r["y"], r["x"] + r["width"], r["y"] + r["height"])
            if name in keys:
                self.assertGreaterEqual(min(r["width"], r["height"]), 44, "key %s: %r" % (name, r))
            self.assertTrue(box[0] >= 0 and box[1] >= 0 and box[2] <= width + 0.5 and
                            box[3] <= height + 0.5, "%s is off the screen: %r" % (name, r))
            self.assertFalse(overlap(box, (view["x"], view["y"], view["x"] + view["width"],
                                           view["y"] + view["height"])),
                             "%s covers the picture" % name)
            for other, other_box in boxes:
                self.assertFalse(overlap(box, other_box), "%s overlaps %s" % (name, other))
            boxes.append((name, box))
        rect = {k: keys[k].rect for k in "7894561230"}
        self.assertEqual({rect[k]["y"] for k in "789"}, {rect["7"]["y"]}, "7 8 9 in a row")
        self.assertEqual({rect[k]["x"] for k in "741"}, {rect["7"]["x"]}, "7 4 1 in a column")
        self.assertLess(rect["7"]["y"], rect["4"]["y"])
        self.assertLess(rect["1"]["y"], rect["0"]["y"])
        self.assertEqual((keys["Break"].text, keys["Save"].text), ("Break", "Save"))
        for key, name in (("Backspace", "Backspace"), ("ArrowLeft", "Left"), ("ArrowUp", "Up"),
                          ("ArrowDown", "Down"), ("ArrowRight", "Right")):
            self.assertEqual(keys[key].accessible_name, name)
        # No accessibility faults in the layout, in either mode.
        self.assertEqual(page.axe_violations(driver), [], "the touch layout")
        for _ in range(2):
            driver.find_element(By.ID, "reader-toggle").click()
            self.assertEqual(page.axe_violations(driver), [], "the touch layout, switched")

    def test_break_and_save_keys(self):
        steps = ["", "x", "2", "07", "10{Ctrl+Break}"]
        status, pictures = page.native_shots(BIN_DIR, steps, WORK, name="break", tail="y")
        self.assertEqual(status, 130)
        driver = self.start(page.PHONE)
        page.open_page(driver, url())
        self.walk(["", "1"] + steps[2:], pictures, self.tap_keys, "break")
        driver.execute_script("window.angulonLastShot = null")
        self.tap("Save")
        shot = page.wait_until(lambda: driver.execute_script("return window.angulonLastShot"),
                               20, "the shot")
        self.assertEqual(shot["name"], "angulon-1994-02-03-090507.png")
        self.assertEqual(shot["text"], driver.execute_script("return angulonScreenText()"))
        self.assertIn("*Break*", shot["text"])
        self.tap("Y")
        page.wait_until(lambda: page.page_state(driver)[2] is not None, 20, "the end")
        self.assertEqual(page.page_state(driver)[2], 130)


class OfflineTests(PageCase):
    """The installed page: its manifest and icons, and its service worker."""

    def script(self, code):
        return self.driver.execute_async_script(
            "var done = arguments[arguments.length - 1];"
            "Promise.resolve().then(function () { return " + code + "; })"
            ".then(done, function (e) { done('failed: ' + e); });")

    def test_manifest_and_offline(self):
        folder = os.path.join(WORK, "offline")
        shutil.copytree(PAGE_DIR, folder)
        server = page.PageServer(folder, no_store=True)
        self.addCleanup(lambda: server.close())
        self.driver = page.start_chromium()
        self.addCleanup(lambda: page.stop_chromium(self.driver))
        address = server.url + "?clock=" + quote(page.TEST_CLOCK)
        status, pictures = page.native_shots(BIN_DIR, [""], WORK, name="offline")
        page.open_page(self.driver, address)

        manifest = self.script(
            "fetch('manifest.webmanifest').then(function (r) { return r.json(); })")
        self.assertEqual({k: manifest.get(k) for k in ("name", "short_name", "start_url", "display",
                                                       "theme_color", "background_color")},
                         {"name": "ANGULON", "short_name": "ANGULON", "start_url": "./",
                          "display": "standalone", "theme_color": "#000000",
                          "background_color": "#000000"})
        sizes = {(icon["sizes"], icon.get("purpose", "any")) for icon in manifest["icons"]}
        self.assertTrue({("192x192", "any"), ("512x512", "any"), ("512x512", "maskable")} <= sizes)
        favicon = self.driver.execute_script("return document.querySelector('link[rel=icon]').href")
        for src, size in [(i["src"], i["sizes"]) for i in manifest["icons"]] + [(favicon, "32x32")]:
            shown = self.script("fetch('%s').then(function (r) { return r.blob(); })"
                                ".then(createImageBitmap).then(function (b) {"
                                "  return b.width + 'x' + b.height; })" % src)
            self.assertEqual(shown, size, src)

        # After one load the worker controls the page, in a cache named
        # after the build.
        page.wait_until(lambda: self.driver.execute_script(
            "return !!navigator.serviceWorker.controller"), 20, "the service worker")
        with open(os.path.join(folder, "sw.js")) as f:
            build = re.search(r'CACHE = "(angulon-[0-9a-f]{16})"', f.read()).group(1)
        self.assertEqual(self.script("caches.keys()"), [build])

        # No network: the page still opens on the welcome screen.
        port = int(server.url.rsplit(":", 1)[1].strip("/"))
        server.close()
        self.driver.get("about:blank")
        page.open_page(self.driver, address)
        self.assertShows(pictures[0], "the welcome screen offline")

        # A new build: its worker takes its own cache, and the old one goes.
        with open(os.path.join(folder, "sw.js")) as f:
            worker = f.read()
        with open(os.path.join(folder, "sw.js"), "w") as f:
            f.write(worker.replace(build, "angulon-0123456789abcdef"))
        server = page.PageServer(folder, port, no_store=True)
        page.open_page(self.driver, address)
        page.wait_until(lambda: self.script("caches.keys()") == ["angulon-0123456789abcdef"], 20,
                        "the new build's cache alone")
        page.open_page(self.driver, address)
        self.assertShows(pictures[0], "the welcome screen of the new build")


def overlap(a, b):
    return a[0] < b[2] - 0.5 and b[0] < a[2] - 0.5 and a[1] < b[3] - 0.5 and b[1] < a[3] - 0.5


def finished(folder):
    return [n for n in os.listdir(folder) if not n.endswith((".crdownload", ".tmp"))]


def random_case_steps(rng, count):
    """Keys for `count` cases, every one of the 28 in turn in a shuffled order,
    each with a random triangle typed to four significant digits; between
    solvers through the main menu. Steps: one answer each."""
    right = [("right", n) for n in range(1, 10)]
    oblique = [("oblique", n) for n in range(1, 20)]
    order = []
    while len(order) < count:
        lap = right + oblique
        rng.shuffle(lap)
        order += lap
    order = order[:count]
    steps = ["", "x"]
    solver = None
    for i, (kind, number) in enumerate(order):
        if solver != kind:
            steps.append("1" if kind == "right" else "2")
            solver = kind
        steps.append(str(number) if kind == "right" else "%02d" % number)
        for value in case_values(rng, kind, number):
            steps.append(value + "{Enter}")
        following = order[i + 1][0] if i + 1 < len(order) else None
        if following == kind:
            steps.append("Y{Enter}")
        else:
            steps.append("N{Enter}")
            solver = None
    steps.append("{Esc}")
    return steps


# The values each case asks for, in order: (angle?, vertex).
SA, SB, SC, AA, AB, AC = (False, 0), (False, 1), (False, 2), (True, 0), (True, 1), (True, 2)
RIGHT_KNOWNS = {1: [SA, SB], 2: [SA, SC], 3: [SB, SC], 4: [SA, AA], 5: [SA, AB], 6: [SB, AA],
                7: [SB, AB], 8: [SC, AA], 9: [SC, AB]}
OBLIQUE_KNOWNS = {
    1: [SA, SB, SC], 2: [SA, AA, AB], 3: [SA, AA, AC], 4: [SA, AB, AC], 5: [SA, SB, AA],
    6: [SA, SB, AB], 7: [SA, SB, AC], 8: [SA, SC, AA], 9: [SA, SC, AB], 10: [SA, SC, AC],
    11: [SB, AA, AB], 12: [SB, AA, AC], 13: [SB, AB, AC], 14: [SB, SC, AA], 15: [SB, SC, AB],
    16: [SB, SC, AC], 17: [SC, AA, AB], 18: [SC, AA, AC], 19: [SC, AB, AC]}


def case_values(rng, kind, number):
    """A random triangle's known values as typed, four significant digits:
    angles of at least 15 degrees and none within 5 of a right angle in an
    oblique triangle, so that rounding never takes the triangle away."""
    if kind == "right":
        a_deg = rng.uniform(15, 75)
        angles = [a_deg, 90 - a_deg, 90]
        knowns = RIGHT_KNOWNS[number]
    else:
        while True:
            angles = [rng.uniform(15, 150), rng.uniform(15, 150)]
            angles.append(180 - sum(angles))
            if all(x >= 15 and abs(x - 90) > 5 for x in angles):
                break
        knowns = OBLIQUE_KNOWNS[number]
    scale = 10 ** rng.uniform(-1, 3)
    sides = [scale * math.sin(math.radians(x)) for x in angles]
    return ["%.4g" % (angles[v] if is_angle else sides[v]) for is_angle, v in knowns]


def main():
    global PAGE_DIR, BIN_DIR, WORK, SERVER, DRIVER, DOWNLOADS
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    PAGE_DIR, BIN_DIR = (os.path.abspath(a) for a in sys.argv[1:3])
    if not os.path.exists(os.path.join(PAGE_DIR, "angulon.wasm")):
        print("web tests: FAILED: no page in %s; build it with scripts/web --build" % PAGE_DIR)
        return 1
    WORK = tempfile.mkdtemp(prefix="angulon-web-test-")
    DOWNLOADS = os.path.join(WORK, "downloads")
    os.makedirs(DOWNLOADS)
    SERVER = page.PageServer(PAGE_DIR)
    try:
        DRIVER = page.start_chromium(downloads=DOWNLOADS)
    except page.CannotStart as reason:
        print("web tests: SKIPPED: %s" % reason)
        SERVER.close()
        return 77
    started = time.monotonic()
    try:
        module = sys.modules[__name__]
        loader = unittest.defaultTestLoader
        suite = (loader.loadTestsFromNames(sys.argv[3:], module) if len(sys.argv) > 3
                 else loader.loadTestsFromModule(module))
        result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    finally:
        page.stop_chromium(DRIVER)
        SERVER.close()
    print("web tests: %.1f s" % (time.monotonic() - started))
    if result.wasSuccessful():
        shutil.rmtree(WORK, ignore_errors=True)
        return 0
    print("web tests: the pictures of the failures are kept in %s" % WORK)
    return 1


if __name__ == "__main__":
    sys.exit(main())
