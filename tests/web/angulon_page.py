"""The page in headless Chromium, and the native headless back end beside it.

What the browser tests and the figures share: a static server for the page
folder on 127.0.0.1, Chromium driven by chromedriver, keys typed as real key
events, the canvas read back, and the native programs' {Shot} pictures of
the same keys.
"""

import base64
import functools
import hashlib
import http.server
import os
import shutil
import struct
import subprocess
import tempfile
import threading
import time
import zlib

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

CHROMEDRIVER = "/usr/bin/chromedriver"
CHROMIUM = "/usr/bin/chromium"
TEST_CLOCK = "1994-02-03 09:05:07.49"
WIDTH, HEIGHT = 640, 350

# The brace items of a key script and the keys selenium types for them.
SELENIUM_KEYS = {
    "enter": Keys.ENTER,
    "esc": Keys.ESCAPE,
    "backspace": Keys.BACKSPACE,
    "left": Keys.ARROW_LEFT,
    "right": Keys.ARROW_RIGHT,
    "up": Keys.ARROW_UP,
    "down": Keys.ARROW_DOWN,
}


class CannotStart(Exception):
    """Chromium or its driver cannot start here."""


# --- The server --------------------------------------------------------------


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json"}

    def log_message(self, *args):
        pass


class _NoStoreHandler(_QuietHandler):
    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


class PageServer:
    """Serves the page folder on 127.0.0.1 at a free port, or `port`; with
    `no_store` the browser's HTTP cache keeps nothing of it (so that only
    the page's own cache can serve it offline)."""

    def __init__(self, folder, port=0, no_store=False):
        handler = functools.partial(_NoStoreHandler if no_store else _QuietHandler,
                                    directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# --- The browser -------------------------------------------------------------


# Touch devices the page is laid out for: CSS pixels wide and high, and
# device pixels per CSS pixel.
PHONE = (390, 844, 3.0)
PHONE_LANDSCAPE = (844, 390, 3.0)
TABLET = (768, 1024, 2.0)


def start_chromium(device=None, downloads=None):
    """Headless Chromium with a fresh profile, emulating a touch `device`
    (width, height, pixel ratio) if given; raises CannotStart."""
    for path in (CHROMEDRIVER, CHROMIUM):
        if not os.path.exists(path):
            raise CannotStart("%s is not installed (scripts/setup --web installs it)" % path)
    profile = tempfile.mkdtemp(prefix="angulon-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + profile, "--window-size=800,600"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    if device:
        width, height, ratio = device
        options.add_experimental_option("mobileEmulation", {
            "deviceMetrics": {"width": width, "height": height, "pixelRatio": ratio, "touch": True},
            "userAgent": "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 "
                         "(KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36"})
    if downloads:
        options.add_experimental_option("prefs", {
            "download.default_directory": downloads, "download.prompt_for_download": False})
    try:
        driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    except WebDriverException as error:
        shutil.rmtree(profile, ignore_errors=True)
        raise CannotStart("Chromium does not start: %s" % str(error).strip().splitlines()[0])
    driver.angulon_profile = profile
    if downloads:
        driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": downloads})
    return driver


def stop_chromium(driver):
    profile = getattr(driver, "angulon_profile", None)
    try:
        driver.quit()
    finally:
        if profile:
            shutil.rmtree(profile, ignore_errors=True)


def script_tokens(script):
    """A key script's keys: characters, and brace items as lower-case names."""
    tokens, i = [], 0
    while i < len(script):
        if script[i] == "{":
            end = script.index("}", i)
            tokens.append(("item", script[i + 1:end].lower()))
            i = end + 1
        else:
            tokens.append(("char", script[i]))
            i += 1
    return tokens


def type_keys(driver, script):
    """Types the keys of a key script (characters and {Enter}-like items) at
    once, with no delay between them."""
    text = "".join(value if kind == "char" else SELENIUM_KEYS[value]
                   for kind, value in script_tokens(script))
    ActionChains(driver).send_keys(text).perform()


def page_state(driver):
    return driver.execute_script(
        "var m = window.Module || {};"
        "return [m.angulonWaiting === true, m.angulonWaits || 0,"
        "        window.angulonStatus === undefined ? null : window.angulonStatus];")


def wait_until(condition, timeout_s, what):
    deadline = time.monotonic() + timeout_s
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %g s waiting for %s" % (timeout_s, what))
        time.sleep(0.005)


def wait_for_key_wait(driver, waits_before, timeout_s=20):
    """Waits until the package waits for a key (without limit) once more than
    `waits_before` times, or has ended. Returns the state."""
    def settled():
        state = page_state(driver)
        return state if (state[0] and state[1] > waits_before) or state[2] is not None else None
    return wait_until(settled, timeout_s, "the page to wait for a key")


def type_each(driver, *scripts):
    """Types each key script in turn, each once the package waits for a key
    again after the one before."""
    for script in scripts:
        waits = page_state(driver)[1]
        type_keys(driver, script)
        wait_for_key_wait(driver, waits)


# The keys from the welcome screen to the first value prompt of case 07.
TO_CASE_07 = ("x", "2", "07")


def open_page(driver, url, timeout_s=20):
    driver.get(url)
    return wait_for_key_wait(driver, 0, timeout_s)


# In the page: once the package waits for a key for the time numbered
# arguments[0] + 1 or later (or has ended), the SHA-256 of the canvas' pixels
# as 8-bit RGB rows; "timeout" after 20 s.
_SETTLED_DIGEST = """
    var after = arguments[0], done = arguments[arguments.length - 1];
    var deadline = performance.now() + 20000;
    function digest() {
      var d = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 350).data;
      var rgb = new Uint8Array(640 * 350 * 3);
      for (var i = 0, j = 0; i < d.length; i += 4) { rgb[j++] = d[i]; rgb[j++] = d[i + 1]; rgb[j++] = d[i + 2]; }
      crypto.subtle.digest('SHA-256', rgb).then(function (h) {
        done(Array.from(new Uint8Array(h)).map(function (b) {
          return (b < 16 ? '0' : '') + b.toString(16); }).join(''));
      });
    }
    (function check() {
      var m = window.Module || {};
      if ((m.angulonWaiting === true && (m.angulonWaits || 0) > after) ||
          window.angulonStatus !== undefined) digest();
      else if (performance.now() > deadline) done('timeout');
      else setTimeout(check, 1);
    })();"""


def settled_digest(driver, waits_before):
    """Waits until the package waits for a key once more than `waits_before`
    times (or has ended), then gives the digest of the canvas' pixels."""
    result = driver.execute_async_script(_SETTLED_DIGEST, waits_before)
    if result == "timeout":
        raise AssertionError("timed out after 20 s waiting for the page to wait for a key")
    return result


def canvas_digest(driver):
    """The digest of the canvas' pixels now (the package waits or has ended)."""
    return settled_digest(driver, -1)


def canvas_rgb(driver):
    data = driver.execute_script("""
        var d = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 350).data;
        var s = '';
        for (var i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
        return btoa(s);""")
    return base64.b64decode(data)


# --- Accessibility -----------------------------------------------------------

# axe-core, from npm at the version tests/web/package-lock.json pins
# (scripts/setup --tests installs it).
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_modules", "axe-core",
                   "axe.min.js")

_AXE_RUN = """
    var done = arguments[arguments.length - 1];
    axe.run(document).then(function (result) {
      done(result.violations.map(function (v) {
        return v.id + " (" + v.help + "): " +
               v.nodes.map(function (n) { return n.target.join(" "); }).join(", ");
      }));
    }, function (error) { done(["axe-core failed: " + error]); });"""


def axe_violations(driver):
    """The rules of axe-core the page breaks as it is now."""
    if not os.path.exists(AXE):
        raise AssertionError("%s is missing: scripts/setup --tests installs it" % AXE)
    if not driver.execute_script("return typeof axe !== 'undefined'"):
        with open(AXE) as f:
            driver.execute_script(f.read())
    return driver.execute_async_script(_AXE_RUN)


# --- Pictures ----------------------------------------------------------------


def read_png_rgb(path):
    """The pixels of an 8-bit RGB or RGBA PNG as RGB rows."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path + " is no PNG"
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "%s: not 8-bit RGB(A)" % path
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        rows.append(_unfilter(line[0], bytearray(line[1:]), previous, channels))
        previous = rows[-1]
    pixels = b"".join(rows)
    if channels == 4:
        pixels = b"".join(pixels[i:i + 3] for i in range(0, len(pixels), 4))
    return width, height, pixels


def _unfilter(kind, line, previous, bpp):
    if kind == 0:
        return line
    for i in range(len(line)):
        left = line[i - bpp] if i >= bpp else 0
        up = previous[i]
        corner = previous[i - bpp] if i >= bpp else 0
        if kind == 1:
            line[i] = (line[i] + left) & 255
        elif kind == 2:
            line[i] = (line[i] + up) & 255
        elif kind == 3:
            line[i] = (line[i] + (left + up) // 2) & 255
        else:
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
    return line


def write_png_rgb(path, pixels, width=WIDTH, height=HEIGHT):
    rows = b"".join(b"\0" + pixels[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def digest(pixels):
    return hashlib.sha256(pixels).hexdigest()


# --- The native programs -----------------------------------------------------


def native_shots(bin_dir, steps, work, clock=TEST_CLOCK, name="native", tail=""):
    """Runs the native package on the headless back end with the steps' keys,
    a {Shot} after each step, then the keys of `tail`. Returns (exit status,
    [RGB pixels per step])."""
    paths = [os.path.join(work, "%s-%04d.png" % (name, i)) for i in range(len(steps))]
    script = "".join(step + "{Shot %s}" % path for step, path in zip(steps, paths)) + tail
    env = dict(os.environ, ANGULON_DISPLAY="headless", ANGULON_CLOCK=clock)
    run = subprocess.run([os.path.join(bin_dir, "angulon")], input=script.encode(), env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
    pictures = []
    for path in paths:
        if not os.path.exists(path):
            raise AssertionError("the native run wrote no %s (status %d): %s" %
                                 (path, run.returncode, run.stderr.decode(errors="replace")))
        pictures.append(read_png_rgb(path)[2])
        os.remove(path)
    return run.returncode, pictures
