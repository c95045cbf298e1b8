// Figures of the browser build in the machine's headless Chromium, each beside an anchor
// measured in the same run (a measurement, not a test: it prints, it does not judge).
//
//     node tests/web/measure.mjs SITE_DIR [IDLE_SECONDS]
//
// Start: from the start of navigation to the first frame on the canvas, on the local
// server and at 10 Mbit/s with a 40 ms round trip, against a page that fetches the same
// files all at once and draws one frame; the bytes the server sent for a first visit and a
// return visit. Idle: the share of one core that all of Chromium's processes take in the
// idle show, in a visible and in a hidden tab, against a page that only plays silence;
// besides, frames, rests and sound buffers per second and the frames of a slide's
// cross-fade. Sound: what the speakers get over a whole visit, its dropouts and clicks,
// and how far behind the program a change of the sound is heard.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from './server.mjs';
import { launch } from './browser.mjs';

const [siteDir, idleArg] = process.argv.slice(2);
if (!siteDir || siteDir === '--help') {
  console.error('usage: node measure.mjs SITE_DIR [IDLE_SECONDS]');
  process.exit(siteDir ? 0 : 2);
}
// A window of 20 s holds a few thousand clock ticks of the whole tree: shorter ones scatter
// by a fifth from run to run.
const idleSeconds = Number(idleArg || 20);
// The idle show is measured from this long after the visitor's last press.
const settleSeconds = Math.max(idleSeconds + 1.5, Number(process.env.KW3_SETTLE || 20));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const here = path.dirname(fileURLToPath(import.meta.url));

// Clock ticks of user and system time of a process and its descendants.
const TICK_HZ = 100;
function processTree(root) {
  const children = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(pid));
    } catch { /* gone */ }
  }
  const out = [];
  const walk = (pid) => { out.push(pid); for (const c of children.get(pid) || []) walk(c); };
  walk(root);
  return out;
}
function cpuTicks(root) {
  let ticks = 0;
  for (const pid of processTree(root)) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(f[11]) + Number(f[12]);
    } catch { /* gone */ }
  }
  return ticks;
}
async function cpuShare(browser, seconds) {
  const pid = browser.process().pid;
  const t0 = cpuTicks(pid), w0 = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const t1 = cpuTicks(pid), wall = Number(process.hrtime.bigint() - w0) / 1e9;
  return 100 * (t1 - t0) / TICK_HZ / wall;
}

// The files the page fetches before its first frame: the manifest's, or else the folder's.
function siteFiles() {
  const manifest = path.join(siteDir, 'manifest.json');
  if (fs.existsSync(manifest)) {
    const m = JSON.parse(fs.readFileSync(manifest, 'utf8'));
    return Object.values(m.files).map((f) => f.name);
  }
  return fs.readdirSync(siteDir).filter((f) => !/\.(html|br|gz)$/.test(f) && !f.endsWith('/'));
}

const server = await startServer(siteDir, 0, {
  extra: {
    '/anchor/silence.html': path.join(here, 'anchors/silence.html'),
    '/anchor/parallel.html': path.join(here, 'anchors/parallel.html'),
  },
});
const anchorStart = server.url + 'anchor/parallel.html?files=' + encodeURIComponent(siteFiles().join(','));

// Navigation to first frame in a fresh profile, optionally over a throttled network, and
// the bytes sent for it; then the same again as a return visit.
async function startFigures(url, firstFrame, throttle) {
  const { browser, close } = await launch();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1300, height: 1010 });
    if (throttle) {
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8,
      });
    }
    const visit = async () => {
      const bytes0 = server.sent.bytes;
      await page.goto(url, { waitUntil: 'load' });
      await page.waitForFunction(`${firstFrame} !== null`, { timeout: 60000, polling: 20 });
      const at = await page.evaluate(firstFrame);
      await sleep(300);
      return { at, bytes: server.sent.bytes - bytes0 };
    };
    const first = await visit();
    const again = await visit();
    return { first, again };
  } finally {
    await close();
  }
}

// The idle show (or the anchor) after a click: CPU with the tab in front, then behind another.
async function idleFigures(url, show) {
  const { browser, close } = await launch();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1300, height: 1010 });
    await page.goto(url, { waitUntil: 'load' });
    const out = {};
    if (show) {
      await page.waitForFunction('window.kw3 && kw3.firstFrameAt !== null', { timeout: 60000 });
    }
    await page.mouse.click(1200, 900);  // the sound's gesture, away from the show's buttons
    if (show) {
      // The show screen: the intro lasts about 17 s.
      await page.waitForFunction('kw3.videoOpenedAt && performance.now() - kw3.videoOpenedAt > 19000',
                                 { timeout: 60000, polling: 200 });
      const framesBetween = (a, b) => page.evaluate(`kw3.frameTimes.filter((t) => t >= ${a} && t < ${b}).length`);
      const fadeStart = await page.evaluate('performance.now()');
      await page.keyboard.press('ArrowRight');
      await sleep(520);
      out.fadeFps = (await framesBetween(fadeStart + 20, fadeStart + 500)) / 0.48;
      await sleep(1500);
      // Just after the press the browser still compiles the code the change ran hot (its
      // optimising tier) and the PC is not yet calm; the idle show is what follows.
      out.afterChange = await cpuShare(browser, idleSeconds);
      await sleep(Math.max(0, settleSeconds - 1.5 - idleSeconds) * 1000);
      const t0 = await page.evaluate('performance.now()');
      const r0 = await page.evaluate('({ n: kw3.rests, ms: kw3.restMs, buffers: kw3.audioLevel().buffers })');
      out.visible = await cpuShare(browser, idleSeconds);
      const t1 = await page.evaluate('performance.now()');
      const r1 = await page.evaluate('({ n: kw3.rests, ms: kw3.restMs, buffers: kw3.audioLevel().buffers })');
      out.idleFps = (await framesBetween(t0, t1)) / ((t1 - t0) / 1000);
      out.restsPerS = (r1.n - r0.n) / ((t1 - t0) / 1000);
      out.buffersPerS = (r1.buffers - r0.buffers) / ((t1 - t0) / 1000);
      out.audio = await page.evaluate('kw3.audioLevel()');
    } else {
      await sleep(2000);
      out.afterChange = out.visible = await cpuShare(browser, idleSeconds);
    }
    const front = await browser.newPage();
    await front.bringToFront();
    await sleep(1000);
    out.hiddenState = await page.evaluate('document.visibilityState');
    out.hidden = await cpuShare(browser, idleSeconds);
    if (show) out.hiddenAudio = await page.evaluate('kw3.audioLevel()');
    return out;
  } finally {
    await close();
  }
}

// The page's sound as the speakers get it, over the intro, the show, a slide change, the
// song's fade into the credits and the credits' song: a recorder behind the page's volume,
// told when each buffer was to begin and when the queue was replaced. A dropout is a run of
// 64 or more silent frames between sound; a click, a step at a buffer's seam three times
// the largest within a millisecond either side.
async function soundFigures(url) {
  const { browser, close } = await launch();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1300, height: 1010 });
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction('window.kw3 && kw3.firstFrameAt !== null', { timeout: 60000 });
    await page.mouse.click(1200, 900);
    await page.waitForFunction('kw3.audio && kw3.audio.live && kw3.audio.output', { timeout: 30000, polling: 20 });
    await page.evaluate(() => {
      const a = kw3.audio, host = Module.kw3host;
      const rec = window.__sound = { blocks: [], seams: [], restarts: [], gains: [] };
      const push = host.audioPush, restart = host.audioRestart, gain = host.audioGain;
      host.audioPush = (...args) => { rec.seams.push(a.next); return push(...args); };
      host.audioRestart = () => {
        const was = a.next;
        restart();
        if (a.next !== was) rec.restarts.push({ at: a.ctx.currentTime, from: a.next });
      };
      host.audioGain = (v, jump) => { rec.gains.push({ at: performance.now() / 1000, v, jump }); return gain(v, jump); };
      const tap = a.ctx.createScriptProcessor(4096, 2, 2);
      tap.onaudioprocess = (e) => {
        rec.blocks.push({ t: e.playbackTime, l: e.inputBuffer.getChannelData(0).slice(),
                          r: e.inputBuffer.getChannelData(1).slice() });
      };
      a.output.connect(tap);
      tap.connect(a.ctx.destination);
      rec.tap = tap;
    });
    await page.waitForFunction('kw3.videoOpenedAt && performance.now() - kw3.videoOpenedAt > 19000',
                               { timeout: 60000, polling: 200 });
    await page.keyboard.press('ArrowRight');
    await sleep(3000);
    await page.keyboard.press('Escape');
    await sleep(12000);
    return await page.evaluate(() => {
      const rec = window.__sound, rate = kw3.audio.rate;
      rec.tap.disconnect();
      const n = rec.blocks.reduce((s, b) => s + b.l.length, 0);
      const l = new Float32Array(n), r = new Float32Array(n);
      // The recorder's input is one unbroken stream; its blocks' times are only near.
      let at = 0;
      for (const b of rec.blocks) { l.set(b.l, at); r.set(b.r, at); at += b.l.length; }
      const loud = (from, to) => {
        let p = 0;
        for (let i = Math.max(0, from); i < Math.min(n, to); ++i) p = Math.max(p, Math.abs(l[i]), Math.abs(r[i]));
        return p > 0.01;
      };
      let dropouts = 0;
      for (let i = 0; i < n;) {
        if (l[i] !== 0 || r[i] !== 0) { ++i; continue; }
        let j = i;
        while (j < n && l[j] === 0 && r[j] === 0) ++j;
        if (j - i >= 64 && j < n && loud(i - 882, i) && loud(j, j + 882)) ++dropouts;
        i = j;
      }
      // A click: a step between two frames over 0.02 and three times any other within a
      // millisecond either side, anywhere (the recorder's times are too loose to find the
      // seams by).
      const step = (x, i) => Math.abs(x[i] - x[i - 1]);
      const near = 44;
      let clicks = 0;
      for (const x of [l, r]) {
        for (let i = near + 1; i + near < n; ++i) {
          const s = step(x, i);
          if (s <= 0.02) continue;
          let around = 0;
          for (let k = i - near; k < i + near && around * 3 < s; ++k) if (k !== i) around = Math.max(around, step(x, k));
          if (s > 3 * around) ++clicks;
        }
      }
      const seams = rec.seams.length + rec.restarts.length;
      // The songs' fades: volume steps closer than 50 ms together, as the program made them.
      const fades = [];
      for (const g of rec.gains.filter((x) => !x.jump)) {
        const f = fades[fades.length - 1];
        if (f && g.at - f.end < 0.05) { ++f.steps; f.end = g.at; f.to = g.v; } else fades.push({ steps: 1, start: g.at, end: g.at, from: g.v, to: g.v });
      }
      const a = kw3.audio;
      return { seconds: n / rate, seams, fades: fades.filter((f) => f.steps > 5), dropouts, clicks, underruns: a.underruns,
               restarts: rec.restarts.map((x) => x.from - x.at), gains: rec.gains.length,
               latency: (a.ctx.baseLatency || 0) + (a.ctx.outputLatency || 0) };
    });
  } finally {
    await close();
  }
}

const pct = (v) => `${v.toFixed(1)} %`;
const ms = (v) => `${v.toFixed(0)} ms`;
const kb = (v) => (v < 10240 ? `${v} bytes` : `${(v / 1024).toFixed(0)} KB`);
// KW3_MEASURE=idle, =start or =sound measures only that part.
const only = process.env.KW3_MEASURE || '';
try {
  if (only === 'start' || only === '') {
    const local = await startFigures(server.url, 'kw3.firstFrameAt', false);
    const anchorLocal = await startFigures(anchorStart, 'anchor.firstFrameAt', false);
    const slow = await startFigures(server.url, 'kw3.firstFrameAt', true);
    const anchorSlow = await startFigures(anchorStart, 'anchor.firstFrameAt', true);
    const ratio = (a, b) => `${(a / b).toFixed(2)}x`;
    console.log(`first frame, local server:     ${ms(local.first.at)} ` +
                `(anchor ${ms(anchorLocal.first.at)}, ${ratio(local.first.at, anchorLocal.first.at)})`);
    console.log(`first frame, 10 Mbit/s 40 ms:  ${ms(slow.first.at)} ` +
                `(anchor ${ms(anchorSlow.first.at)}, ${ratio(slow.first.at, anchorSlow.first.at)})`);
    console.log(`return visit, 10 Mbit/s:       ${ms(slow.again.at)} (anchor ${ms(anchorSlow.again.at)})`);
    console.log(`bytes sent, first visit:       ${kb(local.first.bytes)} (anchor ${kb(anchorLocal.first.bytes)})`);
    console.log(`bytes sent, return visit:      ${kb(local.again.bytes)} (anchor ${kb(anchorLocal.again.bytes)})`);
  }
  if (only === 'idle' || only === '') {
    const anchorIdle = await idleFigures(server.url + 'anchor/silence.html', false);
    const idle = await idleFigures(server.url, true);
    console.log(`CPU, just after a slide change: ${pct(idle.afterChange)} of a core for all of Chromium ` +
                `(silence anchor ${pct(anchorIdle.afterChange)}, ${(idle.afterChange / anchorIdle.afterChange).toFixed(2)}x; ` +
                `from 1.5 s after the press)`);
    console.log(`CPU, idle show, tab in front:  ${pct(idle.visible)} of a core for all of Chromium ` +
                `(silence anchor ${pct(anchorIdle.visible)}, ${(idle.visible / anchorIdle.visible).toFixed(2)}x; ` +
                `from ${settleSeconds} s after the last press)`);
    console.log(`CPU, idle show, tab behind:    ${pct(idle.hidden)} ` +
                `(silence anchor ${pct(anchorIdle.hidden)}, ${(idle.hidden / anchorIdle.hidden).toFixed(2)}x; ` +
                `${idle.hiddenState})`);
    console.log(`rests in the idle show:        ${idle.restsPerS.toFixed(0)} a second`);
    console.log(`sound buffers, idle show:      ${idle.buffersPerS.toFixed(1)} a second, ` +
                `queued ${idle.audio.queued.toFixed(2)} s ahead`);
    console.log(`frames per second, idle show:  ${idle.idleFps.toFixed(1)}`);
    console.log(`frames per second, slide fade: ${idle.fadeFps.toFixed(1)}`);
    console.log(`audio in front: ${idle.audio.state}, ${idle.audio.underruns} underruns, peak ` +
                `${idle.audio.peak.toFixed(3)}; behind: ${idle.hiddenAudio.underruns} underruns, ` +
                `peak ${idle.hiddenAudio.peak.toFixed(3)}`);
  }
  if (only === 'sound' || only === '') {
    const s = await soundFigures(server.url);
    console.log(`sound over ${s.seconds.toFixed(1)} s (intro, show, slide, fade, credits): ` +
                `${s.dropouts} dropouts, ${s.clicks} clicks, ${s.seams} seams between buffers, ` +
                `${s.underruns} underruns`);
    console.log(`sound behind the program: the volume from the next render (${s.gains} changes), ` +
                `songs replace the queue ${s.restarts.map((x) => (x * 1000).toFixed(0) + ' ms').join(', ') || '-'} ` +
                `ahead; output latency ${(s.latency * 1000).toFixed(0)} ms`);
    for (const f of s.fades) {
      console.log(`music fade: ${f.steps} steps in ${(f.end - f.start).toFixed(2)} s ` +
                  `(${((f.end - f.start) / (f.steps - 1) * 1000).toFixed(1)} ms apart), volume ${f.from.toFixed(2)} to ${f.to.toFixed(2)}`);
    }
  }
  for (const f of fs.readdirSync(siteDir).sort()) {
    console.log(`    ${f.padEnd(34)} ${fs.statSync(path.join(siteDir, f)).size} bytes`);
  }
} finally {
  await server.close();
}
