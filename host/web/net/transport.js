// SPDX-License-Identifier: MIT
// The browser edition's link to the message server, with the calls of the
// desktop's (host/net/transport.h): a log of messages per subject, kept by
// the server's JetStream, that every machine of a game reads in the same
// order from any point. Nothing here knows the game: payloads are bytes.
//
// Bundled with nats.ws into the site at build time (host/web/net/build);
// nothing is fetched when the page runs.
import { connect as natsconnect, DeliverPolicy } from "nats.ws";

// How the server keeps the logs; the same as the desktop's defaults.
export const defaultlog = {
  stream: "TURNCOAT",
  subjects: "turncoat.game.*",
  maxageSeconds: 2 * 24 * 3600,
  maxmsgsPerSubject: 8192,
  maxmsgsize: 4096,
  maxbytes: 1024 * 1024 * 1024,
  duplicateWindowSeconds: 120,
  replicas: 1,
};

const second = 1e9; // JetStream counts in nanoseconds

// servers: one or more ws:// or wss:// URLs. The link reconnects for as
// long as it lives; publish() and follow() may be called at once.
export function connect(servers, log = defaultlog) {
  const t = {
    linkstate: "connecting",
    outbox: [], // {subject, data, id}, sent in order until the server keeps each
    inbox: [], // {subject, seq, data}
    followed: new Map(), // subject -> {last, consumer messages}
    error: "",
    waiters: [],
    nc: null,
    js: null,
    closed: false,
  };

  const wake = () => {
    const w = t.waiters;
    t.waiters = [];
    for (const f of w) f();
  };
  const fail = (what, e) => {
    t.error = `${what}: ${e && e.message ? e.message : e}`;
  };
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

  async function ensurestream() {
    const jsm = await t.nc.jetstreamManager();
    try {
      await jsm.streams.info(log.stream);
      return;
    } catch (e) {
      if (!/not found/i.test(String(e && e.message))) throw e;
    }
    try {
      await jsm.streams.add({
        name: log.stream,
        subjects: [log.subjects],
        storage: "file",
        retention: "limits",
        discard: "old",
        max_age: log.maxageSeconds * second,
        max_msgs_per_subject: log.maxmsgsPerSubject,
        max_msg_size: log.maxmsgsize,
        max_bytes: log.maxbytes,
        duplicate_window: log.duplicateWindowSeconds * second,
        num_replicas: log.replicas,
      });
    } catch (e) {
      // Another client made it at the same moment.
      if (!/already in use|exists/i.test(String(e && e.message))) throw e;
    }
  }

  // Reads one subject's log from the sequence after the last delivered;
  // made again whenever it ends while the link lives.
  async function reader(subject) {
    const f = t.followed.get(subject);
    if (f.running) return;
    f.running = true;
    while (!t.closed && t.followed.get(subject) === f) {
      try {
        const consumer = await t.js.consumers.get(log.stream, {
          filterSubjects: subject,
          deliver_policy: DeliverPolicy.StartSequence,
          opt_start_seq: f.last + 1,
        });
        const messages = await consumer.consume();
        f.messages = messages;
        for await (const m of messages) {
          // A consumer made again may repeat what the old one delivered:
          // each sequence goes to the game once, in order.
          if (m.seq > f.last) {
            f.last = m.seq;
            t.inbox.push({ subject: m.subject, seq: m.seq, data: new Uint8Array(m.data) });
            wake();
          }
        }
      } catch (e) {
        fail("follow " + subject, e);
      }
      await sleep(200);
    }
  }

  async function sender() {
    while (!t.closed) {
      if (t.outbox.length === 0 || t.linkstate !== "connected") {
        await new Promise((r) => {
          t.kick = r;
          setTimeout(r, 200);
        });
        continue;
      }
      const p = t.outbox[0];
      try {
        await t.js.publish(p.subject, p.data, { msgID: p.id || undefined, timeout: 2000 });
        t.outbox.shift();
      } catch (e) {
        fail("publish " + p.subject, e);
        // A message the server will never take (too big for it) is dropped:
        // resent forever it would hold up every one after it.
        const code = e && (e.code || (e.api_error && e.api_error.err_code));
        if (code === "MAX_PAYLOAD_EXCEEDED" || code === 10054 || /maximum (payload|allowed)/i.test(String(e && e.message))) {
          t.outbox.shift();
          continue;
        }
        await sleep(200);
      }
    }
  }

  const ready = (async () => {
    try {
      t.nc = await natsconnect({
        servers,
        maxReconnectAttempts: -1,
        reconnectTimeWait: 200,
        waitOnFirstConnect: true,
        pingInterval: 2000,
        maxPingOut: 2,
      });
    } catch (e) {
      fail("connect", e);
      t.linkstate = "closed";
      wake();
      return;
    }
    t.linkstate = "connected";
    t.js = t.nc.jetstream();
    (async () => {
      for await (const s of t.nc.status()) {
        if (s.type === "disconnect" || s.type === "reconnecting") t.linkstate = "reconnecting";
        if (s.type === "reconnect") t.linkstate = "connected";
        if (t.kick) t.kick();
      }
    })();
    t.nc.closed().then(() => {
      t.linkstate = "closed";
      wake();
    });
    for (;;) {
      try {
        await ensurestream();
        break;
      } catch (e) {
        fail("stream", e);
        if (t.closed) return;
        await sleep(200);
      }
    }
    for (const subject of t.followed.keys()) reader(subject);
    sender();
  })();

  return {
    // Appends data (a Uint8Array) to the log of subject, resent until the
    // server keeps it; id names it so that the server keeps it once. A
    // message larger than the server takes is dropped (see lasterror()).
    publish(subject, data, id = "") {
      if (t.closed) return;
      t.outbox.push({ subject, data, id });
      if (t.kick) t.kick();
    },
    // From now on receive() yields every message of subject from sequence
    // `from` on, in log order, each once, across lost links.
    follow(subject, from = 1) {
      const old = t.followed.get(subject);
      if (old && old.messages) old.messages.stop();
      t.followed.set(subject, { last: Math.max(from, 1) - 1, messages: null, running: false });
      if (t.js) reader(subject);
    },
    // The next message received, or null: never waits.
    receive() {
      return t.inbox.length ? t.inbox.shift() : null;
    },
    // Resolves true when there is a message to receive, false after ms.
    wait(ms) {
      if (t.inbox.length) return Promise.resolve(true);
      return new Promise((resolve) => {
        const timer = setTimeout(() => resolve(t.inbox.length > 0), ms);
        t.waiters.push(() => {
          clearTimeout(timer);
          resolve(t.inbox.length > 0);
        });
      });
    },
    state() {
      return t.closed ? "closed" : t.linkstate;
    },
    unsent() {
      return t.outbox.length;
    },
    lasterror() {
      return t.error;
    },
    ready,
    async close() {
      t.closed = true;
      for (const f of t.followed.values()) if (f.messages) f.messages.stop();
      await ready;
      if (t.nc) await t.nc.close();
      wake();
    },
  };
}
