// Figures of the browser build in the machine's headless Chromium (a measurement, not a
// test: it prints, it does not judge).
//
//     node tests/web/measure.mjs SITE_DIR [IDLE_SECONDS]
//
// page load to first frame: from the start of navigation to the program's first frame on
// the canvas; the site folder's size; frames put on the canvas per second during a slide's
// cross-fade and in the idle show; the share of one core the page's processes take in the
// idle show (all of Chromium's processes, and the renderer alone), from /proc.
import fs from 'node:fs';
import path from 'node:path';
import { startServer } from './server.mjs';
import { launch } from './browser.mjs';

const [siteDir, idleArg] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node measure.mjs SITE_DIR [IDLE_SECONDS]');
  process.exit(2);
}
const idleSeconds = Number(idleArg || 10);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function folderBytes(dir) {
  let total = 0;
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    total += e.isDirectory() ? folderBytes(p) : fs.statSync(p).size;
  }
  return total;
}

// Clock ticks of user and system time of a process and its descendants, by command line.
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
function cpuTicks(pids, only) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      if (only && !fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1').includes(only)) continue;
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(f[11]) + Number(f[12]);
    } catch { /* gone */ }
  }
  return ticks;
}

const server = await startServer(siteDir);
const { browser, close } = await launch();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1300, height: 1010 });
  await page.goto(server.url + (process.env.KW3_ARGS ? '?args=' + encodeURIComponent(process.env.KW3_ARGS) : ''), { waitUntil: 'load' });
  await page.waitForFunction('window.kw3 && kw3.firstFrameAt !== null', { timeout: 60000 });
  const load = await page.evaluate('({ first: kw3.firstFrameAt, main: kw3.startedAt, mode: kw3.videoOpenedAt })');
  const box = await (await page.$('#screen')).boundingBox();
  await page.mouse.click(box.x + box.width - 4, box.y + box.height - 4);  // the sound
  // The show screen: the intro lasts about 17 s.
  await page.waitForFunction('kw3.videoOpenedAt && performance.now() - kw3.videoOpenedAt > 19000',
                             { timeout: 60000, polling: 200 });

  const framesBetween = (a, b) => page.evaluate(`kw3.frameTimes.filter((t) => t >= ${a} && t < ${b}).length`);
  const now = () => page.evaluate('performance.now()');

  // A slide change: the cross-fade takes half a second.
  const fadeStart = await now();
  await page.keyboard.press('ArrowRight');
  await sleep(520);
  const fadeEnd = fadeStart + 500;
  const fadeFrames = await framesBetween(fadeStart + 20, fadeEnd);
  await sleep(1500);

  // The idle show.
  const pid = browser.process().pid;
  const pids = processTree(pid);
  const t0 = await now();
  const rest0 = await page.evaluate('({ n: kw3.rests, ms: kw3.restMs })');
  const all0 = cpuTicks(pids), renderer0 = cpuTicks(pids, '--type=renderer');
  const wall0 = process.hrtime.bigint();
  await sleep(idleSeconds * 1000);
  const all1 = cpuTicks(pids), renderer1 = cpuTicks(pids, '--type=renderer');
  const wall = Number(process.hrtime.bigint() - wall0) / 1e9;
  const t1 = await now();
  const idleFrames = await framesBetween(t0, t1);
  const rest1 = await page.evaluate('({ n: kw3.rests, ms: kw3.restMs })');
  const audio = await page.evaluate('kw3.audioLevel()');

  const share = (ticks) => `${(100 * ticks / TICK_HZ / wall).toFixed(1)} %`;
  console.log(`page load to first frame:      ${load.first.toFixed(0)} ms ` +
              `(main started at ${load.main.toFixed(0)} ms, mode set at ${load.mode.toFixed(0)} ms)`);
  console.log(`site folder:                   ${(folderBytes(siteDir) / 1048576).toFixed(2)} MB`);
  for (const f of fs.readdirSync(siteDir).sort()) {
    console.log(`    ${f.padEnd(18)} ${fs.statSync(path.join(siteDir, f)).size} bytes`);
  }
  console.log(`frames per second, slide fade: ${(fadeFrames / 0.48).toFixed(1)}`);
  console.log(`frames per second, idle show:  ${(idleFrames / ((t1 - t0) / 1000)).toFixed(1)}`);
  console.log(`CPU in the idle show (${idleSeconds} s):   ${share(all1 - all0)} of a core for all of ` +
              `Chromium, ${share(renderer1 - renderer0)} for the page's renderer`);
  console.log(`rests in the idle show:        ${((rest1.n - rest0.n) / ((t1 - t0) / 1000)).toFixed(0)} a second, ` +
              `${(100 * (rest1.ms - rest0.ms) / (t1 - t0)).toFixed(1)} % of the time`);
  console.log(`audio: ${audio.state}, ${audio.underruns} underruns, peak ${audio.peak.toFixed(3)}`);
} finally {
  await close();
  await server.close();
}
