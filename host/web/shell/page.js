// The page around the game (host/web/web_host.cpp is the game's side).
//
// It fetches the data files and the pre-rendered songs, restores the career
// records from the browser's storage, and starts the program on the "Click
// to play" click (which also lets the browser start the audio). It draws the
// frames the host hands it, plays the sounds, saves the rosters whenever the
// game has written them, and offers the records for export and import.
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

  const Module = {
    noInitialRun: true,
    canvas,
    // What the program prints (its complaints about missing data files go
    // to the error stream) is shown when it ends, as a terminal would.
    print: (t) => page.console(t + '\n'),
    printErr: (t) => page.console(t + '\n'),
  };

  function say(text, bad) {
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
    open() {
      return new Promise((resolve) => {
        let req;
        try { req = indexedDB.open('turncoat', 1); } catch (e) { resolve(null); return; }
        req.onupgradeneeded = () => req.result.createObjectStore('records');
        req.onsuccess = () => { this.db = req.result; resolve(this.db); };
        req.onerror = () => resolve(null);  // private windows may have none: records last the session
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
          r.onsuccess = () => { if (r.result) out[name] = new Uint8Array(r.result); };
        }
        tx.oncomplete = () => resolve(out);
        tx.onerror = () => resolve(out);
      });
    },
    // Resolves once the browser reports the data written (or failed).
    writeAll(files) {
      return new Promise((resolve) => {
        if (!this.db) { resolve(false); return; }
        const tx = this.db.transaction('records', 'readwrite', { durability: 'strict' });
        const os = tx.objectStore('records');
        for (const name of RECORDS) {
          if (files[name]) os.put(files[name], name); else os.delete(name);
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
      if (!ok && store.db) say('The records could not be saved in this browser.', true);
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
      this.voice.gain.value = 96 / 128;  // the desktop's effect volume
      this.music = c.createGain();
      this.voiceMeter = c.createAnalyser();
      this.musicMeter = c.createAnalyser();
      this.voice.connect(this.voiceMeter);
      this.music.connect(this.musicMeter);
      this.voice.connect(c.destination);
      this.music.connect(c.destination);
    },
    async loadSongs(manifest) {
      if (!this.ctx) return;
      await Promise.all(Object.entries(manifest).map(async ([key, s]) => {
        try {
          const data = await (await fetch(s.file)).arrayBuffer();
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
      src.connect(this.voice);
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
      gain.connect(this.music);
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
  const off = document.createElement('canvas');
  off.width = 320;
  off.height = 200;
  const offCtx = off.getContext('2d');
  const image = offCtx.createImageData(320, 200);
  const page = {
    canvas,
    last: null,        // {page, palette} as last drawn
    frames: 0,
    firstDrawAt: null,
    draw(rgba, page0, pal, x, y, w, h) {
      image.data.set(rgba);
      offCtx.putImageData(image, 0, 0);
      const ctx = canvas.getContext('2d');
      ctx.imageSmoothingEnabled = false;
      ctx.fillStyle = '#000';
      ctx.fillRect(0, 0, canvas.width, canvas.height);
      ctx.drawImage(off, 0, 0, 320, 200, x, y, w, h);
      this.last = { page: page0.slice(), palette: pal.slice() };
      this.frames++;
      if (this.firstDrawAt === null) this.firstDrawAt = performance.now();
    },
    textMode(on) {
      const con = $('console');
      con.style.display = on && con.textContent ? 'block' : 'none';
      if (on) canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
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
    ended(status) {
      audio.songStop();
      audio.sampleStop();
      const text = $('console').textContent.trim();
      $('end-text').textContent = status === 0 ? 'Turncoat has ended.'
        : 'Turncoat has ended' + (text ? ': ' + text : '.');
      $('end').hidden = false;
      $('again').focus();
      window.turncoatEnded = status;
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

  async function importRecords(list) {
    if (!Module.FS || !list.length) return;
    const chosen = {};
    for (const f of list) {
      const bytes = new Uint8Array(await f.arrayBuffer());
      const ptr = Module._malloc(Math.max(1, bytes.length));
      Module.HEAPU8.set(bytes, ptr);
      const verdict = Module.ccall('tc_check_roster', 'string', ['number', 'number'], [ptr, bytes.length]);
      Module._free(ptr);
      const [kind, why] = verdict.split('|');
      if (kind !== 'vembrost.dat' && kind !== 'vembyros.dat') {
        say(f.name + ' was not imported: ' + why + ' Nothing was changed.', true);
        return;
      }
      if (chosen[kind]) {
        say('Two files hold the same roster (' + kind + '). Nothing was changed.', true);
        return;
      }
      chosen[kind] = bytes;
    }
    for (const [name, bytes] of Object.entries(chosen)) Module.FS.writeFile(PLAY_DIR + '/' + name, bytes);
    await records.persist();
    say('Imported ' + Object.keys(chosen).join(' and ') + '.');
  }

  $('fullscreen').addEventListener('click', () => { page.toggleFullscreen(); canvas.focus(); });
  $('export').addEventListener('click', () => { exportRecords(); canvas.focus(); });
  $('import').addEventListener('click', () => $('import-file').click());
  $('import-file').addEventListener('change', (e) => {
    importRecords(Array.from(e.target.files)).finally(() => { e.target.value = ''; canvas.focus(); });
  });
  $('again').addEventListener('click', () => location.reload());

  // ---- start -----------------------------------------------------------------
  async function fetchJson(url) {
    const r = await fetch(url);
    if (!r.ok) throw new Error(url + ': ' + r.status);
    return r.json();
  }

  async function prepare() {
    audio.init();
    const [files, songs] = await Promise.all([fetchJson('data/files.json'), fetchJson('songs/songs.json')]);
    const [data, saved] = await Promise.all([
      Promise.all(files.map(async (name) => {
        const r = await fetch('data/' + name);
        if (!r.ok) throw new Error('data/' + name + ': ' + r.status);
        return [name, new Uint8Array(await r.arrayBuffer())];
      })),
      store.open().then(() => store.readAll()),
      audio.loadSongs(songs),
    ]);
    return { data, saved };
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
      play.focus();
      window.turncoatReady = true;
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
    Module.callMain(seed !== null ? ['--seed', seed] : []);
  });

  Object.assign(Module, { tcPage: page, tcAudio: audio, tcRecords: records });
  window.turncoat = { page, audio, records, Module, say };
  prepare().then(startModule, (e) => failed(String(e && e.message || e)));
})();
