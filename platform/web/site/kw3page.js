// The page around the program: it fetches the two archives into the program's file system,
// shows the PC's screen on the canvas at a whole-number scale, turns the visitor's keys and
// mouse into the PC's input, plays the sound kit's output through Web Audio and, when the
// run ends, shows the PC's console (the log and the exit text) in place of the screen.
//
// The program's side of each of these is in platform/web/*.cpp, which calls Module.kw3host.
// window.kw3 holds what the page knows about the run, for the curious and for the tests.
'use strict';

(function () {
  const ARCHIVES = ['kw3.pak', 'kw3.paq'];
  // How far ahead of playback the mixed sound is queued: enough to ride over the frame the
  // program spends between two visits to the browser, short enough for fades to follow.
  const AUDIO_LEAD_S = 0.1;

  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const consoleText = document.getElementById('console');
  const hint = document.getElementById('hint');
  const loading = document.getElementById('loading');
  const loadText = document.getElementById('loadtext');
  const progressBar = document.getElementById('progressbar');
  const context2d = canvas.getContext('2d', { alpha: false });

  const kw3 = {
    state: 'loading',     // loading, running, ended, failed
    startedAt: null,      // performance.now() when main began
    videoOpenedAt: null,  // when the program set its graphics mode
    firstFrameAt: null,   // when the first frame was put on the canvas
    frames: 0,            // frames put on the canvas (only changed ones are)
    frameTimes: [],       // their times, the last few thousand
    rests: 0,             // short rests of a program that only polls, and their time
    restMs: 0,
    exitStatus: null,
    output: '',           // everything the program wrote to its console
    onFrame: [],          // functions (pixels, width, height, time) called at each frame
    soundAllowed: false,
    audio: null,
    audioLevel() {
      const a = this.audio;
      if (!a) return { peak: 0, heardFrames: 0, unheardFrames: 0, underruns: 0, state: 'none' };
      const since = performance.now() - 1000;
      let peak = 0;
      for (const [t, p] of a.levels) if (t >= since && p > peak) peak = p;
      return {
        peak, heardFrames: a.heardFrames, unheardFrames: a.unheardFrames,
        underruns: a.underruns, state: a.ctx.state, rate: a.ctx.sampleRate,
      };
    },
  };
  window.kw3 = kw3;

  // --- the screen ---------------------------------------------------------------------------
  let screenWidth = 640, screenHeight = 480;

  // The largest whole scale of device pixels that fits; a window smaller than the screen
  // shows it smaller, keeping its shape.
  function layout() {
    const dpr = window.devicePixelRatio || 1;
    const availW = stage.clientWidth * dpr, availH = stage.clientHeight * dpr;
    let scale = Math.floor(Math.min(availW / screenWidth, availH / screenHeight));
    if (scale < 1) scale = Math.min(availW / screenWidth, availH / screenHeight);
    canvas.style.width = (screenWidth * scale / dpr) + 'px';
    canvas.style.height = (screenHeight * scale / dpr) + 'px';
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
    canvas.focus();
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);

  // --- input --------------------------------------------------------------------------------
  // Three numbers an event, as platform/web/host_web.cpp reads them.
  const WEB_KEY = 1, WEB_CHAR = 2, WEB_MOVE = 3, WEB_BUTTON = 4;
  const EXT = 0x100;
  const DOS_KEYS = {
    Escape: 27, Enter: 13, Backspace: 8, Tab: 9,
    ArrowLeft: EXT | 75, ArrowRight: EXT | 77, ArrowUp: EXT | 72, ArrowDown: EXT | 80,
    Home: EXT | 71, End: EXT | 79, PageUp: EXT | 73, PageDown: EXT | 81,
    Insert: EXT | 82, Delete: EXT | 83,
  };
  for (let i = 1; i <= 10; ++i) DOS_KEYS['F' + i] = EXT | (58 + i);
  // The degree sign (code 248) ends the show at once. Most keyboards have no key for it, so
  // the key left of 1 gives it whatever its label (on German keyboards it carries the
  // degree sign already).
  const DEGREE = 248;

  const restChannel = new MessageChannel();
  let queue = [];
  let wake = null;  // set while the program waits for input
  function put(kind, a, b) {
    if (kw3.state !== 'running') return;
    queue.push(kind, a | 0, b | 0);
    if (queue.length > 3 * 4096) queue.splice(0, 3);  // a stalled program keeps the newest
    if (wake) wake();
  }

  // The browser lets a page play sound only after a click or a key. That first gesture
  // starts the sound and goes no further, so it cannot cut the intro short.
  function firstGesture() {
    if (kw3.soundAllowed) return false;
    kw3.soundAllowed = true;
    hint.classList.add('done');
    if (kw3.audio) kw3.audio.ctx.resume().catch(() => {});
    return true;
  }

  let swallowUp = -1;
  window.addEventListener('keydown', (e) => {
    if (e.altKey && e.key === 'Enter') {
      e.preventDefault();
      toggleFullscreen();
      return;
    }
    if ((e.ctrlKey && !e.altKey) || e.metaKey) return;  // the browser's own shortcuts
    if (kw3.state !== 'running') return;
    let kind = 0, code = 0;
    if (e.code === 'Backquote') {
      kind = WEB_KEY; code = DEGREE;
    } else if (e.key in DOS_KEYS) {
      kind = WEB_KEY; code = DOS_KEYS[e.key];
    } else if ([...e.key].length === 1) {
      kind = WEB_CHAR; code = e.key.codePointAt(0);
    }
    if (!kind) return;
    e.preventDefault();
    if (firstGesture()) return;
    put(kind, code, 0);
  });

  function screenPoint(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * screenWidth / r.width);
    const y = Math.floor((e.clientY - r.top) * screenHeight / r.height);
    return [Math.max(0, Math.min(screenWidth - 1, x)), Math.max(0, Math.min(screenHeight - 1, y))];
  }
  const BUTTONS = { 0: 0, 2: 1, 1: 2 };  // left, right, middle
  canvas.addEventListener('pointermove', (e) => put(WEB_MOVE, ...screenPoint(e)));
  canvas.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    canvas.focus();
    if (!(e.button in BUTTONS)) return;
    canvas.setPointerCapture(e.pointerId);
    if (firstGesture()) {
      swallowUp = e.button;
      return;
    }
    put(WEB_MOVE, ...screenPoint(e));
    put(WEB_BUTTON, BUTTONS[e.button], 1);
  });
  canvas.addEventListener('pointerup', (e) => {
    if (!(e.button in BUTTONS)) return;
    if (swallowUp === e.button) {
      swallowUp = -1;
      return;
    }
    put(WEB_MOVE, ...screenPoint(e));
    put(WEB_BUTTON, BUTTONS[e.button], 0);
  });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  stage.addEventListener('pointerdown', (e) => {
    if (e.target !== canvas && kw3.state === 'running') firstGesture();
  });

  // --- sound --------------------------------------------------------------------------------
  function audioOpen(rate, channels) {
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return 0;
    let ctx;
    try {
      ctx = new AC({ sampleRate: rate, latencyHint: 'interactive' });
    } catch (e) {
      try { ctx = new AC(); } catch (e2) { return 0; }
    }
    kw3.audio = {
      ctx, rate, channels, live: false, next: 0, owed: 0, last: performance.now(),
      heardFrames: 0, unheardFrames: 0, underruns: 0, levels: [],
    };
    if (kw3.soundAllowed) ctx.resume().catch(() => {});
    return 1;
  }

  // Frames to mix now. While the page may play, the queue is topped up to the lead; before
  // that, the song runs on unheard at the clock's pace.
  function audioDue() {
    const a = kw3.audio;
    if (!a) return 0;
    const now = performance.now();
    if (a.ctx.state === 'running') {
      const t = a.ctx.currentTime;
      if (!a.live || a.next < t) {
        if (a.live) ++a.underruns;
        a.live = true;
        a.next = t + 0.02;
      }
      a.last = now;
      a.owed = 0;
      const ahead = a.next - t;
      return ahead < AUDIO_LEAD_S ? Math.ceil((AUDIO_LEAD_S - ahead) * a.rate) : 0;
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
    let peak = 0;
    for (let i = 0; i < samples.length; ++i) {
      const v = Math.abs(samples[i] - offset);
      if (v > peak) peak = v;
    }
    const buffer = a.ctx.createBuffer(ch, frames, a.rate);
    for (let c = 0; c < ch; ++c) {
      const out = buffer.getChannelData(c);
      for (let i = 0; i < frames; ++i) out[i] = (samples[i * ch + c] - offset) * scale;
    }
    const source = a.ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(a.ctx.destination);
    source.start(a.next);
    a.next += frames / a.rate;
    a.heardFrames += frames;
    const now = performance.now();
    a.levels.push([now, peak * scale]);
    while (a.levels.length && a.levels[0][0] < now - 2000) a.levels.shift();
  }

  function audioClose() {
    const a = kw3.audio;
    if (a && a.ctx.state !== 'closed') a.ctx.close().catch(() => {});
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

  function fail(message) {
    kw3.state = 'failed';
    loading.hidden = true;
    print(message);
    showConsole();
  }

  // An ExitStatus is how the runtime leaves the program's flow at its end; it is no error.
  function isExit(reason) { return reason && reason.name === 'ExitStatus'; }
  window.addEventListener('unhandledrejection', (e) => { if (isExit(e.reason)) e.preventDefault(); });
  window.addEventListener('error', (e) => { if (isExit(e.error)) e.preventDefault(); });

  async function fetchArchives() {
    const totals = ARCHIVES.map(() => 0), done = ARCHIVES.map(() => 0);
    const show = () => {
      const total = totals.reduce((s, v) => s + v, 0);
      const got = done.reduce((s, v) => s + v, 0);
      progressBar.style.width = (total ? Math.min(100, 100 * got / total) : 0) + '%';
      loadText.textContent = 'Loading the show\u2026 ' + (got / 1048576).toFixed(1) + ' MB' +
                             (total ? ' of ' + (total / 1048576).toFixed(1) + ' MB' : '');
    };
    return Promise.all(ARCHIVES.map(async (name, i) => {
      const response = await fetch(name);
      if (!response.ok) throw new Error(name + ': ' + response.status + ' ' + response.statusText);
      totals[i] = Number(response.headers.get('Content-Length')) || 0;
      const reader = response.body.getReader();
      const parts = [];
      for (;;) {
        const { done: end, value } = await reader.read();
        if (end) break;
        parts.push(value);
        done[i] += value.length;
        show();
      }
      const bytes = new Uint8Array(done[i]);
      let at = 0;
      for (const p of parts) { bytes.set(p, at); at += p.length; }
      return [name, bytes];
    }));
  }

  const params = new URLSearchParams(location.search);
  const args = (params.get('args') || '').split(' ').filter((s) => s.length);

  window.Module = {
    arguments: args,
    print,
    printErr: print,
    preRun: [() => {
      Module.addRunDependency('kw3-archives');
      fetchArchives().then((files) => {
        for (const [name, bytes] of files) Module.FS.writeFile('/' + name, bytes);
        loading.hidden = true;
        kw3.state = 'running';
        kw3.startedAt = performance.now();
        Module.removeRunDependency('kw3-archives');
      }, (err) => fail('The show could not be loaded: ' + err.message));
    }],
    onExit(status) {
      kw3.exitStatus = status;
      kw3.state = 'ended';
      audioClose();
      print('\n[the program ended with exit status ' + status + '; reload the page to run it again]');
      showConsole();
    },
    onAbort(what) { fail('The program stopped: ' + what); },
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
          ms = Math.max(1, Math.min(ms, Math.floor(lead - AUDIO_LEAD_S * 500)));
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
      audioOpen, audioDue, audioPush, audioClose,
      quit() { audioClose(); },
    },
  };
  layout();
})();
