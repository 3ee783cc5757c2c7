// SPDX-License-Identifier: MIT
// The page's transport as one end of a game's log, for the desktop's test of
// both links together: publishes N messages "web<i>" on SUBJECT through the
// server's WebSocket listener, then prints every message of the log, one a
// line, until it has read 2N, and exits (1 after 30 s without them).
//   node tests/web/net_peer.mjs BUNDLE WSURL SUBJECT N
import { createRequire } from "node:module";
import { webcrypto } from "node:crypto";
import { join, resolve } from "node:path";

const [bundle, url, subject, count] = process.argv.slice(2);
const root = resolve(new URL("../..", import.meta.url).pathname);
const require = createRequire(join(root, "host/web/net/package.json"));
if (typeof globalThis.WebSocket === "undefined") globalThis.WebSocket = require("ws");
if (typeof globalThis.crypto === "undefined") globalThis.crypto = webcrypto;
if (typeof globalThis.self === "undefined") globalThis.self = globalThis;
const { connect } = await import(resolve(bundle));

const n = Number(count);
const t = connect([url]);
t.follow(subject, 1);
for (let i = 0; i < n; i++) t.publish(subject, new TextEncoder().encode("web" + i), "web-" + i);
const end = Date.now() + 30000;
let got = 0;
while (got < 2 * n && Date.now() < end) {
  await t.wait(50);
  for (let d; (d = t.receive()); got++) console.log(new TextDecoder().decode(d.data));
}
await t.close();
process.exit(got >= 2 * n ? 0 : 1);
