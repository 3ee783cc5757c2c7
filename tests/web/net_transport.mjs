// SPDX-License-Identifier: MIT
// The page's transport, as bundled for the site, against a real nats-server
// of this test's own (its WebSocket listener, free ports): two clients share
// a game's log in one order, a late one replays it, and a server killed with
// SIGKILL and started again loses and doubles nothing.
//   node tests/web/net_transport.mjs   (from the source tree)
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, openSync } from "node:fs";
import { createServer, connect as tcpconnect } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createRequire } from "node:module";
import { webcrypto } from "node:crypto";

const root = resolve(new URL("../..", import.meta.url).pathname);
const require = createRequire(join(root, "host/web/net/package.json"));
// A page has these; node 18 and 20 do not all have them.
if (typeof globalThis.WebSocket === "undefined") globalThis.WebSocket = require("ws");
if (typeof globalThis.crypto === "undefined") globalThis.crypto = webcrypto;
if (typeof globalThis.self === "undefined") globalThis.self = globalThis;

const dir = mkdtempSync(join(tmpdir(), "turncoat-webnet-"));
const bundle = join(dir, "net.js");
execFileSync(join(root, "host/web/net/build"), [bundle], { stdio: "inherit" });
const { connect } = await import(bundle);

const freeport = () =>
  new Promise((r) => {
    const s = createServer();
    s.listen(0, "127.0.0.1", () => {
      const p = s.address().port;
      s.close(() => r(p));
    });
  });
const accepts = (port) =>
  new Promise((r) => {
    const c = tcpconnect(port, "127.0.0.1");
    c.on("connect", () => (c.destroy(), r(true)));
    c.on("error", () => r(false));
  });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function waitfor(f, seconds = 20) {
  const end = Date.now() + seconds * 1000;
  while (!(await f())) {
    if (Date.now() > end) return false;
    await sleep(10);
  }
  return true;
}

const port = await freeport(), wsport = await freeport();
let server = null;
async function startserver() {
  const log = openSync(join(dir, "server.log"), "a");
  server = spawn("nats-server", ["-c", join(root, "tools/nats/turncoat.conf")], {
    env: { ...process.env, TC_NAME: "web", TC_HOST: "127.0.0.1", TC_PORT: String(port),
           TC_WS_PORT: String(wsport), TC_STORE: join(dir, "store") },
    stdio: ["ignore", log, log],
  });
  if (!(await waitfor(() => accepts(wsport), 10))) throw new Error("nats-server did not start");
}
function killserver() {
  return new Promise((r) => {
    server.once("exit", r);
    server.kill("SIGKILL");
  });
}

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok) failures++;
}
const text = (d) => new TextDecoder().decode(d.data);
const bytes = (s) => new TextEncoder().encode(s);
async function collect(t, n, seconds = 20) {
  const got = [];
  await waitfor(async () => {
    await t.wait(20);
    for (let d; (d = t.receive()); ) got.push(d);
    return got.length >= n;
  }, seconds);
  return got;
}
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

const subject = "turncoat.game.WEBTEST0000001";
const url = `ws://127.0.0.1:${wsport}`;
const clients = [];
const client = () => {
  const c = connect([url]);
  clients.push(c);
  return c;
};
const guard = setTimeout(() => {
  console.log("FAILED: the test took over 120 s");
  process.exit(1);
}, 120000);
try {
  await startserver();
  const a = client(), b = client();
  a.follow(subject, 1);
  b.follow(subject, 1);
  for (let i = 0; i < 10; i++) {
    a.publish(subject, bytes("a" + i), "a-" + i);
    b.publish(subject, bytes("b" + i), "b-" + i);
  }
  const ga = await collect(a, 20), gb = await collect(b, 20);
  check(ga.length === 20 && gb.length === 20, `both clients got the 20 messages (${ga.length}, ${gb.length}) ${a.lasterror()}`);
  check(same(ga.map(text), gb.map(text)), "in one order");
  check(ga.every((d, i) => i === 0 || ga[i - 1].seq < d.seq), "by rising sequence");

  a.publish(subject, new Uint8Array(5000), "too-big");  // over the stream's 4 KB
  a.publish(subject, bytes("after big"), "after-big");
  const gbig = await collect(b, 1);
  const emptied = await waitfor(() => a.unsent() === 0, 10);  // the server's answer may come after b has it
  check(gbig.length === 1 && text(gbig[0]) === "after big" && emptied,
        `a message too big for the server is dropped and holds nothing up (${a.lasterror()})`);
  ga.push(...gbig);

  const late = client();
  late.follow(subject, ga[10].seq);
  const gl = await collect(late, 11);
  check(same(gl.map(text), ga.slice(10).map(text)), "a late client replays the log from a sequence on");

  await waitfor(() => a.unsent() === 0, 10);  // the server has answered every publish
  await killserver();
  check(await waitfor(() => a.state() === "reconnecting", 20), "the link says it is reconnecting");
  for (let i = 0; i < 5; i++) a.publish(subject, bytes("during" + i), "d-" + i);
  check(a.unsent() === 5, "what is published meanwhile waits");
  await startserver();
  check(await waitfor(() => a.state() === "connected" && a.unsent() === 0, 30), `and goes out when the server is back ${a.lasterror()}`);
  b.publish(subject, bytes("after"), "b-after");
  const more = await collect(b, 6, 30);
  check(same(more.map(text), ["during0", "during1", "during2", "during3", "during4", "after"]),
        `nothing lost or doubled across the restart: ${more.map(text).join(" ")}`);
  await sleep(300);
  check(b.receive() === null, "and nothing more");
} catch (e) {
  console.log("FAILED:", e);
  failures++;
} finally {
  clearTimeout(guard);
  for (const c of clients) await c.close().catch(() => {});
  if (server && server.exitCode === null) await killserver();
  rmSync(dir, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
