// The page around the program: it fetches the program and the two archives at once, shows
// the PC's screen on the canvas on whole device pixels, turns the visitor's keys, mouse
// and touches into the PC's input, plays the sound kit's output through Web Audio once the
// visitor has pressed something, and, when the run ends, shows the PC's console (the log
// and the exit text) in place of the screen. What keeps it from running is said on the page.
//
// The program's side of each of these is in platform/web/*.cpp, which calls Module.kw3host.
// window.kw3 holds what the page knows about the run, for the curious and for the tests.
'use strict';

(function () {
  // The files of the run and their sizes, written by the build (platform/web/finish-site.mjs).
  const manifest = window.KW3_MANIFEST;
  const FILES = ['kw3report.js', 'kw3report.wasm', 'kw3.pak', 'kw3.paq'];
  // How far ahead of playback the mixed sound is queued. The browser pays for each buffer,
  // whatever its length, so once the queue is down to AUDIO_LOW_S it is filled to
  // AUDIO_HIGH_S in one: a buffer or two a second. Changes do not wait for the queue:
  // the volume is applied here as the program sets it, ramped over one of the kit's
  // blocks (AUDIO_RAMP_FRAMES) as the kit ramps it, and a song that starts or stops replaces
  // the queue AUDIO_RESTART_S ahead of playback, time enough for the audio thread.
  const AUDIO_LOW_S = 0.35, AUDIO_HIGH_S = 1.0;
  const AUDIO_RAMP_FRAMES = 1024, AUDIO_RESTART_S = 0.03;
  // A rest of the program ends before the queue is down to AUDIO_LOW_S; a wake that finds
  // it within one of the program's longest rests (platform/idle.h) of that tops it up, so
  // that the program does not wake for the sound alone.
  const AUDIO_TOP_UP_S = AUDIO_LOW_S + 0.1;

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen'), stage = $('stage'), consoleText = $('console');
  const play = $('play'), playText = $('playtext'), message = $('message');
  const loading = $('loading'), loadText = $('loadtext'), progressBar = $('progressbar');
  const context2d = canvas.getContext('2d', { alpha: false });

  const kw3 = {
    state: 'loading',     // loading, running, ended, failed
    failure: null,        // what stopped it: file, wasm, missing, truncated, network, stopped
    startedAt: null,      // performance.now() when main began
    videoOpenedAt: null,  // when the program set its graphics mode
    firstFrameAt: null,   // when the first frame was put on the canvas
    frames: 0,            // frames put on the canvas (only changed ones are)
    frameTimes: [],       // their times, the last few thousand
    rests: 0,             // rests of a program that only polls, and their time
    restMs: 0,
    exitStatus: null,
    output: '',           // everything the program wrote to its console
    onFrame: [],          // functions (pixels, width, height, time) called at each frame
    soundAllowed: false,  // the browser plays the page's sound
    layout: null,         // how the screen is placed: scale, device pixels
    audio: null,
    audioLevel() {
      const a = this.audio;
      if (!a) return { peak: 0, heardFrames: 0, unheardFrames: 0, underruns: 0, state: 'none' };
      // The loudest stretch heard in the last second, at the volume it is heard with now.
      const t = a.ctx ? a.ctx.currentTime : 0;
      const volume = a.output ? a.output.gain.value : a.volume;
      let peak = 0;
      for (const [at, p] of a.levels) if (at >= t - 1 && at <= t && p > peak) peak = p;
      return {
        peak: peak * volume, heardFrames: a.heardFrames, unheardFrames: a.unheardFrames,
        underruns: a.underruns, state: a.ctx ? a.ctx.state : 'none', rate: a.rate,
        queued: a.ctx && a.live ? Math.max(0, a.next - t) : 0, buffers: a.buffers,
        restarts: a.restarts, restartLead: a.restartLead,
        latency: a.ctx ? (a.ctx.baseLatency || 0) + (a.ctx.outputLatency || 0) : 0,
      };
    },
  };
  window.kw3 = kw3;

  // --- what keeps the show from running -----------------------------------------------------
  function fail(kind, text, detail) {
    if (kw3.state === 'failed') return;
    kw3.state = 'failed';
    kw3.failure = kind;
    loading.hidden = true;
    play.classList.add('done');
    canvas.classList.remove('on');
    message.hidden = false;
    message.textContent = text;
    if (detail) {
      const p = document.createElement('p');
      p.textContent = detail;
      message.append(p);
    }
    audioClose();
  }

  // --- the screen ---------------------------------------------------------------------------
  let screenWidth = 640, screenHeight = 480;

  // Where the visitor has room for a whole scale, the screen takes the largest whole number
  // of device pixels for each of its pixels, placed on whole device pixels, so that every
  // pixel is a sharp square of the same size. Where there is less room than the screen's
  // own size (a phone), it fills what there is, nearest neighbour.
  function layout() {
    const dpr = window.devicePixelRatio || 1;
    const r = stage.getBoundingClientRect();
    const left = Math.ceil(r.left * dpr - 0.01), top = Math.ceil(r.top * dpr - 0.01);
    const availW = Math.floor(r.right * dpr + 0.01) - left;
    const availH = Math.floor(r.bottom * dpr + 0.01) - top;
    if (availW <= 0 || availH <= 0) return;
    const whole = Math.floor(Math.min(availW / screenWidth, availH / screenHeight));
    let w, h;
    if (whole >= 1 && r.width >= screenWidth && r.height >= screenHeight) {
      w = screenWidth * whole;
      h = screenHeight * whole;
    } else {
      const f = Math.min(availW / screenWidth, availH / screenHeight);
      w = Math.floor(screenWidth * f);
      h = Math.floor(screenHeight * f);
    }
    const x = place(r.left, r.width, w / dpr, dpr), y = place(r.top, r.height, h / dpr, dpr);
    Object.assign(canvas.style, {
      left: x + 'px', top: y + 'px', width: w / dpr + 'px', height: h / dpr + 'px',
    });
    const was = kw3.layout;
    const same = was && was.width === w && was.height === h && was.dpr === dpr;
    kw3.layout = { dpr, scale: w / screenWidth, x: Math.round(x * dpr), y: Math.round(y * dpr), width: w, height: h,
                   devicePixels: same ? was.devicePixels : null };
  }
  // Where the screen goes along one axis, in CSS pixels: near the middle, on a whole CSS
  // pixel that is a whole device pixel too (browsers place some layers on whole CSS
  // pixels), else on a whole device pixel.
  function place(start, room, size, dpr) {
    const middle = start + (room - size) / 2;
    const fits = (c) => c >= start - 0.01 && c + size <= start + room + 0.01;
    for (let d = 0; d <= 16; ++d) {
      for (const c of [Math.floor(middle) - d, Math.floor(middle) + d + 1]) {
        if (fits(c) && Math.abs(c * dpr - Math.round(c * dpr)) < 1e-6) return c;
      }
    }
    return Math.max(Math.ceil(start * dpr), Math.round(middle * dpr)) / dpr;
  }

  // The browser's own count of the canvas's device pixels, kept for the curious: it equals
  // the layout's where the placement is exact. A new ratio (a zoom) is laid out afresh.
  if (window.ResizeObserver) {
    new ResizeObserver(layout).observe(stage);
    try {
      new ResizeObserver((entries) => {
        const box = entries[0].devicePixelContentBoxSize && entries[0].devicePixelContentBoxSize[0];
        if (!box || !kw3.layout) return;
        if (kw3.layout.dpr !== (window.devicePixelRatio || 1)) layout();
        kw3.layout.devicePixels = [box.inlineSize, box.blockSize];
      }).observe(canvas, { box: 'device-pixel-content-box' });
    } catch { /* a browser without device-pixel boxes */ }
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  // A new device pixel ratio (zoom, another monitor) changes no CSS size.
  (function watchRatio() {
    const q = window.matchMedia && matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    if (!q || !q.addEventListener) return;
    q.addEventListener('change', () => { layout(); watchRatio(); }, { once: true });
  })();

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    } else if (stage.webkitRequestFullscreen) {
      stage.webkitRequestFullscreen();
    }
    canvas.focus();
  }
  $('fullscreen').addEventListener('click', toggleFullscreen);

  // --- input --------------------------------------------------------------------------------
  // Three numbers an event, as platform/web/host_web.cpp reads them.
  const WEB_KEY = 1, WEB_CHAR = 2, WEB_MOVE = 3, WEB_BUTTON = 4;
  // The named keys come from the PC's own key table, which the program hands the page as
  // Module.kw3keys when it starts (browser key name -> the number a WEB_KEY event carries).
  const namedKey = (e) => {
    const keys = window.Module && window.Module.kw3keys;
    return keys && Object.prototype.hasOwnProperty.call(keys, e.key) ? keys[e.key] : undefined;
  };
  // The degree sign (code 248) ends the show at once. Most keyboards have no key for it, so
  // the key left of 1 gives it whatever its label (on German keyboards it carries the
  // degree sign already).
  const DEGREE = 248;
  // Keys the browser owns: help, reload, fullscreen, developer tools, moving the focus.
  const browserKey = (e) => /^F\d+$/.test(e.key) || e.key === 'Tab' ||
                            (e.ctrlKey && !e.altKey) || e.metaKey;

  const restChannel = new MessageChannel();
  let queue = [];
  let wake = null;  // set while the program waits for input
  function put(kind, a, b) {
    if (kw3.state !== 'running') return;
    queue.push(kind, a | 0, b | 0);
    if (queue.length > 3 * 4096) queue.splice(0, 3);  // a stalled program keeps the newest
    if (wake) wake();
  }

  // --- the sound's gesture ------------------------------------------------------------------
  // The browser lets a page play sound only after the visitor pressed something (and not
  // every key counts: Esc does not). Until the sound plays, a press anywhere on the page
  // but its bar goes to the sound alone, whole (down and up), and is tried again at each
  // press; the program gets every press after it. The bar's buttons do their own work too.
  const takenKeys = new Set(), takenPointers = new Set();

  function startSound() {
    if (kw3.soundAllowed) return;
    const a = kw3.audio || (kw3.audio = newAudio(0, 2));
    if (!a.ctx) {
      const AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return;
      try {
        a.ctx = a.rate ? new AC({ sampleRate: a.rate, latencyHint: 'interactive' }) : new AC();
      } catch {
        try { a.ctx = new AC(); } catch { return; }
      }
      a.ctx.addEventListener('statechange', soundState);
    }
    if (a.ctx.state !== 'running') a.ctx.resume().then(soundState, () => {});
    soundState();
  }
  function soundState() {
    const a = kw3.audio;
    if (!a || !a.ctx || a.ctx.state !== 'running' || kw3.soundAllowed) return;
    kw3.soundAllowed = true;
    play.classList.add('done');
  }
  const inBar = (e) => e.target instanceof Element && e.target.closest('#bar');
  const soundPending = () => !kw3.soundAllowed && kw3.state !== 'failed' && kw3.state !== 'ended';

  window.addEventListener('keydown', (e) => {
    if (!soundPending() || browserKey(e) || e.altKey || e.repeat) return;
    startSound();
    if (!kw3.soundAllowed && e.key === 'Escape') {
      playText.textContent = 'Esc does not start the sound in this browser: tap, click or press another key';
    }
    takenKeys.add(e.code);
    e.preventDefault();
    e.stopImmediatePropagation();
  }, true);
  window.addEventListener('keyup', (e) => {
    if (!takenKeys.delete(e.code)) return;
    if (soundPending()) startSound();
    e.stopImmediatePropagation();
  }, true);
  for (const type of ['pointerdown', 'pointerup', 'pointercancel']) {
    window.addEventListener(type, (e) => {
      if (inBar(e)) {
        if (type !== 'pointercancel' && soundPending()) startSound();
        return;
      }
      if (type === 'pointerdown') {
        if (!soundPending()) return;
        takenPointers.add(e.pointerId);
      } else if (!takenPointers.delete(e.pointerId)) {
        return;
      }
      // A touch counts as a gesture only when the finger lifts.
      if (type !== 'pointercancel' && soundPending()) startSound();
      e.preventDefault();
      e.stopImmediatePropagation();
    }, true);
  }

  // --- keys and pointer for the program -----------------------------------------------------
  window.addEventListener('keydown', (e) => {
    if (e.altKey && e.key === 'Enter') {
      e.preventDefault();
      toggleFullscreen();
      return;
    }
    if (browserKey(e) || kw3.state !== 'running') return;
    if (e.target instanceof Element && e.target.closest('#bar') && (e.key === 'Enter' || e.key === ' ')) {
      return;  // a button of the bar pressed from the keyboard
    }
    let kind = 0, code = 0;
    if (e.code === 'Backquote') {
      kind = WEB_KEY; code = DEGREE;
    } else if (namedKey(e) !== undefined) {
      kind = WEB_KEY; code = namedKey(e);
    } else if ([...e.key].length === 1) {
      kind = WEB_CHAR; code = e.key.codePointAt(0);
    }
    if (!kind) return;
    e.preventDefault();
    put(kind, code, 0);
  });

  function screenPoint(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * screenWidth / r.width);
    const y = Math.floor((e.clientY - r.top) * screenHeight / r.height);
    return [Math.max(0, Math.min(screenWidth - 1, x)), Math.max(0, Math.min(screenHeight - 1, y))];
  }
  const BUTTONS = { 0: 0, 2: 1, 1: 2 };  // left, right, middle
  const down = new Map();  // pointer id: the PC's button it holds down
  canvas.addEventListener('pointermove', (e) => put(WEB_MOVE, ...screenPoint(e)));
  canvas.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    canvas.focus();
    if (!(e.button in BUTTONS)) return;
    canvas.setPointerCapture(e.pointerId);
    down.set(e.pointerId, BUTTONS[e.button]);
    put(WEB_MOVE, ...screenPoint(e));
    put(WEB_BUTTON, BUTTONS[e.button], 1);
  });
  // A touch the browser takes over (a scroll, a system gesture) ends with pointercancel:
  // the PC's button is let go all the same.
  const release = (e) => {
    if (!down.has(e.pointerId)) return;
    const button = down.get(e.pointerId);
    down.delete(e.pointerId);
    if (e.type === 'pointerup') put(WEB_MOVE, ...screenPoint(e));
    put(WEB_BUTTON, button, 0);
  };
  canvas.addEventListener('pointerup', release);
  canvas.addEventListener('pointercancel', release);
  canvas.addEventListener('lostpointercapture', release);
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // What only keys can do, for touch screens: the credits (and ending them), leaving at once.
  const barKey = (id, code) => $(id).addEventListener('click', () => {
    put(WEB_KEY, code, 0);
    canvas.focus();
  });
  barKey('key-esc', 27);
  barKey('key-leave', DEGREE);

  // --- sound --------------------------------------------------------------------------------
  function newAudio(rate, channels) {
    return {
      ctx: null, rate, channels, live: false, next: 0, owed: 0, last: performance.now(),
      heardFrames: 0, unheardFrames: 0, underruns: 0, levels: [],
      output: null,   // the gain node all buffers play through: the program's volume
      volume: 0,      // the volume last set, 0 to 1
      gainAt: 0,      // the time of the gain's last scheduled change
      nodes: [],      // the queued buffers: { source, start, end } in the context's time
      buffers: 0,     // buffers queued
      restarts: 0,    // times the queue was replaced, and how far ahead of playback
      restartLead: 0,
    };
  }

  // Where the program's volume goes: a gain between the queued buffers and the speakers.
  function audioOutput(a) {
    if (!a.output) {
      a.output = a.ctx.createGain();
      a.output.gain.value = a.volume;
      a.output.connect(a.ctx.destination);
    }
    return a.output;
  }

  // The program set the volume: heard from now on, ramped over one of the kit's blocks
  // from where the last change went (jump: at once, a song just started).
  function audioGain(volume, jump) {
    const a = kw3.audio;
    if (!a) return;
    a.volume = volume;
    if (!a.ctx || !a.live) {
      if (a.output) a.output.gain.value = volume;
      return;
    }
    const param = audioOutput(a).gain;
    const now = a.ctx.currentTime;
    if (jump) {
      const at = Math.max(now, a.gainAt);
      param.setValueAtTime(volume, at);
      a.gainAt = at;
      return;
    }
    // A ramp runs from the change before it: one long past is first pinned to now.
    if (a.gainAt < now) param.setValueAtTime(param.value, now);
    const end = Math.max(now + AUDIO_RAMP_FRAMES / a.rate, a.gainAt + 1 / a.rate);
    param.linearRampToValueAtTime(volume, end);
    a.gainAt = end;
  }

  // A song started or stopped: what is queued beyond a moment from now is dropped, and the
  // kit mixes again from there.
  function audioRestart() {
    const a = kw3.audio;
    if (!a || !a.live) return;
    const t0 = a.ctx.currentTime + AUDIO_RESTART_S;
    if (a.next <= t0) return;
    ++a.restarts;
    a.restartLead = a.next - a.ctx.currentTime;
    for (const n of a.nodes) {
      if (n.end <= t0) continue;
      n.source.stop(Math.max(t0, n.start));
      a.heardFrames -= Math.round((n.end - Math.max(t0, n.start)) * a.rate);
      n.end = Math.max(t0, n.start);
    }
    a.nodes = a.nodes.filter((n) => n.end > n.start);
    a.levels = a.levels.filter(([t]) => t < t0);
    a.next = t0;
  }

  // The context itself is made on the visitor's first press (startSound): made earlier, it
  // could not play anyway, and making one holds up the page for tens of milliseconds.
  function audioOpen(rate, channels) {
    if (!(window.AudioContext || window.webkitAudioContext)) return 0;
    const a = kw3.audio;
    if (a && a.ctx) {
      Object.assign(a, { rate, channels, live: false, owed: 0, last: performance.now() });
    } else {
      kw3.audio = newAudio(rate, channels);
    }
    return 1;
  }

  // Frames to mix now. While the page plays, the queue is topped up to the lead; before
  // that, the song runs on unheard at the clock's pace.
  function audioDue() {
    const a = kw3.audio;
    if (!a || !a.rate) return 0;
    const now = performance.now();
    if (a.ctx && a.ctx.state === 'running') {
      const t = a.ctx.currentTime;
      if (!a.live || a.next < t) {
        if (a.live) ++a.underruns;
        if (!a.live && a.output) {
          a.output.gain.cancelScheduledValues(0);
          a.output.gain.value = a.volume;
          a.gainAt = 0;
        }
        a.live = true;
        a.next = t + 0.02;
      }
      a.last = now;
      a.owed = 0;
      const ahead = a.next - t;
      return ahead < AUDIO_TOP_UP_S ? Math.ceil((AUDIO_HIGH_S - ahead) * a.rate) : 0;
    }
    a.live = false;
    a.owed += (now - a.last) / 1000 * a.rate;
    a.last = now;
    return a.owed > 0 ? Math.ceil(a.owed) : 0;
  }

  function audioPush(samples, frames, bits) {
    const a = kw3.audio;
    if (!a) return;
    const ch = a.channels;
    if (!a.live) {
      a.owed -= frames;
      a.unheardFrames += frames;
      return;
    }
    const scale = bits === 16 ? 1 / 32768 : 1 / 128;
    const offset = bits === 16 ? 0 : 128;
    const buffer = a.ctx.createBuffer(ch, frames, a.rate);
    const left = buffer.getChannelData(0), right = ch > 1 ? buffer.getChannelData(1) : null;
    // With the level of each stretch of about 23 ms, by when it will be heard, before the
    // volume. One pass over the samples: a second of them comes at once.
    const stretch = 1024;
    for (let f = 0; f < frames; f += stretch) {
      const end = Math.min(frames, f + stretch);
      let peak = 0;
      if (right) {
        for (let i = f, j = 2 * f; i < end; ++i, j += 2) {
          const l = samples[j] - offset, r = samples[j + 1] - offset;
          left[i] = l * scale;
          right[i] = r * scale;
          const m = Math.max(l, -l, r, -r);
          if (m > peak) peak = m;
        }
      } else {
        for (let i = f; i < end; ++i) {
          const v = samples[i] - offset;
          left[i] = v * scale;
          if (v > peak) peak = v; else if (-v > peak) peak = -v;
        }
      }
      a.levels.push([a.next + f / a.rate, peak * scale]);
    }
    const source = a.ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(audioOutput(a));
    source.start(a.next);
    const t = a.ctx.currentTime;
    a.nodes = a.nodes.filter((n) => n.end > t);
    a.nodes.push({ source, start: a.next, end: a.next + frames / a.rate });
    a.next += frames / a.rate;
    a.heardFrames += frames;
    ++a.buffers;
    while (a.levels.length && a.levels[0][0] < t - 2) a.levels.shift();
  }

  function audioClose() {
    const a = kw3.audio;
    if (a && a.ctx && a.ctx.state !== 'closed') a.ctx.close().catch(() => {});
  }

  // --- the run ------------------------------------------------------------------------------
  function showConsole() {
    canvas.classList.remove('on');
    consoleText.hidden = false;
    consoleText.textContent = kw3.output;
  }

  function print(text) {
    kw3.output += text + '\n';
    if (!consoleText.hidden) consoleText.textContent = kw3.output;
  }

  // An ExitStatus is how the runtime leaves the program's flow at its end; it is no error.
  function isExit(reason) { return reason && reason.name === 'ExitStatus'; }
  window.addEventListener('unhandledrejection', (e) => { if (isExit(e.reason)) e.preventDefault(); });
  window.addEventListener('error', (e) => { if (isExit(e.error)) e.preventDefault(); });

  const MB = (n) => (n / 1048576).toFixed(1);
  // Every file at once, each checked against the size the build wrote down.
  function fetchAll() {
    const total = FILES.reduce((s, f) => s + manifest.files[f].size, 0);
    let got = 0;
    const show = () => {
      progressBar.style.width = Math.min(100, 100 * got / total) + '%';
      loadText.textContent = `Loading the show\u2026 ${MB(got)} MB of ${MB(total)} MB`;
    };
    show();
    return Promise.all(FILES.map(async (key) => {
      const { name, size } = manifest.files[key];
      let response;
      try {
        response = await fetch(name);
      } catch (e) {
        throw Object.assign(new Error(`${key} could not be fetched: the connection failed (${e.message}).`),
                            { kind: 'network' });
      }
      if (!response.ok) {
        throw Object.assign(new Error(`${key} is missing on the server (${response.status} ${response.statusText}).`),
                            { kind: 'missing' });
      }
      const bytes = new Uint8Array(size);
      let at = 0, extra = 0;
      const reader = response.body.getReader();
      for (;;) {
        let part;
        try {
          part = await reader.read();
        } catch (e) {
          throw Object.assign(new Error(`${key} broke off after ${at} of ${size} bytes.`), { kind: 'truncated' });
        }
        if (part.done) break;
        const v = part.value, n = Math.min(v.length, size - at);
        bytes.set(v.subarray(0, n), at);
        at += n;
        extra += v.length - n;
        got += n;
        show();
      }
      if (at !== size || extra) {
        throw Object.assign(new Error(`${key} has ${at + extra} bytes instead of ${size}: ` +
                                      'it is cut off or from another build.'), { kind: 'truncated' });
      }
      return bytes;
    }));
  }

  function start([program, wasm, pak, paq]) {
    const params = new URLSearchParams(location.search);
    window.Module = {
      arguments: (params.get('args') || '').split(' ').filter((s) => s.length),
      wasmBinary: wasm,
      print,
      printErr: print,
      preRun: [() => {
        Module.FS.writeFile('/kw3.pak', pak);
        Module.FS.writeFile('/kw3.paq', paq);
        loading.hidden = true;
        kw3.state = 'running';
        kw3.startedAt = performance.now();
      }],
      onExit(status) {
        kw3.exitStatus = status;
        kw3.state = 'ended';
        play.classList.add('done');
        audioClose();
        print('\n[the program ended with exit status ' + status + '; reload the page to run it again]');
        showConsole();
      },
      onAbort(what) {
        fail('stopped', 'The program stopped with an error.', String(what));
      },
      kw3host: {
        yield(idle) {
          return new Promise((resolve) => {
            let finished = false;
            const finish = () => {
              if (finished) return;
              finished = true;
              if (wake === finish) wake = null;
              resolve();
            };
            if (idle) wake = finish;
            if (document.hidden) {
              setTimeout(finish, idle ? 10 : 0);
            } else {
              // Back to the program just after the browser has painted this display frame.
              requestAnimationFrame(() => setTimeout(finish, 0));
            }
          });
        },
        // A rest of the program, which only polls; input ends it early, and it ends in time
        // to top up the sound's queue. A short timer is set from a message task, not from
        // the timer that resumed the program: the browser stretches chained timers to 4 ms,
        // and rests that long would space the show's passes wider than the 6 ms steps of
        // the music's fades, which would then slow down.
        rest(ms) {
          const from = performance.now();
          const a = kw3.audio;
          if (a && a.live) {
            const lead = (a.next - a.ctx.currentTime) * 1000;
            ms = Math.max(1, Math.min(ms, Math.floor(lead - AUDIO_LOW_S * 1000)));
          }
          return new Promise((resolve) => {
            let finished = false;
            const finish = () => {
              if (finished) return;
              finished = true;
              ++kw3.rests;
              kw3.restMs += performance.now() - from;
              if (wake === finish) wake = null;
              resolve();
            };
            wake = finish;
            if (ms >= 4) {
              setTimeout(finish, ms);
            } else {
              restChannel.port1.onmessage = () => setTimeout(finish, ms);
              restChannel.port2.postMessage(0);
            }
          });
        },
        takeInput(max) {
          return queue.splice(0, 3 * Math.min(max, queue.length / 3));
        },
        videoOpen(width, height) {
          screenWidth = width;
          screenHeight = height;
          canvas.width = width;
          canvas.height = height;
          canvas.classList.add('on');
          consoleText.hidden = true;
          kw3.videoOpenedAt = performance.now();
          layout();
          canvas.focus();
        },
        videoPresent(pixels, width, height, firstRow, rowCount) {
          context2d.putImageData(new ImageData(pixels, width, height), 0, 0,
                                 0, firstRow, width, rowCount);
          const now = performance.now();
          if (kw3.firstFrameAt === null) kw3.firstFrameAt = now;
          ++kw3.frames;
          kw3.frameTimes.push(now);
          if (kw3.frameTimes.length > 4096) kw3.frameTimes.splice(0, 1024);
          for (const f of kw3.onFrame) f(pixels, width, height, now);
        },
        videoClose() { showConsole(); },
        audioOpen, audioDue, audioPush, audioClose, audioGain, audioRestart,
        quit() { audioClose(); },
      },
    };
    const script = document.createElement('script');
    script.src = URL.createObjectURL(new Blob([program], { type: 'text/javascript' }));
    script.onerror = () => fail('stopped', 'The program could not be started.');
    document.body.append(script);
  }

  layout();
  if (location.protocol === 'file:') {
    fail('file', 'This page was opened as a file from the disk, and browsers do not let such a ' +
         'page load the show. Serve its folder with a web server and open it from there.',
         'From a copy of the source: make serve-web, then open http://127.0.0.1:8000/.');
  } else if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('wasm', 'This browser cannot run WebAssembly, which the show needs. A current ' +
         'Firefox, Chrome, Edge or Safari can (WebAssembly may also be turned off in its settings).');
  } else if (!manifest || !manifest.files || FILES.some((f) => !manifest.files[f])) {
    fail('missing', 'This copy of the page does not say which files make up the show: it is ' +
         'incomplete. Build it again (make web).');
  } else {
    fetchAll().then(start, (e) => fail(e.kind || 'network', 'The show could not be loaded.', e.message));
  }
})();
