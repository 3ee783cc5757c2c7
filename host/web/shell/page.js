// SPDX-License-Identifier: MIT
// The page around the game (host/web/web_host.cpp is the game's side).
//
// It fetches the data files and the pre-rendered songs, restores the career
// records from the browser's storage, and starts the program on the "Click
// to play" click (which also lets the browser start the audio). It draws the
// frames the host hands it, plays the sounds, saves the rosters whenever the
// game has written them, and offers the records for export and import.
//
// One tab plays at a time (a Web Lock): a second tab offers to play there
// instead, and the first then ends its game with its records saved. Loaded
// files go into a cache named after the site's version, which the service
// worker (sw.js) serves from on later visits and offline.
'use strict';

(function () {
  const RECORDS = ['vembrost.dat', 'vembyros.dat'];
  const PLAY_DIR = '/play';
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const statusLine = $('status');
  const params = new URLSearchParams(location.search);
  const seed = /^\d{1,10}$/.test(params.get('seed') || '') && Number(params.get('seed')) <= 4294967295
    ? params.get('seed') : null;

  const SITE = { version: null, files: {} };  // site.json: the version and every file's size
  const touchDevice = window.matchMedia && matchMedia('(any-pointer: coarse)').matches;
  if (touchDevice) document.documentElement.classList.add('touch');
  window.addEventListener('touchstart', () => document.documentElement.classList.add('touch'),
                          { capture: true, passive: true, once: true });

  const Module = {
    noInitialRun: true,
    canvas,
    // What the program prints (its complaints about missing data files go
    // to the error stream) is shown when it ends, as a terminal would.
    print: (t) => page.console(t + '\n'),
    printErr: (t) => page.console(t + '\n'),
  };

  const saidOnce = new Set();
  function sayOnce(text) {
    if (saidOnce.has(text)) return;
    saidOnce.add(text);
    say(text, true);
  }
  const NOT_KEPT = 'This browser cannot keep the records: they last until this page is closed. ' +
                   'Use "Export records" to keep them in a file.';

  let sayTimer = null;
  function say(text, bad, stay) {
    // A message stays a while, a warning longer, one that `stay`s until the
    // next replaces it.
    clearTimeout(sayTimer);
    if (!stay) sayTimer = setTimeout(() => { statusLine.textContent = ''; }, bad ? 20000 : 8000);
    statusLine.textContent = text;
    statusLine.classList.toggle('bad', !!bad);
    statusLine.title = text;
  }

  function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type: type || 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  // ---- records in IndexedDB --------------------------------------------
  const store = {
    db: null,
    known: new Set(),  // the records read from or written to the storage by this tab
    failed: false,
    open() {
      return new Promise((resolve) => {
        const fail = () => { this.failed = true; resolve(null); };
        let req;
        try { req = indexedDB.open('turncoat', 1); } catch (e) { fail(); return; }
        // Missing, refused or blocked storage: the records last the session.
        const timer = setTimeout(fail, 5000);
        req.onupgradeneeded = () => req.result.createObjectStore('records');
        req.onsuccess = () => { clearTimeout(timer); this.db = req.result; resolve(this.db); };
        req.onerror = () => { clearTimeout(timer); fail(); };
        req.onblocked = () => { clearTimeout(timer); fail(); };
      });
    },
    readAll() {
      return new Promise((resolve) => {
        const out = {};
        if (!this.db) { resolve(out); return; }
        const tx = this.db.transaction('records', 'readonly');
        const os = tx.objectStore('records');
        for (const name of RECORDS) {
          const r = os.get(name);
          r.onsuccess = () => { if (r.result) { out[name] = new Uint8Array(r.result); this.known.add(name); } };
        }
        tx.oncomplete = () => resolve(out);
        tx.onerror = () => resolve(out);
      });
    },
    // Resolves once the browser reports the data written (or failed). A
    // record is removed only when this tab has read or written it: a file
    // it never held is not its to remove.
    writeAll(files) {
      return new Promise((resolve) => {
        if (!this.db) { resolve(false); return; }
        let tx;
        try { tx = this.db.transaction('records', 'readwrite', { durability: 'strict' }); } catch (e) { resolve(false); return; }
        const os = tx.objectStore('records');
        for (const name of RECORDS) {
          if (files[name]) { os.put(files[name], name); this.known.add(name); }
          else if (this.known.has(name)) { os.delete(name); this.known.delete(name); }
        }
        tx.oncomplete = () => resolve(true);
        tx.onerror = tx.onabort = () => resolve(false);
      });
    },
  };

  const records = {
    // The host saves them at its next call once told of a change.
    changed() { if (Module._tc_records_changed) Module._tc_records_changed(); },
    read() {
      const FS = Module.FS, out = {};
      for (const name of RECORDS) {
        try { out[name] = FS.readFile(PLAY_DIR + '/' + name); } catch (e) { /* not there */ }
      }
      return out;
    },
    async persist() {
      const ok = await store.writeAll(this.read());
      if (!ok) sayOnce(NOT_KEPT);
    },
    // Rosters imported while the game held records (a match, a tournament,
    // a roster screen, the title) wait here until it holds none: the host
    // takes them at its main menu, and the page when the game is not
    // running. A later file of the same roster replaces a waiting one.
    waiting: {},
    takeImport() {
      const names = Object.keys(this.waiting);
      if (!names.length) return false;
      for (const name of names) Module.FS.writeFile(PLAY_DIR + '/' + name, this.waiting[name]);
      this.waiting = {};
      if (!store.failed && store.db) say('Imported ' + names.join(' and ') + '.');
      else say('Imported ' + names.join(' and ') + ' for this visit. ' + NOT_KEPT, true);
      return true;
    },
    // The game writes a roster with fopen/fwrite/fclose and removes one with
    // remove(): each of those marks the records for saving.
    watch(FS) {
      const isRecord = (path) => typeof path === 'string' &&
        RECORDS.some((n) => path === n || path.endsWith('/' + n));
      const close = FS.close;
      FS.close = function (stream) {
        const wrote = stream && (stream.flags & 3) !== 0 && isRecord(stream.path);
        const r = close.apply(this, arguments);
        if (wrote) records.changed();
        return r;
      };
      for (const op of ['unlink', 'rename']) {
        const orig = FS[op];
        FS[op] = function (a, b) {
          const r = orig.apply(this, arguments);
          if (isRecord(a) || isRecord(b)) records.changed();
          return r;
        };
      }
    },
  };

  // ---- audio -------------------------------------------------------------
  const audio = {
    ctx: null,
    voice: null, music: null, voiceMeter: null, musicMeter: null,
    songs: {},           // key -> {once, loop, pass}
    sample: null,
    song: null,          // {sources, gain}
    init() {
      const AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return;
      try {
        // The songs are rendered at 22,050 Hz: a context at that rate loops
        // them on exact sample boundaries.
        try { this.ctx = new AC({ sampleRate: 22050 }); } catch (e) { this.ctx = new AC(); }
      } catch (e) { this.ctx = null; return; }
      const c = this.ctx;
      this.voice = c.createGain();
      this.music = c.createGain();
      this.master = c.createGain();
      this.voiceMeter = c.createAnalyser();
      this.musicMeter = c.createAnalyser();
      // The meters hear the sounds before the volumes, as the game makes them.
      this.voiceMeter.connect(this.voice);
      this.musicMeter.connect(this.music);
      this.voice.connect(this.master);
      this.music.connect(this.master);
      this.master.connect(c.destination);
      this.applyVolumes();
    },
    // The volumes of the page (0..128, the desktop's scale; effects 96 by
    // default as there) and the mute button, kept in this browser.
    settings: { music: 128, voice: 96, muted: false },
    loadSettings() {
      try { Object.assign(this.settings, JSON.parse(localStorage.getItem('turncoat-sound') || '{}')); } catch (e) { /* none */ }
    },
    saveSettings() {
      try { localStorage.setItem('turncoat-sound', JSON.stringify(this.settings)); } catch (e) { /* not kept */ }
      this.applyVolumes();
    },
    applyVolumes() {
      if (!this.ctx) return;
      this.voice.gain.value = this.settings.voice / 128;
      this.music.gain.value = this.settings.music / 128;
      this.master.gain.value = this.settings.muted ? 0 : 1;
    },
    async loadSongs(manifest, load) {
      if (!this.ctx) return;
      await Promise.all(Object.entries(manifest).map(async ([key, s]) => {
        try {
          const data = (await load(s.file)).buffer;
          const buf = await this.ctx.decodeAudioData(data);
          const pass = Math.min(buf.length, Math.round(s.frames * buf.sampleRate / 22050));
          // The loop: the pass with what sounds on past its end laid over
          // its start, as the synthesizer sounds when a song turns back.
          const loop = this.ctx.createBuffer(buf.numberOfChannels, Math.max(pass, 1), buf.sampleRate);
          for (let ch = 0; ch < buf.numberOfChannels; ++ch) {
            const src = buf.getChannelData(ch), dst = loop.getChannelData(ch);
            dst.set(src.subarray(0, pass));
            if (pass > 0) for (let i = pass; i < buf.length; ++i) dst[(i - pass) % pass] += src[i];
          }
          this.songs[key] = { once: buf, loop, pass: pass / buf.sampleRate };
        } catch (e) {
          console.warn('Turncoat: the song ' + s.file + ' cannot be played here', e);
        }
      }));
    },
    unlock() {
      if (this.ctx && this.ctx.state !== 'running') this.ctx.resume().catch(() => {});
    },
    samplePlay(u8, rate, level) {
      this.sampleStop();
      const c = this.ctx;
      if (!c || rate < 3000) return;
      const buf = c.createBuffer(1, u8.length, rate);
      const d = buf.getChannelData(0);
      for (let i = 0; i < u8.length; ++i) d[i] = (u8[i] - 128) / 128 * level;
      const src = c.createBufferSource();
      src.buffer = buf;
      src.connect(this.voiceMeter);
      src.start();
      this.sample = src;
    },
    sampleStop() {
      if (this.sample) { try { this.sample.stop(); } catch (e) { /* ended */ } this.sample = null; }
    },
    songPlay(key, count) {
      this.songStop();
      const c = this.ctx, s = this.songs[key];
      if (!c || !s) return;  // silent; the game keeps the song's time itself
      const gain = c.createGain();
      gain.connect(this.musicMeter);
      const t0 = c.currentTime;
      const sources = [];
      const first = c.createBufferSource();
      first.buffer = s.once;
      first.connect(gain);
      if (count === 1) {
        first.start(t0);  // to its end, the last notes dying away
      } else {
        first.start(t0, 0, s.pass);
        const loop = c.createBufferSource();
        loop.buffer = s.loop;
        loop.loop = true;
        loop.connect(gain);
        loop.start(t0 + s.pass);
        if (count > 1) loop.stop(t0 + s.pass * count);
        sources.push(loop);
      }
      sources.push(first);
      this.song = { sources, gain };
    },
    // Stopped notes die away over a few milliseconds instead of clicking.
    songStop() {
      const s = this.song, c = this.ctx;
      this.song = null;
      if (!s || !c) return;
      const t = c.currentTime;
      s.gain.gain.setValueAtTime(s.gain.gain.value, t);
      s.gain.gain.linearRampToValueAtTime(0, t + 0.03);
      for (const src of s.sources) { try { src.stop(t + 0.04); } catch (e) { /* ended */ } }
    },
    // RMS level of the music or the voices now (for the browser test).
    level(which) {
      const m = which === 'music' ? this.musicMeter : this.voiceMeter;
      if (!m) return 0;
      const a = new Float32Array(m.fftSize);
      m.getFloatTimeDomainData(a);
      let sum = 0;
      for (const v of a) sum += v * v;
      return Math.sqrt(sum / a.length);
    },
  };

  // ---- picture -----------------------------------------------------------
  // The picture lies under the input canvas (#screen) as a 320 x 200 canvas
  // the browser enlarges with square pixels: a frame is only 64,000 pixels
  // to write, whatever the size of the window. At a fractional scale it is
  // first enlarged by whole pixels past its size (#picture-big), then
  // smoothed down by the browser, so each pixel stays sharp with at most a
  // soft edge instead of rows and columns of uneven widths.
  const off = $('picture');
  const offCtx = off.getContext('2d');
  const image = offCtx.createImageData(320, 200);
  const big = $('picture-big');
  const bigCtx = big.getContext('2d');
  let placed = '';
  function place(el, x, y, w, h) {
    const r = canvas.width / Math.max(1, canvas.clientWidth);
    Object.assign(el.style, { left: x / r + 'px', top: y / r + 'px', width: w / r + 'px', height: h / r + 'px', display: 'block' });
  }
  const page = {
    canvas,
    last: null,        // {page, palette, rect} as last drawn
    frames: 0,
    firstDrawAt: null,
    draw(rgba, page0, pal, x, y, w, h) {
      image.data.set(rgba);
      offCtx.putImageData(image, 0, 0);
      const kx = Math.ceil(w / 320), ky = Math.ceil(h / 200);
      const sharp = w % 320 !== 0 && (kx > 1 || ky > 1);
      const key = [x, y, w, h, canvas.width, canvas.clientWidth, sharp].join();
      if (sharp) {
        if (big.width !== 320 * kx || big.height !== 200 * ky) { big.width = 320 * kx; big.height = 200 * ky; }
        bigCtx.imageSmoothingEnabled = false;
        bigCtx.drawImage(off, 0, 0, 320, 200, 0, 0, big.width, big.height);
      }
      if (key !== placed) {
        placed = key;
        place(sharp ? big : off, x, y, w, h);
        (sharp ? off : big).style.display = 'none';
      }
      this.last = { page: page0.slice(), palette: pal.slice(), rect: [x, y, w, h] };
      this.frames++;
      if (this.firstDrawAt === null) this.firstDrawAt = performance.now();
    },
    textMode(on) {
      const con = $('console');
      con.style.display = on && con.textContent ? 'block' : 'none';
      if (on) { off.style.display = big.style.display = 'none'; placed = ''; }
    },
    console(text) {
      const con = $('console');
      con.textContent += text;
      console.log(text.replace(/\n$/, ''));
    },
    toggleFullscreen() {
      const game = $('game');
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      else if (game.requestFullscreen) game.requestFullscreen().catch(() => {});
    },
    screenshot() {
      const t = new Date(), p = (n) => String(n).padStart(2, '0');
      const name = `turncoat-${t.getFullYear()}${p(t.getMonth() + 1)}${p(t.getDate())}-` +
                   `${p(t.getHours())}${p(t.getMinutes())}${p(t.getSeconds())}.png`;
      off.toBlob((blob) => { if (blob) { download(name, blob, 'image/png'); say('Screenshot saved as ' + name); } });
    },
    // The game reads keys only (a name, a question): on a touch device the
    // text field brings up the phone's keyboard; what is typed goes to the
    // game's key queue.
    keysWanted(on) {
      const keys = $('keys');
      if (!document.documentElement.classList.contains('touch')) return;
      keys.hidden = !on;
      if (on) { keys.value = '  '; keys.focus(); } else if (document.activeElement === keys) canvas.focus();
    },
    ended(status) {
      audio.songStop();
      audio.sampleStop();
      running = false;
      // The game holds no records any more.
      if (records.takeImport() && !tabs.lost) records.persist().catch(() => {});
      if (tabs.lost) { tabs.ended(); return; }
      const text = $('console').textContent.trim();
      $('end-text').textContent = status === 0 ? 'Turncoat has ended.'
        : 'Turncoat has ended' + (text ? ': ' + text : '.');
      $('end').hidden = false;
      $('again').focus();
      window.turncoatEnded = status;
    },
  };
  let running = false;

  function sendKey(code) {
    if (running && Module._tc_key) { Module._tc_key(code); wakeGame(); }
  }
  const keysField = $('keys');
  keysField.addEventListener('beforeinput', (e) => {
    e.preventDefault();
    if (e.inputType === 'deleteContentBackward') sendKey(8);
    else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') sendKey(13);
    else if (e.data) {
      for (const ch of e.data) {
        const c = ch.codePointAt(0);
        if (c >= 32 && c < 127) sendKey(c);
      }
    }
  });
  keysField.addEventListener('blur', () => { if (!keysField.hidden) setTimeout(() => keysField.hidden || keysField.focus(), 0); });

  // ---- one tab plays at a time ---------------------------------------------------
  // The tab that holds the lock plays; another tab offers to play there
  // instead, takes the lock, and the first ends its game (its records saved)
  // and says so on the channel before the new one reads the records.
  const tabs = {
    lost: false,
    channel: window.BroadcastChannel ? new BroadcastChannel('turncoat') : null,
    release: null,
    hold(steal) {
      return new Promise((resolve) => {
        if (!navigator.locks) { resolve(true); return; }
        const opts = steal ? { steal: true } : { ifAvailable: true };
        navigator.locks.request('turncoat-play', opts, (lock) => {
          if (!lock) { resolve(false); return null; }
          resolve(true);
          return new Promise((r) => { this.release = r; });
        }).catch(() => this.taken());
      });
    },
    // Another tab took over.
    taken() {
      this.lost = true;
      if (running && Module._tc_quit) { Module._tc_quit(); wakeGame(); } else this.ended();
    },
    async ended() {
      await records.persist().catch(() => {});
      if (this.channel) this.channel.postMessage('saved');
      $('start').hidden = true;
      $('end').hidden = true;
      $('elsewhere-text').textContent = 'Turncoat is now playing in another tab.';
      $('elsewhere').hidden = false;
      window.turncoatEnded = 0;
    },
    // Takes the game over from another tab, then starts afresh with the
    // records it saved.
    async takeOver() {
      $('here').disabled = true;
      const saved = new Promise((resolve) => {
        if (!this.channel) { setTimeout(resolve, 1500); return; }
        const t = setTimeout(resolve, 5000);
        this.channel.onmessage = (e) => { if (e.data === 'saved') { clearTimeout(t); resolve(); } };
      });
      await this.hold(true);
      await saved;
      if (this.release) this.release();
      location.reload();
    },
  };

  // The host sleeps between frames, longer over a still picture; input cuts
  // the sleep short (after the event has reached the host's own handlers).
  function wakeGame() {
    const wake = Module.tcWake;
    if (wake) setTimeout(wake, 0);
  }
  for (const type of ['mousedown', 'mouseup', 'mousemove', 'keydown', 'touchstart', 'touchmove', 'touchend', 'touchcancel']) {
    window.addEventListener(type, wakeGame, { capture: true, passive: true });
  }

  // The canvas holds device pixels; the host places the picture in it.
  function fitCanvas() {
    const dpr = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * dpr));
    const h = Math.max(1, Math.round(canvas.clientHeight * dpr));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    if (Module._tc_canvas_resized) Module._tc_canvas_resized(w, h, canvas.clientWidth > 0 ? w / canvas.clientWidth : dpr);
  }
  new ResizeObserver(() => { fitCanvas(); wakeGame(); }).observe(canvas);
  window.addEventListener('resize', fitCanvas);
  fitCanvas();
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // ---- export and import ---------------------------------------------------
  function exportRecords() {
    if (!Module.FS) return;
    const files = records.read();
    const names = Object.keys(files);
    names.forEach((name, i) => setTimeout(() => download(name, files[name]), i * 300));
    say(names.length ? 'Exported ' + names.join(' and ') + '.' : 'There are no records to export yet.');
  }

  // The game's verdict on a file, called straight (not through ccall, which
  // turns into a promise while the game sleeps between frames).
  function checkRoster(bytes) {
    const ptr = Module._malloc(Math.max(1, bytes.length));
    Module.HEAPU8.set(bytes, ptr);
    const out = Module._tc_check_roster(ptr, bytes.length);
    Module._free(ptr);
    const heap = Module.HEAPU8;
    let end = out;
    while (heap[end]) end++;
    return new TextDecoder('latin1').decode(heap.subarray(out, end));
  }

  async function importRecords(list) {
    if (!Module.FS || !list.length) return;
    const chosen = {};
    for (const f of list) {
      const refuse = (why) => say(f.name + ' was not imported. This is not a Turncoat roster: ' + why + ' Nothing was changed.', true);
      if (f.size > Module._tc_roster_limit()) { refuse('it is larger than any roster can be.'); return; }
      const bytes = new Uint8Array(await f.arrayBuffer());
      const verdict = checkRoster(bytes);
      const bar = verdict.indexOf('|');
      const kind = verdict.slice(0, bar), why = verdict.slice(bar + 1);
      if (kind !== 'vembrost.dat' && kind !== 'vembyros.dat') {
        refuse(why);
        return;
      }
      if (chosen[kind]) {
        say('Two files hold the same roster (' + kind + '). Nothing was changed.', true);
        return;
      }
      chosen[kind] = bytes;
    }
    Object.assign(records.waiting, chosen);
    if (!running) {
      records.takeImport();
      await records.persist();
      return;
    }
    // A match or a roster screen would save its records into the new
    // files, on other characters: the host takes them at the main menu.
    Module._tc_import_waiting();
    const later = () => say(Object.keys(records.waiting).join(' and ') +
                            ' will be imported when the game is back at the main menu.', false, true);
    if (!Module._tc_records_at_rest()) { later(); return; }
    wakeGame();
    // At the menu it is taken within a frame, unless the player has just
    // left the menu.
    const pending = records.waiting;
    setTimeout(() => { if (records.waiting === pending) later(); }, 1000);
  }

  $('fullscreen').addEventListener('click', () => { page.toggleFullscreen(); canvas.focus(); });
  $('export').addEventListener('click', () => { exportRecords(); canvas.focus(); });
  $('import').addEventListener('click', () => $('import-file').click());
  $('import-file').addEventListener('change', (e) => {
    importRecords(Array.from(e.target.files)).finally(() => { e.target.value = ''; canvas.focus(); });
  });
  $('again').addEventListener('click', () => location.reload());
  $('here').addEventListener('click', () => tabs.takeOver());
  $('back').addEventListener('click', () => { sendKey(27); canvas.focus(); });
  $('enter').addEventListener('click', () => { sendKey(13); canvas.focus(); });
  // The buttons do not take the game's touches or keep the focus.
  for (const id of ['back', 'enter']) $(id).addEventListener('touchend', (e) => { e.preventDefault(); $(id).click(); });
  audio.loadSettings();
  const muteButton = $('mute'), musicVolume = $('music-volume'), voiceVolume = $('voice-volume');
  function showSound() {
    muteButton.textContent = audio.settings.muted ? 'Sound on' : 'Mute';
    muteButton.setAttribute('aria-pressed', String(audio.settings.muted));
    musicVolume.value = audio.settings.music;
    voiceVolume.value = audio.settings.voice;
  }
  showSound();
  muteButton.addEventListener('click', () => { audio.settings.muted = !audio.settings.muted; audio.saveSettings(); showSound(); canvas.focus(); });
  musicVolume.addEventListener('input', () => { audio.settings.music = Number(musicVolume.value); audio.saveSettings(); });
  voiceVolume.addEventListener('input', () => { audio.settings.voice = Number(voiceVolume.value); audio.saveSettings(); });

  // ---- start -----------------------------------------------------------------
  // Every file the page loads is counted for the progress bar and put into
  // the cache of this version of the site, so the service worker has the
  // whole site after one visit without fetching it twice.
  const progress = {
    loaded: 0,
    show() {
      // What the page itself loads: the program and the game's files.
      const total = Object.entries(SITE.files)
        .filter(([name]) => name === 'turncoat.wasm' || /^(data|songs)\//.test(name))
        .reduce((sum, [, size]) => sum + size, 0);
      const bar = $('progress');
      if (total > 0) { bar.max = total; bar.value = Math.min(this.loaded, total); }
      const mb = (n) => (n / 1048576).toFixed(1);
      if (total > 0) $('play').textContent = 'Loading… ' + mb(Math.min(this.loaded, total)) + ' of ' + mb(total) + ' MB';
    },
  };
  let siteCache = null;
  const cachePuts = [];
  async function fetchKept(url) {
    const r = await fetch(url);
    if (r.ok && siteCache && SITE.files[url] !== undefined) cachePuts.push(siteCache.put(url, r.clone()).catch(() => {}));
    return r;
  }
  async function load(url) {
    const r = await fetchKept(url);
    if (!r.ok) throw new Error(url + ': ' + r.status);
    return readCounted(r);
  }
  async function loadJson(url) { return JSON.parse(new TextDecoder().decode(await load(url))); }

  async function prepare() {
    if (location.protocol === 'file:') {
      throw new Error('Turncoat runs from a web server, not from a file opened in the browser. ' +
                      'Run tools/web in the source folder and open the address it prints, or put this folder on any web host.');
    }
    audio.init();
    try { Object.assign(SITE, await (await fetch('site.json')).json()); } catch (e) { /* an older site: no sizes */ }
    if (SITE.version && window.caches) siteCache = await caches.open('turncoat-' + SITE.version).catch(() => null);
    const wasm = fetchKept('turncoat.wasm');
    Module.instantiateWasm = (imports, done) => {
      wasm.then(async (r) => {
        if (!r.ok) throw new Error('turncoat.wasm: ' + r.status);
        const bytes = await readCounted(r);
        const { instance, module } = await WebAssembly.instantiate(bytes, imports);
        done(instance, module);
      }).catch((e) => failed(String(e && e.message || e)));
      return {};
    };
    const [files, songs] = await Promise.all([loadJson('data/files.json'), loadJson('songs/songs.json')]);
    const [data, saved] = await Promise.all([
      Promise.all(files.map(async (name) => [name, await load('data/' + name)])),
      store.open().then(() => store.readAll()),
      audio.loadSongs(songs, load),
    ]);
    if (store.failed || !store.db) sayOnce(NOT_KEPT);
    return { data, saved };
  }
  // A response's bytes, counted as they arrive.
  async function readCounted(r) {
    if (!r.body || !r.body.getReader) return new Uint8Array(await r.arrayBuffer());
    const reader = r.body.getReader(), parts = [];
    let n = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value); n += value.length;
      progress.loaded += value.length; progress.show();
    }
    const out = new Uint8Array(n);
    let at = 0;
    for (const p of parts) { out.set(p, at); at += p.length; }
    return out;
  }

  function startModule(prepared) {
    window.Module = Module;
    Module.preRun = [() => {
      const FS = Module.FS;
      FS.mkdir(PLAY_DIR);
      // The data files come fresh from the site on every start; the
      // rosters only when this browser has none of its own yet.
      for (const [name, bytes] of prepared.data) {
        if (RECORDS.includes(name) && prepared.saved[name]) continue;
        if (name === 'vembyros.dat' && !prepared.saved[name] && Object.keys(prepared.saved).length) continue;
        FS.writeFile(PLAY_DIR + '/' + name, bytes);
      }
      for (const [name, bytes] of Object.entries(prepared.saved)) FS.writeFile(PLAY_DIR + '/' + name, bytes);
      FS.chdir(PLAY_DIR);
      records.watch(FS);
    }];
    Module.onRuntimeInitialized = () => {
      fitCanvas();
      const play = $('play');
      play.textContent = 'Click to play';
      play.disabled = false;
      $('progress').hidden = true;
      play.focus();
      window.turncoatReady = true;
      if (navigator.serviceWorker && SITE.version) {
        Promise.all(cachePuts).then(() => navigator.serviceWorker.register('sw.js')).catch(() => {});
      }
    };
    const s = document.createElement('script');
    s.src = 'turncoat.js';
    s.onerror = () => failed('turncoat.js could not be loaded');
    document.body.appendChild(s);
  }

  function failed(why) {
    $('play').textContent = 'Turncoat cannot start';
    $('start-note').textContent = why;
    console.error('Turncoat:', why);
  }

  $('play').addEventListener('click', () => {
    audio.unlock();
    $('start').hidden = true;
    canvas.focus();
    window.turncoatClickedAt = performance.now();
    // Records kept in the browser's storage are kept for good where it lets us.
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
    running = true;
    Module.callMain(seed !== null ? ['--seed', seed] : []);
  });

  Object.assign(Module, { tcPage: page, tcAudio: audio, tcRecords: records });
  window.turncoat = { page, audio, records, Module, say, store, tabs };
  (async () => {
    if (location.protocol !== 'file:' && !(await tabs.hold(false))) {
      $('start').hidden = true;
      $('elsewhere').hidden = false;
      window.turncoatElsewhere = true;
      return;
    }
    startModule(await prepare());
  })().catch((e) => failed(String(e && e.message || e)));
})();
