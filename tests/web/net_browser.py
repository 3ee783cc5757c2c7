#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The page's transport as the site ships it (net.js), in headless Chromium,
against a nats-server of this test's own on free ports: two links in one
page publish through the WebSocket listener and read the game's log back in
one order, each message once.

    tests/web/net_browser.py        (from the source tree; tools/test runs it)
"""
import functools
import http.server
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def freeport():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


def accepts(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
        return True
    except OSError:
        return False


PAGE = """<!doctype html><meta charset="utf-8"><title>net</title>
<script type="module">
import { connect } from "./net.js";
window.netconnect = connect;
window.netready = true;
</script>"""

SCRIPT = """
const [url, subject, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
(async () => {
  const a = window.netconnect([url]), b = window.netconnect([url]);
  a.follow(subject, 1);
  b.follow(subject, 1);
  for (let i = 0; i < 5; i++) {
    a.publish(subject, new TextEncoder().encode("a" + i), "a-" + i);
    b.publish(subject, new TextEncoder().encode("b" + i), "b-" + i);
  }
  a.publish(subject, new TextEncoder().encode("a0"), "a-0");  // a resend: kept once
  const read = async (t) => {
    const got = [];
    const end = Date.now() + 20000;
    while (got.length < 10 && Date.now() < end) {
      await t.wait(50);
      for (let d; (d = t.receive()); ) got.push(new TextDecoder().decode(d.data) + "@" + d.seq);
    }
    await t.wait(300);
    for (let d; (d = t.receive()); ) got.push("extra " + new TextDecoder().decode(d.data));
    return got;
  };
  const [ga, gb] = await Promise.all([read(a), read(b)]);
  done({ a: ga, b: gb, state: a.state(), error: a.lasterror() + " " + b.lasterror() });
})().catch((e) => done({ error: String(e) }));
"""


def main():
    tmp = tempfile.mkdtemp(prefix="turncoat-netbrowser-")
    subprocess.run([os.path.join(ROOT, "host/web/net/build"), os.path.join(tmp, "net.js")], check=True)
    with open(os.path.join(tmp, "index.html"), "w") as f:
        f.write(PAGE)
    port, wsport = freeport(), freeport()
    env = dict(os.environ, TC_NAME="browser", TC_HOST="127.0.0.1", TC_PORT=str(port), TC_WS_PORT=str(wsport),
               TC_STORE=os.path.join(tmp, "store"))
    log = open(os.path.join(tmp, "server.log"), "w")
    server = subprocess.Popen(["nats-server", "-c", os.path.join(ROOT, "tools/nats/turncoat.conf")], env=env,
                              stdout=log, stderr=log)
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=tmp)
    site = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=site.serve_forever, daemon=True).start()
    driver = None
    failures = 0
    try:
        end = time.time() + 10
        while not accepts(wsport):
            if time.time() > end or server.poll() is not None:
                raise RuntimeError("nats-server did not start: " + open(os.path.join(tmp, "server.log")).read())
            time.sleep(0.02)
        o = webdriver.ChromeOptions()
        o.binary_location = "/usr/bin/chromium"
        for a in ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                  "--disable-extensions", "--disable-dev-shm-usage", "--user-data-dir=" + os.path.join(tmp, "profile")]:
            o.add_argument(a)
        if os.getuid() == 0:
            o.add_argument("--no-sandbox")
        o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=o)
        driver.set_script_timeout(40)
        driver.get("http://127.0.0.1:%d/index.html" % site.server_address[1])
        end = time.time() + 10
        while not driver.execute_script("return window.netready === true"):
            if time.time() > end:
                raise RuntimeError("net.js did not load: %s" % driver.get_log("browser"))
            time.sleep(0.05)
        r = driver.execute_async_script(SCRIPT, "ws://127.0.0.1:%d" % wsport, "turncoat.game.BROWSERTEST001")

        def check(ok, what):
            nonlocal failures
            print(("ok: " if ok else "FAILED: ") + what)
            failures += 0 if ok else 1

        a, b = r.get("a", []), r.get("b", [])
        check(len(a) == 10 and len(b) == 10, "both links read the ten messages, each once (%s; %s)" % (a, r.get("error")))
        check(a == b, "in one order, with the same sequence numbers")
        check(sorted(x.split("@")[0] for x in a) == sorted(["a%d" % i for i in range(5)] + ["b%d" % i for i in range(5)]),
              "the messages of both")
        check(r.get("state") == "connected", "the link says it is connected")
        return 1 if failures else 0
    finally:
        if driver:
            driver.quit()
        site.shutdown()
        server.kill()
        server.wait()
        subprocess.run(["rm", "-rf", tmp])


if __name__ == "__main__":
    sys.exit(main())
