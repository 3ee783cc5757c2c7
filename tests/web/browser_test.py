#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The browser edition in a real, headless Chromium, played as a user plays it.

    tests/web/browser_test.py --site build-web/site --build build [--report FILE]

It serves the site on 127.0.0.1, opens it with ?seed=N and plays a single
game of two random computer characters from "Click to play" to the end of
the program. The same clicks go to the headless runner with --seed N: the
menu and result screens must equal the runner's shots pixel for pixel, and
the roster bytes afterwards must equal the runner's. A roster imported
during that match waits for the main menu (the match saves on the roster it
read) and is then taken as it was; one imported at the menu is taken at
once. Then the page is
reloaded (the records stay), exported (the same bytes), a damaged roster is
offered for import (refused, nothing changes) and a sound one imported (kept
over a reload, and over a restart of the browser at the end); while the game
runs, a 300 MB file, random bytes behind a right header and a roster with
negative wins are refused with the reason, and a sound roster is taken. A
player roster is imported and a human's match played with a finger (taps, a
long press for the right button, three moves by drags, the page's Back),
again against the runner's frames. A second tab offers to play there and
takes over; the first ends with its records saved. The service worker starts
the game offline. On an emulated phone, by touch alone, a tournament is
played to its end and a character named with the phone's keyboard, against
the runner's frames and rosters; in portrait the picture spans the width and
a long message shows whole (screenshots of both beside the report). A browser without audio keeps
the title's timing and takes a character's name typed on the keyboard (the
roster equal to the runner's), and a site that lacks a data file ends with the
program's message. Along the way it hears the menu tune and the welcome
voice through the page's level meters, takes an F12 screenshot, goes full
screen and back, and measures the budgets: the bytes the site transfers
compressed on a first visit and on a second, the time from the click to the
first picture on a CPU throttled four times, and the CPU the renderer uses
while the menu waits and while a computer match plays.

Every wait is bounded; a failure names what it was waiting for and leaves
a screenshot in its work folder.
"""
import argparse
import base64
import functools
import http.server
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

SEED = 7
# The runner's script; the browser makes the same clicks (see play()).
SCRIPT = """\
click 100 100
wait 20
shot menu
click 150 106
wait 10
click 306 30
wait 5
click 306 63
wait 5
click 160 100 right
wait 10
click 160 186
sync
wait 10
shot result
click 160 100
wait 3
click 160 100
wait 20
shot back
key esc
"""
# A human's match, played with a finger: a player roster of one human
# character ("Tester") is imported first; three moves by drags (with seed 7
# the human's pieces start in the top-right and bottom-left corners), then
# Escape (nothing recorded). The long waits let the computer's replies end before a shot.
HUMAN_SCRIPT = """\
click 100 100
wait 20
shot menu
click 150 106
wait 10
click 58 30
wait 5
click 160 15
wait 5
click 306 63
wait 5
click 160 100 right
wait 10
click 160 186
wait 10
drag 79 179 99 180
wait 300
shot move1
drag 239 20 219 20
wait 300
shot move2
drag 79 179 79 139
wait 300
shot board
key esc
wait 20
shot back
key esc
"""
# A human character created by typing its name (with a correction), from the
# menu back to the menu.
CREATE_CHARACTER = """\
click 160 146
wait 10
click 160 66
wait 10
type Tesx
key backspace
type ter 2
key enter
wait 40
shot created
key esc
wait 10
shot back
key esc
"""
TITLE = "click 100 100\nwait 20\nshot menu\n"
# In the browser without audio.
TYPING_SCRIPT = TITLE + CREATE_CHARACTER
# On a phone, by touch alone: a tournament of eight computer seats to its
# final screen (left with Back), then a character created with the phone's
# keyboard (its Enter and Back the page's buttons).
PHONE_SCRIPT = (TITLE + "click 150 116\nwait 10\nclick 160 100 right\nwait 10\n" +
                "sync\nclick 160 186\nwait 2\n" * 120 + "shot bracket\nkey esc\nwait 20\nshot after\n" +
                CREATE_CHARACTER)
HUMAN_DRAGS = [(79, 179, 99, 180), (239, 20, 219, 20), (79, 179, 79, 139)]  # copy, copy, jump
# The same moves by a finger, the first one coarse: it goes down in the empty
# cell above the piece (within half a cell of it) and lets go below the board
# under the target cell; the page takes the piece and the cell it most likely
# means (the pointer then rests on that cell's centre, where the runner lets go).
FINGER_DRAGS = [(79, 166, 99, 195)] + HUMAN_DRAGS[1:]
PLAYERS = struct.pack("<h", 1) + b"Tester" + bytes(46 - 6)
ROSTERS = ["vembrost.dat", "vembyros.dat"]


class Failure(Exception):
    pass


def read_png_rgb(path):
    """The RGB bytes of the runner's PNG (8-bit RGB, filter 0 on every row)."""
    data = open(path, "rb").read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    row = 1 + 3 * width
    return b"".join(raw[y * row + 1:(y + 1) * row] for y in range(height))


def read_png_any(data):
    """Width, height and RGB bytes of an 8-bit RGB or RGBA PNG with any row filters."""
    pos, idat = 8, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    bpp = {2: 3, 6: 4}[colour]
    raw, stride = zlib.decompress(idat), width * bpp
    out, prev = bytearray(), bytearray(stride)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += b"".join(bytes(line[x * bpp:x * bpp + 3]) for x in range(width))
        prev = line
    return width, height, bytes(out)


def page_rgb(page, palette):
    """Page 0 through the 6-bit palette, spread as the runner spreads it."""
    lut = [((palette[3 * i + k] & 63) << 2 | (palette[3 * i + k] & 63) >> 4) for i in range(256) for k in range(3)]
    rgb = [bytes(lut[3 * i:3 * i + 3]) for i in range(256)]
    return b"".join(rgb[p] for p in page)


def run_runner(build, data, workdir, script=SCRIPT, shot_names=("menu", "result", "back"), players=None):
    play = os.path.join(workdir, "runner-" + "-".join(shot_names))
    os.makedirs(play)
    for name in os.listdir(data):
        if name.endswith((".pic", ".dat", ".dwd", ".dwm")):
            shutil.copy(os.path.join(data, name), play)
    if players is not None:
        with open(os.path.join(play, "vembyros.dat"), "wb") as f:
            f.write(players)
    with open(os.path.join(play, "script.txt"), "w") as f:
        f.write(script)
    r = subprocess.run([os.path.join(build, "turncoat-headless"), "--script", "script.txt", "--seed", str(SEED),
                        "--shots", "shots"], cwd=play, capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise Failure(f"the headless runner ended with {r.returncode}: {r.stdout}{r.stderr}")
    shots = {n: read_png_rgb(os.path.join(play, "shots", n + ".png")) for n in shot_names}
    rosters = {}
    for n in ROSTERS:
        p = os.path.join(play, n)
        if os.path.exists(p):
            rosters[n] = open(p, "rb").read()
    return shots, rosters


class Site:
    """The site on 127.0.0.1 as a static host serves it: the compressed copy
    beside a file when the browser takes it, counting the bytes it sends."""

    TYPES = {".wasm": "application/wasm", ".webmanifest": "application/manifest+json", ".js": "text/javascript",
             ".json": "application/json", ".html": "text/html; charset=utf-8", ".png": "image/png", ".ogg": "audio/ogg"}

    def __init__(self, root):
        self.sent = 0
        self.requests = []
        site = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                path = self.path.split("?")[0].split("#")[0]
                if path.endswith("/"):
                    path += "index.html"
                local = os.path.join(root, path.lstrip("/"))
                if ".." in path or not os.path.isfile(local):
                    self.send_error(404)
                    return
                site.requests.append(path)
                accept = self.headers.get("Accept-Encoding", "")
                body_file, encoding = local, None
                for enc, ext in (("br", ".br"), ("gzip", ".gz")):
                    if enc in accept and os.path.isfile(local + ext):
                        body_file, encoding = local + ext, enc
                        break
                data = open(body_file, "rb").read()
                self.send_response(200)
                self.send_header("Content-Type", Site.TYPES.get(os.path.splitext(local)[1], "application/octet-stream"))
                if encoding:
                    self.send_header("Content-Encoding", encoding)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-cache")
                self.end_headers()
                self.wfile.write(data)
                site.sent += len(data)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=root))
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def chromium(profile, downloads):
    o = webdriver.ChromeOptions()
    o.binary_location = "/usr/bin/chromium"
    for a in ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--disable-extensions", "--disable-dev-shm-usage", "--mute-audio", "--window-size=1000,800", "--user-data-dir=" + profile]:
        o.add_argument(a)
    if os.getuid() == 0:
        o.add_argument("--no-sandbox")
    o.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
        "profile.default_content_setting_values.automatic_downloads": 1,
    })
    o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    d = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=o)
    d.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    d.set_script_timeout(30)
    return d


class Page:
    def __init__(self, driver, shots_dir):
        self.d = driver
        self.shots_dir = shots_dir

    def js(self, code, *args):
        return self.d.execute_script(code, *args)

    def until(self, what, test, timeout, step=0.05):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            v = test()
            if v:
                return v
            time.sleep(step)
        self.d.save_screenshot(os.path.join(self.shots_dir, "failed.png"))
        raise Failure(f"timed out after {timeout} s waiting for {what}")

    def frame(self):
        b64 = self.js("""
            const l = turncoat.page.last; if (!l) return null;
            const all = new Uint8Array(64768); all.set(l.page); all.set(l.palette, 64000);
            let s = ''; for (let i = 0; i < all.length; i += 8192) s += String.fromCharCode.apply(null, all.subarray(i, i + 8192));
            return btoa(s);""")
        if b64 is None:
            return None
        raw = base64.b64decode(b64)
        return raw[:64000], raw[64000:]

    def frame_rgb(self):
        f = self.frame()
        return page_rgb(*f) if f else None

    def frames(self):
        return self.js("return turncoat.page.frames")

    def stable(self, what, quiet=0.5, timeout=30):
        """Until nothing new has been drawn for `quiet` seconds."""
        last, since = self.frames(), time.monotonic()
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            time.sleep(0.05)
            n = self.frames()
            if n != last:
                last, since = n, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return
        raise Failure(f"{what} never settled")

    def equal_to(self, name, rgb, timeout):
        def same():
            return self.frame_rgb() == rgb
        try:
            self.until(f"the {name} screen to equal the runner's", same, timeout, step=0.2)
        except Failure:
            mine = self.frame_rgb()
            if mine is not None:
                diff = sum(1 for i in range(0, len(rgb), 3) if rgb[i:i + 3] != mine[i:i + 3])
                raise Failure(f"the {name} screen differs from the runner's in {diff} pixels")
            raise

    # ---- input, as real input events at canvas positions -----------------------------------
    def point(self, x, y):
        """Where screen pixel (x, y) is on the page, in CSS pixels."""
        r = self.js("""const c = turncoat.page.canvas, b = c.getBoundingClientRect();
                       return [b.left, b.top, c.width / b.width, c.height / b.height, c.width, c.height];""")
        left, top, sx, sy, cw, ch = r
        # Where the page drew the picture last (device pixels).
        vx, vy, w, h = self.js("return turncoat.page.last ? turncoat.page.last.rect : null") or (0, 0, cw, ch)
        px = vx + (x + 0.5) * w / 320
        py = vy + (y + 0.5) * h / 200
        return left + px / sx, top + py / sy

    def mouse(self, kind, x, y, button="left"):
        px, py = self.point(x, y)
        ev = {"type": kind, "x": px, "y": py}
        if kind != "mouseMoved":
            ev.update(button=button, clickCount=1)
        self.d.execute_cdp_cmd("Input.dispatchMouseEvent", ev)

    def click(self, x, y, button="left"):
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y, button)
        time.sleep(0.05)
        self.mouse("mouseReleased", x, y, button)
        time.sleep(0.05)

    def touch(self, kind, x=None, y=None):
        points = []
        if x is not None:
            px, py = self.point(x, y)
            points = [{"x": px, "y": py, "id": 1}]
        self.d.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def tap(self, x, y, hold=0.05):
        self.touch("touchStart", x, y)
        time.sleep(hold)
        self.touch("touchEnd")
        time.sleep(0.05)

    def drag(self, x1, y1, x2, y2):
        self.touch("touchStart", x1, y1)
        time.sleep(0.1)
        self.touch("touchMove", x2, y2)
        time.sleep(0.1)
        self.touch("touchEnd")
        time.sleep(0.1)

    def type_text(self, text):
        for ch in text:
            if ch == "\b":
                self.key("Backspace", "Backspace", 8)
            elif ch == " ":
                self.key(" ", "Space", 32)
            else:
                self.key(ch, "Key" + ch.upper() if ch.isalpha() else "Digit" + ch, ord(ch.upper()))
            time.sleep(0.03)

    def key(self, key, code, keycode, modifiers=0):
        for t in ("keyDown", "keyUp"):
            self.d.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": t, "key": key, "code": code,
                                                               "windowsVirtualKeyCode": keycode,
                                                               "modifiers": modifiers})

    def level(self, which):
        return self.js("return turncoat.audio.level(arguments[0])", which)

    def fs_rosters(self):
        got = self.js("""const out = {};
            for (const n of arguments[0]) { try { const b = turncoat.Module.FS.readFile('/play/' + n);
              let s = ''; for (let i = 0; i < b.length; i += 8192) s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));
              out[n] = btoa(s); } catch (e) {} }
            return out;""", ROSTERS)
        return {n: base64.b64decode(v) for n, v in got.items()}

    def stored_rosters(self):
        """The rosters as the browser's storage holds them now."""
        got = self.d.execute_async_script("""const done = arguments[arguments.length - 1];
            const req = indexedDB.open('turncoat', 1);
            req.onsuccess = () => {
              const tx = req.result.transaction('records', 'readonly'), os = tx.objectStore('records'), out = {};
              for (const n of arguments[0]) { const r = os.get(n); r.onsuccess = () => { if (r.result) {
                const b = new Uint8Array(r.result); let s = '';
                for (let i = 0; i < b.length; i += 8192) s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));
                out[n] = btoa(s); } }; }
              tx.oncomplete = () => { req.result.close(); done(out); };
            };
            req.onerror = () => done(null);""", ROSTERS)
        return None if got is None else {n: base64.b64decode(v) for n, v in got.items()}

    def open(self, url):
        self.d.get(url)
        self.until("the page to load its program and data", lambda: self.js("return window.turncoatReady === true"), 60)

    def status(self):
        return self.d.find_element(By.ID, "status").text

    def offer(self, path, expect, what):
        """Offers a file for import and waits for the status line to say `expect`."""
        self.js("document.getElementById('status').textContent = ''")
        self.d.find_element(By.ID, "import-file").send_keys(path)
        return self.until(what, lambda: expect in self.status() and self.status(), 10)

    def tap_element(self, element_id, hold=0.05):
        """A finger on a button of the page."""
        r = self.js("const b = document.getElementById(arguments[0]).getBoundingClientRect();"
                    "return [b.left + b.width / 2, b.top + b.height / 2, b.width];", element_id)
        if r[2] == 0:
            raise Failure(f"the page shows no {element_id} button to tap")
        self.d.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": r[0], "y": r[1], "id": 2}]})
        time.sleep(hold)
        self.d.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        time.sleep(0.05)

    def worker_ready(self):
        """Until the service worker keeps the site."""
        self.until("the service worker", lambda: self.d.execute_async_script(
            """const done = arguments[arguments.length - 1];
               if (!navigator.serviceWorker) { done(false); return; }
               navigator.serviceWorker.getRegistration().then((r) => done(!!(r && r.active && r.active.state === 'activated')));"""), 30, step=0.3)


def renderer_cpu(driver, seconds):
    """CPU of the browser's renderer processes over `seconds`, in % of one core."""
    root = driver.service.process.pid

    def tree():
        kids = {}
        for p in os.listdir("/proc"):
            if p.isdigit():
                try:
                    stat = open(f"/proc/{p}/stat").read()
                    ppid = int(stat[stat.rindex(")") + 2:].split()[1])
                    kids.setdefault(ppid, []).append(int(p))
                except (OSError, ValueError):
                    pass
        out, todo = [], [root]
        while todo:
            p = todo.pop()
            out.append(p)
            todo.extend(kids.get(p, []))
        return out

    def ticks():
        total = 0
        for p in tree():
            try:
                if b"--type=renderer" not in open(f"/proc/{p}/cmdline", "rb").read():
                    continue
                f = open(f"/proc/{p}/stat").read()
                parts = f[f.rindex(")") + 2:].split()
                total += int(parts[11]) + int(parts[12])
            except (OSError, ValueError):
                pass
        return total

    t0, c0 = time.monotonic(), ticks()
    time.sleep(seconds)
    t1, c1 = time.monotonic(), ticks()
    return 100.0 * (c1 - c0) / os.sysconf("SC_CLK_TCK") / (t1 - t0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--report")
    args = ap.parse_args()
    site_dir = os.path.abspath(args.site)
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="turncoat-web-")
    report = {}
    started = time.monotonic()
    site = Site(site_dir)
    driver = None
    passed = False
    try:
        shots, runner_rosters = run_runner(build, os.path.join(build, "data"), work)
        downloads = os.path.join(work, "downloads")
        os.makedirs(downloads)
        driver = chromium(os.path.join(work, "profile"), downloads)
        page = Page(driver, work)
        url = f"http://127.0.0.1:{site.port}/?seed={SEED}"

        # ---- a first visit: everything comes over the wire --------------------------------
        page.open(url)
        page.worker_ready()
        report["site_bytes"] = site.sent
        songs = page.js("return Object.keys(turncoat.audio.songs).length")
        if songs != 5:
            raise Failure(f"the page can play {songs} of the five songs")
        if not driver.find_element(By.ID, "play").text == "Click to play":
            raise Failure("the page does not offer \"Click to play\"")
        # The first picture, on a CPU four times slower (a modest phone).
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 4})
        driver.find_element(By.ID, "play").click()
        t_title = time.monotonic()
        page.until("the first picture", lambda: page.frames() >= 1, 10)
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})
        report["first_picture_ms"] = round(page.js("return turncoat.page.firstDrawAt - window.turncoatClickedAt"), 1)

        # The title: its click is taken when the menu picture waits for a
        # button. A finger's tap is a click.
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
        page.tap(100, 100)
        # The title tune, then the menu picture with the menu tune under it.
        page.until("the menu tune", lambda: page.level("music") > 0.005, 30)
        report["music_level"] = round(page.level("music"), 4)
        # The greeting comes after the slide: heard through the voice meter.
        voice = page.until("the welcome voice", lambda: max(page.level("voice"), 0) > 0.01 and page.level("voice"), 30,
                           step=0.02)
        report["voice_level"] = round(voice, 4)
        page.equal_to("menu", shots["menu"], 30)
        report["title_to_menu_seconds"] = round(time.monotonic() - t_title, 1)

        # ---- a single game of two random computer characters -----------------------------
        def roster_file(folder, data=None, size=None):
            path = os.path.join(work, folder, "vembrost.dat")
            os.makedirs(os.path.dirname(path))
            with open(path, "wb") as f:
                if size is not None:
                    f.truncate(size)  # sparse: nothing written
                else:
                    f.write(data)
            return path

        page.tap(150, 106)
        page.stable("the single-game setup")
        page.tap(306, 30)
        page.stable("the first random slot")
        page.tap(306, 63)
        page.stable("the second random slot")
        # A long press is the right click that starts the game.
        page.tap(160, 100, hold=0.8)
        page.stable("the match's title screen")
        page.click(160, 186)
        t_match = time.monotonic()
        # A roster imported while the match holds its characters' records
        # (here the pristine one with its first two characters swapped)
        # waits for the main menu: the match saves on the roster it read.
        pristine = open(os.path.join(build, "data", "vembrost.dat"), "rb").read()
        record = 12564
        swapped = pristine[:2] + pristine[2 + record:2 + 2 * record] + pristine[2:2 + record] + pristine[2 + 2 * record:]
        swapped_file = os.path.join(work, "swapped", "vembrost.dat")
        os.makedirs(os.path.dirname(swapped_file))
        with open(swapped_file, "wb") as f:
            f.write(swapped)
        said = page.offer(swapped_file, "main menu", "the word that an import during a match waits")
        if said != "vembrost.dat will be imported when the game is back at the main menu.":
            raise Failure(f"an import during a match says: {said}")
        if page.fs_rosters().get("vembrost.dat") != pristine:
            raise Failure("an import during a match replaced the roster the match plays on")
        report["renderer_cpu_percent_match"] = round(renderer_cpu(driver, 3), 2)
        page.equal_to("result", shots["result"], 600)
        report["match_seconds"] = round(time.monotonic() - t_match, 1)
        # The match's records are in the browser's storage while its result
        # is still on screen: a tab closed now keeps them.
        if page.stored_rosters() != runner_rosters or page.fs_rosters() != runner_rosters:
            raise Failure("the records of the match are not in the browser's storage when its result shows")
        if "main menu" not in page.status():
            raise Failure(f"while the result shows the waiting import is not mentioned: {page.status()!r}")
        page.click(160, 100)
        time.sleep(0.1)
        page.click(160, 100)
        page.equal_to("menu (back from the match)", shots["back"], 30)
        # Back at the menu the import is taken, as it was chosen: nothing of
        # the match went into it.
        page.until("the waiting import to be taken", lambda: page.status() == "Imported vembrost.dat.", 10)
        if page.fs_rosters().get("vembrost.dat") != swapped:
            raise Failure("the roster imported during the match is not the file at the menu")
        page.until("the imported roster in the browser's storage",
                   lambda: page.stored_rosters().get("vembrost.dat") == swapped, 10)
        # At the menu an import is taken at once: the match's records back.
        page.js("document.getElementById('status').textContent = ''")
        driver.find_element(By.ID, "import-file").send_keys(roster_file("matched", runner_rosters["vembrost.dat"]))
        said = page.until("an import at the menu", lambda: page.status(), 10)
        if said != "Imported vembrost.dat.":
            raise Failure(f"an import at the menu says: {said}")
        mine = page.fs_rosters()
        if mine != runner_rosters:
            raise Failure("the rosters after the match differ from the runner's: " +
                          ", ".join(n for n in ROSTERS if mine.get(n) != runner_rosters.get(n)))

        report["renderer_cpu_percent_menu"] = round(renderer_cpu(driver, 5), 2)

        # Imports while the game runs (here at the menu): refused with a
        # reason for players, the records unchanged; a sound one is taken.
        negative = bytearray(runner_rosters["vembrost.dat"])
        negative[2 + 12564 * 3 + 20:2 + 12564 * 3 + 22] = struct.pack("<h", -923)
        for folder, data, size, reason in [
                ("big", None, 300 * 1024 * 1024, "larger than any roster"),
                ("noise", struct.pack("<h", 18) + os.urandom(len(runner_rosters["vembrost.dat"]) - 2), None,
                 "This is not a Turncoat roster: the name of character 1 is not text."),
                ("wins", bytes(negative), None, "-923 as its wins")]:
            said = page.offer(roster_file(folder, data, size), "not imported", f"the refusal of the {folder} file")
            if reason not in said:
                raise Failure(f"the {folder} file was refused with: {said}")
        if page.fs_rosters() != runner_rosters:
            raise Failure("a refused import changed the records")
        same = roster_file("same", runner_rosters["vembrost.dat"])
        page.offer(same, "Imported vembrost.dat", "an import while the game runs")
        if page.fs_rosters() != runner_rosters or page.stored_rosters() != runner_rosters:
            raise Failure("an import while the game runs did not keep the file")
        page.equal_to("menu (after the imports)", shots["back"], 10)

        # F12: a PNG of the screen as it is.
        page.key("F12", "F12", 123)
        shot = page.until("the F12 screenshot", lambda: [n for n in os.listdir(downloads)
                                                         if n.startswith("turncoat-") and n.endswith(".png")], 10)
        time.sleep(0.3)
        w, h, rgb = read_png_any(open(os.path.join(downloads, shot[0]), "rb").read())
        if (w, h) != (320, 200) or rgb != shots["back"]:
            raise Failure(f"the F12 screenshot ({w} x {h}) is not the screen")
        # Alt+Enter: full screen and back; the picture is drawn again at the new size.
        page.key("Enter", "Enter", 13, modifiers=1)
        page.until("full screen", lambda: page.js("return document.fullscreenElement && document.fullscreenElement.id") == "game", 5)
        page.key("Enter", "Enter", 13, modifiers=1)
        page.until("the end of full screen", lambda: page.js("return document.fullscreenElement === null"), 5)
        page.equal_to("menu (after full screen)", shots["back"], 10)

        page.key("Escape", "Escape", 27)
        page.until("the end of the program", lambda: page.js("return window.turncoatEnded === 0"), 10)
        if not driver.find_element(By.ID, "again").is_displayed():
            raise Failure("\"Play again\" is not shown at the end")

        # ---- the records live on; a second visit comes from the service worker ------------
        before = site.sent
        page.open(url)
        report["second_visit_bytes"] = site.sent - before
        if page.fs_rosters() != runner_rosters:
            raise Failure("after a reload the records of the match are gone")
        driver.find_element(By.ID, "export").click()
        want = sorted(runner_rosters)

        def exported():
            names = sorted(n for n in os.listdir(downloads) if n.endswith(".dat"))
            return names == want and names

        page.until("the exported records", exported, 10)
        for n in want:
            if open(os.path.join(downloads, n), "rb").read() != runner_rosters[n]:
                raise Failure(f"the exported {n} is not the roster")

        # A damaged roster: one byte short. Refused with a message, nothing changed.
        damaged = os.path.join(work, "vembrost.dat")
        with open(damaged, "wb") as f:
            f.write(runner_rosters["vembrost.dat"][:-1])
        driver.find_element(By.ID, "import-file").send_keys(damaged)
        page.until("the refusal of the damaged roster",
                   lambda: "not imported" in driver.find_element(By.ID, "status").text, 10)
        if page.fs_rosters() != runner_rosters:
            raise Failure("a refused import changed the records")

        # A sound one (the pristine roster) is taken, and kept over a reload.
        pristine = open(os.path.join(build, "data", "vembrost.dat"), "rb").read()
        driver.find_element(By.ID, "import-file").send_keys(os.path.join(build, "data", "vembrost.dat"))
        page.until("the import of the pristine roster",
                   lambda: "Imported" in driver.find_element(By.ID, "status").text, 10)
        page.open(url)
        if page.fs_rosters().get("vembrost.dat") != pristine:
            raise Failure("an imported roster did not last over a reload")

        # ---- a human's match, by touch -----------------------------------------------------
        hshots, hrosters = run_runner(build, os.path.join(build, "data"), work, HUMAN_SCRIPT,
                                      ("menu", "move1", "move2", "board", "back"), PLAYERS)
        players = os.path.join(work, "players", "vembyros.dat")
        os.makedirs(os.path.dirname(players))
        with open(players, "wb") as f:
            f.write(PLAYERS)
        driver.find_element(By.ID, "import-file").send_keys(players)
        page.until("the import of a player roster",
                   lambda: "Imported vembyros.dat" in driver.find_element(By.ID, "status").text, 10)
        if page.fs_rosters() != {"vembrost.dat": pristine, "vembyros.dat": PLAYERS}:
            raise Failure("the imported player roster is not the file")
        driver.find_element(By.ID, "play").click()
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
        page.tap(100, 100)
        page.equal_to("menu (human's game)", hshots["menu"], 40)
        for x, y, how in [(150, 106, "tap"), (58, 30, "tap"), (160, 15, "tap"), (306, 63, "tap"),
                          (160, 100, "long"), (160, 186, "tap")]:
            page.tap(x, y, hold=0.8 if how == "long" else 0.05)
            page.stable(f"the screen after a touch at {x}, {y}")
        for drag, shot in zip(FINGER_DRAGS, ("move1", "move2", "board")):
            page.drag(*drag)
            page.equal_to(f"board after the drag {drag} and the computer's reply", hshots[shot], 30)
        # The on-screen Back is the Escape of a touch device.
        page.tap_element("back")
        page.equal_to("menu after leaving the match", hshots["back"], 20)
        if page.fs_rosters() != hrosters:
            raise Failure("a match left with Escape changed the records")

        # ---- a second tab: it offers to play there, and the first ends with its records ---------
        first = driver.current_window_handle
        driver.switch_to.new_window("tab")
        driver.get(url)
        page.until("the second tab's word that Turncoat is open elsewhere",
                   lambda: page.js("return window.turncoatElsewhere === true"), 20)
        said = driver.find_element(By.ID, "elsewhere-text").text
        if said != "Turncoat is open in another tab.":
            raise Failure(f"the second tab says: {said}")
        driver.find_element(By.ID, "here").click()
        page.until("the second tab to take over", lambda: page.js("return window.turncoatReady === true"), 30)
        if page.fs_rosters() != hrosters:
            raise Failure("the tab that took over does not have the first tab's records")
        second = driver.current_window_handle
        driver.switch_to.window(first)
        page.until("the first tab's game to end", lambda: page.js("return window.turncoatEnded === 0"), 10)
        said = driver.find_element(By.ID, "elsewhere-text").text
        if said != "Turncoat is now playing in another tab.":
            raise Failure(f"the first tab says: {said}")
        if page.stored_rosters() != hrosters:
            raise Failure("the records are not those of the first tab's game")
        driver.switch_to.window(second)
        driver.close()
        driver.switch_to.window(first)

        # ---- offline: the service worker starts the game without the site --------------------
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {"offline": True, "latency": 0,
                                                                    "downloadThroughput": -1, "uploadThroughput": -1})
        page.open(url)
        driver.find_element(By.ID, "play").click()
        page.until("the first picture offline", lambda: page.frames() >= 1, 10)
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {"offline": False, "latency": 0,
                                                                    "downloadThroughput": -1, "uploadThroughput": -1})

        # ---- a browser without audio or storage: silent, with the same timing -------------
        driver.quit()
        driver = chromium(os.path.join(work, "profile-silent"), downloads)
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                               {"source": "delete window.AudioContext; delete window.webkitAudioContext;"
                                          "Object.defineProperty(window, 'indexedDB', {value: undefined});"})
        page = Page(driver, work)
        page.open(url)
        # Without storage the page says once what to do about it.
        said = page.status()
        if "cannot keep the records" not in said or "Export records" not in said:
            raise Failure(f"without storage the page says: {said!r}")
        if page.js("return turncoat.audio.ctx") is not None:
            raise Failure("the page found audio where there was none")
        driver.find_element(By.ID, "play").click()
        t_silent = time.monotonic()
        page.until("the first picture without audio", lambda: page.frames() >= 1, 10)
        page.click(100, 100)
        page.equal_to("menu (without audio)", shots["menu"], 40)
        # The title tune, the greeting and the five-second pause, as with sound.
        report["title_to_menu_silent_seconds"] = round(time.monotonic() - t_silent, 1)
        if abs(report["title_to_menu_silent_seconds"] - report["title_to_menu_seconds"]) > 2:
            raise Failure("without audio the title sequence did not keep its time")
        # A name typed on the keyboard, a slip mended with Backspace.
        tshots, trosters = run_runner(build, os.path.join(build, "data"), work, TYPING_SCRIPT,
                                      ("menu", "created", "back"))
        page.click(160, 146)
        page.stable("the player roster editor")
        page.click(160, 66)
        page.stable("the name entry")
        page.type_text("Tesx\bter 2")
        page.key("Enter", "Enter", 13)
        page.equal_to("editor after the new character", tshots["created"], 10)
        page.key("Escape", "Escape", 27)
        page.equal_to("menu after the editor", tshots["back"], 10)
        if page.fs_rosters() != trosters:
            raise Failure("the typed character's roster differs from the runner's")

        # ---- a phone, by touch alone ---------------------------------------------------------
        driver.quit()
        driver = chromium(os.path.join(work, "profile-phone"), downloads)
        page = Page(driver, work)
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 844, "height": 390, "deviceScaleFactor": 3, "mobile": True,
            "screenOrientation": {"type": "landscapePrimary", "angle": 90}})
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        pshots, prosters = run_runner(build, os.path.join(build, "data"), work, PHONE_SCRIPT,
                                      ("menu", "bracket", "after", "created", "back"))
        # On a slow line the page counts the bytes it has loaded of the site's.
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {"offline": False, "latency": 20,
                                                                    "downloadThroughput": 1_000_000, "uploadThroughput": -1})
        driver.get(url)
        said = page.until("the loading progress", lambda: (lambda t: " of " in t and " MB" in t and t)(
            driver.find_element(By.ID, "play").text), 20, step=0.02)
        if not re.fullmatch(r"Loading… \d+\.\d of \d+\.\d MB", said):
            raise Failure(f"while loading the page says: {said}")
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {"offline": False, "latency": 0,
                                                                    "downloadThroughput": -1, "uploadThroughput": -1})
        page.until("the page to load its program and data", lambda: page.js("return window.turncoatReady === true"), 60)
        page.tap_element("play")
        page.until("the first picture on the phone", lambda: page.frames() >= 1, 10)
        page.tap(100, 100)
        page.equal_to("menu (phone)", pshots["menu"], 40)
        shots_dir = os.path.dirname(os.path.abspath(args.report)) if args.report else work
        driver.save_screenshot(os.path.join(shots_dir, "phone-landscape.png"))
        t_tourn = time.monotonic()
        page.tap(150, 116)
        page.stable("the tournament setup")
        page.tap(160, 100, hold=0.8)
        end = time.monotonic() + 300
        while page.frame_rgb() != pshots["bracket"]:
            if time.monotonic() > end:
                raise Failure("the tournament by touch did not reach the runner's final screen")
            page.tap(160, 186)
            time.sleep(0.3)
        report["phone_tournament_seconds"] = round(time.monotonic() - t_tourn, 1)
        page.tap_element("back")
        page.equal_to("menu after the tournament (phone)", pshots["after"], 20)
        page.tap(160, 146)
        page.stable("the player roster editor (phone)")
        page.tap(160, 66)
        page.until("the phone's keyboard field", lambda: page.js(
            "const k = document.getElementById('keys'); return !k.hidden && document.activeElement === k"), 10)
        driver.execute_cdp_cmd("Input.insertText", {"text": "Tesx"})
        page.key("Backspace", "Backspace", 8)
        driver.execute_cdp_cmd("Input.insertText", {"text": "ter 2"})
        time.sleep(0.2)
        page.tap_element("enter")
        page.equal_to("editor after the character typed on the phone", pshots["created"], 10)
        page.tap_element("back")
        page.equal_to("menu after the editor (phone)", pshots["back"], 10)
        if page.fs_rosters() != prosters:
            raise Failure("the phone's tournament and character differ from the runner's: " +
                          ", ".join(n for n in ROSTERS if page.fs_rosters().get(n) != prosters.get(n)))
        # Portrait: the picture across the width, and a word to turn the phone.
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True,
            "screenOrientation": {"type": "portraitPrimary", "angle": 0}})
        # (The pointer stays where the finger left it on the page, so it
        # lies elsewhere on the turned picture.)
        page.until("the picture drawn across the portrait width", lambda: page.js(
            "return turncoat.page.last.rect[2] > turncoat.page.canvas.width * 0.95"), 10)
        page.stable("the menu in portrait")
        if not driver.find_element(By.ID, "turn").is_displayed():
            raise Failure("in portrait the page does not say to turn the phone")
        width = page.js("return turncoat.page.last.rect[2] / (turncoat.page.canvas.width / turncoat.page.canvas.clientWidth)")
        if width < 380:
            raise Failure(f"in portrait the picture is {width} px wide of 390")
        page.js("turncoat.say('This is not a Turncoat roster: character 3 (Bumbling Boris) has -923 as its wins, which no character can have. Nothing was changed.', true)")
        time.sleep(0.2)
        box = page.js("const s = document.getElementById('status').getBoundingClientRect(); return [s.width, s.height, s.right, document.getElementById('status').scrollWidth];")
        if box[0] < 300 or box[2] > 390 or box[3] > box[0] + 1:
            raise Failure(f"a long message on a 390 px phone is not whole: {box}")
        driver.save_screenshot(os.path.join(shots_dir, "phone-portrait.png"))

        # ---- a site that lacks a data file: the program says so and ends --------------------
        driver.quit()
        driver = chromium(os.path.join(work, "profile-silent"), downloads)
        page = Page(driver, work)
        # Opened as a file, the page says to use a web server.
        driver.get("file://" + os.path.join(site_dir, "index.html"))
        said = page.until("the word about a web server", lambda: driver.find_element(By.ID, "start-note").text, 10)
        if "web server" not in said or "tools/web" not in said:
            raise Failure(f"opened as a file the page says: {said}")
        broken = os.path.join(work, "broken-site")
        shutil.copytree(site_dir, broken)
        files = json.load(open(os.path.join(broken, "data", "files.json")))
        files.remove("qzback3.pic")
        json.dump(files, open(os.path.join(broken, "data", "files.json"), "w"))
        for ext in (".gz", ".br"):
            os.remove(os.path.join(broken, "data", "files.json" + ext))
        broken_site = Site(broken)
        try:
            page.open(f"http://127.0.0.1:{broken_site.port}/")
            driver.find_element(By.ID, "play").click()
            page.until("the end of a program without its data", lambda: page.js("return window.turncoatEnded === 1"), 10)
            said = driver.find_element(By.ID, "end-text").text
            if "qzback3.pic is missing" not in said:
                raise Failure(f"without a data file the page says only: {said}")
        finally:
            broken_site.close()

        # ---- the first browser again, restarted: its records are where they were -----------
        driver.quit()
        driver = chromium(os.path.join(work, "profile"), downloads)
        page = Page(driver, work)
        page.open(url)
        if page.fs_rosters() != hrosters:
            raise Failure("after a browser restart the records are not those it had")

        report["browser_test_seconds"] = round(time.monotonic() - started, 1)
        # The renderer's CPU is measured and reported; the limits asserted
        # here leave room for a loaded two-core CI machine (the goals are
        # 1.5 % at the menu and 15 % in a match on a quiet machine).
        budgets = [("site_bytes", 2_000_000), ("second_visit_bytes", 50_000), ("first_picture_ms", 1500),
                   ("renderer_cpu_percent_menu", 5.0)]
        over = [f"{k} = {report[k]} (at most {limit})" for k, limit in budgets if report[k] > limit]
        print("browser test: " + json.dumps(report))
        if args.report:
            with open(args.report, "w") as f:
                json.dump(report, f, indent=1)
        if over:
            raise Failure("over budget: " + "; ".join(over))
        passed = True
        return 0
    except Failure as e:
        print(f"browser test FAILED: {e}", file=sys.stderr)
        if driver:
            for entry in driver.get_log("browser")[-20:]:
                print("  console:", entry.get("message"), file=sys.stderr)
            print(f"  (a screenshot may be in {work}/failed.png)", file=sys.stderr)
        return 1
    finally:
        if driver:
            driver.quit()
        site.close()
        if passed:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
