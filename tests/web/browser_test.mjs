// The browser build in the machine's own Chromium, run as a visitor would, with real input
// events: the page is served on 127.0.0.1, the intro plays, a click starts the sound (the
// AudioContext is read back), the show is paged with the arrow key, the screen is sharp at
// device pixel ratios 1, 2 and 3, Esc runs the credits, a key ends them and the page shows
// the exit text. Beside it, a run in a 16-bit mode starts with Esc (which browsers do not
// count for sound) and is ended with the degree key, and a phone with a touch screen starts,
// pages and ends the credits by touch. Last, every page that says why the show cannot run.
//
//     node tests/web/browser_test.mjs SITE_DIR CONTENT_DIR SOURCE_DIR [SCREENSHOT.jpg]
//
// Every frame the program puts on the canvas is looked at in the page: whether it holds the
// intro's first picture, the first or second slide's photograph exactly, a blend between
// the two, or the credits over the tinted screen.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startServer } from './server.mjs';
import { launch, decodeJpeg, decodePng, assetFile, showTable } from './browser.mjs';

const [siteDir, contentDir, sourceDir, screenshotFile] = process.argv.slice(2);
if (!siteDir || !contentDir || !sourceDir) {
  console.error('usage: node browser_test.mjs SITE_DIR CONTENT_DIR SOURCE_DIR [SCREENSHOT.jpg]');
  process.exit(2);
}

// The intro's timeline: the smear takes 256 steps at 64 a second; then a pause, the wave,
// a pause (3.56 s each) and the noise (2.17 s); the first slide then fades in in 0.5 s.
const SMEAR_S = 256 / 64;
const SHOW_S = SMEAR_S + 3 * (256 / 72) + 2.17;
const FADE_S = 0.5;
const CREDITS_PX_PER_S = 36;

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) ++passed; else ++failed;
  console.log(`${ok ? 'ok' : 'FAILED'} - ${what}${detail ? ` (${detail})` : ''}`);
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Reads the page without lending it a user gesture, as puppeteer's evaluate does: before
// the visitor's first press, the page must not be able to start the sound.
const sessions = new WeakMap();
async function peek(page, expr) {
  if (!sessions.has(page)) sessions.set(page, await page.createCDPSession());
  const r = await sessions.get(page).send('Runtime.evaluate', { expression: expr, returnByValue: true });
  if (r.exceptionDetails) throw new Error(`${expr}: ${r.exceptionDetails.text}`);
  return r.result.value;
}
async function quietUntil(page, expr, timeout_ms, what) {
  const end = Date.now() + timeout_ms;
  while (Date.now() < end) {
    if (await peek(page, `!!(${expr})`)) return true;
    await sleep(50);
  }
  check(false, what, `not within ${timeout_ms / 1000} s`);
  return false;
}
async function until(page, expr, timeout_ms, what) {
  try {
    await page.waitForFunction(expr, { timeout: timeout_ms, polling: 50 });
    return true;
  } catch {
    check(false, what, `not within ${timeout_ms / 1000} s`);
    return false;
  }
}

// --- what the screen should show ---------------------------------------------------------
const table = showTable(sourceDir);
const intro = decodeJpeg(assetFile(contentDir, 'vorn.jpg'));
const first = decodeJpeg(assetFile(contentDir, table.files[table.first]));
const second = decodeJpeg(assetFile(contentDir, table.files[table.first + 1]));
if (intro.width !== 640 || intro.height !== 480) throw new Error('vorn.jpg is not 640x480');
if (first.width !== second.width || first.height !== second.height) {
  throw new Error('the first two slides differ in size');
}
// The end of the smear (width 1): every pixel is the picture's blue channel as grey; the
// top ten rows are cleared and the smear covers rows 5 to 474.
const introGrey = Buffer.alloc(640 * 480);
for (let i = 0; i < 640 * 480; ++i) introGrey[i] = intro.rgb[i * 3 + 2];
// The credits' tint of the second photograph: s = (4b + 4g + 2r) / 10, blue s, red and
// green s / 2.
const tinted = Buffer.alloc(second.rgb.length);
for (let i = 0; i < second.rgb.length; i += 3) {
  const [r, g, b] = [second.rgb[i], second.rgb[i + 1], second.rgb[i + 2]];
  const s = Math.floor((4 * b + 4 * g + 2 * r) / 10);
  tinted[i] = s >> 1; tinted[i + 1] = s >> 1; tinted[i + 2] = s;
}
const refs = {
  x: table.x, y: table.y, w: first.width, h: first.height,
  introGrey: introGrey.toString('base64'),
  first: Buffer.from(first.rgb).toString('base64'),
  second: Buffer.from(second.rgb).toString('base64'),
  tinted: tinted.toString('base64'),
};

// Where a screenshot holding the PC's screen at (ox, oy), s device pixels a pixel, differs
// from the first slide's photograph; empty when it does not.
function photoDiffers(shot, ox, oy, s) {
  for (let r = 0; r < first.height; ++r) {
    for (let c = 0; c < first.width; ++c) {
      const q = (r * first.width + c) * 3;
      for (let dy = 0; dy < s; ++dy) {
        for (let dx = 0; dx < s; ++dx) {
          const p = ((oy + (table.y + r) * s + dy) * shot.width + ox + (table.x + c) * s + dx) * 4;
          if (shot.rgba[p] !== first.rgb[q] || shot.rgba[p + 1] !== first.rgb[q + 1] ||
              shot.rgba[p + 2] !== first.rgb[q + 2]) {
            return `differs at ${table.x + c},${table.y + r} (+${dx},${dy})`;
          }
        }
      }
    }
  }
  return '';
}

// Runs in the page before its own scripts: watches every frame.
function recorder(refs) {
  const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  const R = {
    introGrey: bytes(refs.introGrey), first: bytes(refs.first),
    second: bytes(refs.second), tinted: bytes(refs.tinted),
  };
  const { x: X, y: Y, w: W, h: H } = refs;
  const rec = window.__rec = {
    phase: 'intro', introAt: null, firstAt: [], secondAt: null, fade: [], credits: [],
  };
  function regionEquals(px, ref) {
    for (let r = 0; r < H; ++r) {
      let p = ((Y + r) * 640 + X) * 4, q = r * W * 3;
      for (let c = 0; c < W; ++c, p += 4, q += 3) {
        if (px[p] !== ref[q] || px[p + 1] !== ref[q + 1] || px[p + 2] !== ref[q + 2]) return false;
      }
    }
    return true;
  }
  function introEquals(px) {
    for (let i = 10 * 640; i < 475 * 640; ++i) {
      const v = R.introGrey[i];
      if (px[4 * i] !== v || px[4 * i + 1] !== v || px[4 * i + 2] !== v) return false;
    }
    return true;
  }
  // A cross-fade: every channel lies between the two photographs'; the mean says how far.
  function blend(px) {
    let between = true, num = 0, den = 0;
    for (let r = 0; r < H; ++r) {
      let p = ((Y + r) * 640 + X) * 4, q = r * W * 3;
      for (let c = 0; c < W; ++c, p += 4, q += 3) {
        for (let k = 0; k < 3; ++k) {
          const a = R.first[q + k], b = R.second[q + k], v = px[p + k];
          if (v < Math.min(a, b) - 1 || v > Math.max(a, b) + 1) between = false;
          num += Math.abs(v - a); den += Math.abs(b - a);
        }
      }
    }
    return { between, progress: den ? num / den : 0 };
  }
  // The topmost row of the photograph's place that is not the tint (the credits' text),
  // and how many rows are the tint throughout (the screen fades into the tint, and a line's
  // old place is erased with it).
  function credits(px) {
    let top = -1, plain = 0;
    for (let r = 0; r < H; ++r) {
      let p = ((Y + r) * 640 + X) * 4, q = r * W * 3, same = true;
      for (let c = 0; c < W && same; ++c, p += 4, q += 3) {
        // Within one: the fade into the tint stops at 255/256 of the way.
        same = Math.abs(px[p] - R.tinted[q]) <= 1 && Math.abs(px[p + 1] - R.tinted[q + 1]) <= 1 &&
               Math.abs(px[p + 2] - R.tinted[q + 2]) <= 1;
      }
      if (same) ++plain; else if (top < 0) top = Y + r;
    }
    return { top, plain };
  }
  function onFrame(px, w, h, t) {
    if (w !== 640 || h !== 480) return;
    if (rec.introAt === null && introEquals(px)) rec.introAt = t;
    const isFirst = regionEquals(px, R.first);
    if (isFirst) rec.firstAt.push(t);
    if (rec.phase === 'fade' && !isFirst) {
      if (regionEquals(px, R.second)) {
        if (rec.secondAt === null) rec.secondAt = t;
      } else if (rec.secondAt === null) {
        rec.fade.push({ t, ...blend(px) });
      }
    }
    if (rec.phase === 'credits') rec.credits.push({ t, ...credits(px) });
  }
  let real;
  Object.defineProperty(window, 'kw3', {
    configurable: true,
    get() { return real; },
    set(v) { real = v; v.onFrame.push(onFrame); },
  });
}

// --- the runs -----------------------------------------------------------------------------
// Each run has a browser of its own: a page in a tab behind another gets no display
// frames, as in any browser.
const server = await startServer(siteDir);
const browsers = [];
const problems = [];

async function openPage(query, pageRefs, view = { width: 1300, height: 1010 }) {
  const b = await launch();
  browsers.push(b);
  const page = await b.browser.newPage();
  await page.setViewport(view);
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request: ${r.url()} ${r.failure()?.errorText}`));
  await page.evaluateOnNewDocument(recorder, pageRefs);
  await page.goto(server.url + query, { waitUntil: 'load' });
  return page;
}

// The AudioContext runs (read back from the page, which the test never lets play by
// itself) and the overlay asking for a press is gone.
async function soundStarted(page, what) {
  const ok = await page.waitForFunction(`kw3.audioLevel().state === 'running' &&
    getComputedStyle(document.getElementById('play')).display === 'none'`,
  { timeout: 3000, polling: 50 }).then(() => true, () => false);
  const state = await page.evaluate('kw3.audioLevel().state');
  return check(ok, what, `AudioContext ${state}`);
}

// The whole run: intro, show, a slide change, credits, the end.
async function wholeRun(page) {
  if (!await quietUntil(page, 'window.kw3 && kw3.firstFrameAt !== null', 30000, 'a first frame')) {
    return;
  }
  // Every volume the program sets, as it sets it, from the intro on.
  await page.evaluate(() => {
    const host = Module.kw3host, gain = host.audioGain;
    __rec.gains = [];
    host.audioGain = (v, jump) => { __rec.gains.push({ t: performance.now(), v }); return gain(v, jump); };
  });
  const canvas = await page.$('#screen');
  const box = await canvas.boundingBox();
  const scale = box.width / 640;
  check(Number.isInteger(scale) && scale >= 2 && box.height === 480 * scale,
        'the screen is shown at a whole scale', `${box.width}x${box.height}`);
  // The first click only starts the sound; it is made where it touches nothing of the show
  // and leaves the program's cursor in a corner, away from the photographs.
  await page.mouse.click(box.x + 635.5 * scale, box.y + 478.5 * scale);
  await soundStarted(page, 'a click on the screen starts the sound');
  const look = await canvas.evaluate((c) => [getComputedStyle(c).cursor, getComputedStyle(c).imageRendering]);
  check(look[0] === 'none' && look[1] === 'pixelated',
        "the system's cursor is hidden over the screen, which is scaled without smoothing", look.join(', '));

  if (await until(page, '__rec.introAt !== null', 15000, "the intro's first picture")) {
    const t = await page.evaluate('(__rec.introAt - kw3.videoOpenedAt) / 1000');
    check(t > SMEAR_S - 0.3 && t < SMEAR_S + 1.5, "the intro's first picture appears",
          `${t.toFixed(2)} s after the mode was set, smear ${SMEAR_S} s`);
  }

  if (await until(page, '__rec.firstAt.length > 0', 40000, 'the show screen')) {
    const t = await page.evaluate('(__rec.firstAt[0] - kw3.videoOpenedAt) / 1000');
    check(t > SHOW_S && t < SHOW_S + FADE_S + 2.0, "the show screen is reached on the intro's timeline",
          `${t.toFixed(2)} s after the mode was set, intro ${SHOW_S.toFixed(2)} s + fade ${FADE_S} s`);
    await sleep(500);
    const shot = decodePng(await canvas.screenshot({ type: 'png' }));
    const s = shot.width / 640;
    const where = Number.isInteger(s) && shot.height === 480 * s ? photoDiffers(shot, 0, 0, s)
                                                                 : `${shot.width}x${shot.height}`;
    check(!where, `a screenshot's photograph region equals ${table.files[table.first]}, pixel-sharp`,
          where || `${shot.width}x${shot.height}`);
    // At other device pixel ratios, every pixel of the PC's screen is a square of whole
    // device pixels, the same for all of them: no dropped or doubled rows or columns.
    // (The test's browser tells the page of a new ratio only with a new size.)
    for (const [i, dpr] of [2, 3, 1.5].entries()) {
      const width = 1301 + i;
      await page.setViewport({ width, height: 1010, deviceScaleFactor: dpr });
      await sleep(400);
      const l = await page.evaluate('kw3.layout');
      const full = decodePng(await page.screenshot({ type: 'png', captureBeyondViewport: false }));
      const bad = l.dpr !== dpr ? `laid out for ${l.dpr}` :
                  !Number.isInteger(l.scale) ? `scale ${l.scale}` :
                  full.width !== Math.round(width * dpr) ? `screenshot ${full.width} wide` :
                  photoDiffers(full, l.x, l.y, l.scale);
      check(!bad, `at device pixel ratio ${dpr} the photograph is pixel-exact at a whole scale`,
            bad || `${l.scale} device pixels a pixel at ${l.x},${l.y}`);
    }
    await page.setViewport({ width: 1300, height: 1010, deviceScaleFactor: 1 });
    if (screenshotFile) {
      fs.mkdirSync(path.dirname(screenshotFile), { recursive: true });
      await page.setViewport({ width: 660, height: 516 });
      await sleep(300);
      await page.screenshot({ path: screenshotFile, type: 'jpeg', quality: 80 });
      await page.setViewport({ width: 1300, height: 1010 });
    }
  }

  // The show's song fades in a level each time the program's clock reaches its next
  // hundredth, as on a PC that never rests: 63 steps in 0.63 s. A step now and then comes a
  // hundredth late while the page is busy; a rest inside the step made every third one late.
  const fadeIn = await page.evaluate(`(() => {
    const g = __rec.gains.filter((x) => x.t > kw3.videoOpenedAt + ${(SHOW_S - 1) * 1000});
    let n = 1, late = 0;
    for (; n < g.length && g[n].t - g[n - 1].t < 50 && g[n].v > g[n - 1].v; ++n) {
      if (g[n].t - g[n - 1].t > 15) ++late;
    }
    return { steps: n, late, seconds: n > 1 ? (g[n - 1].t - g[0].t) / 1000 : 0 };
  })()`);
  const apart = fadeIn.steps > 1 ? fadeIn.seconds / (fadeIn.steps - 1) * 1000 : 0;
  check(fadeIn.steps >= 60 && apart > 9 && apart < 12 && fadeIn.late <= fadeIn.steps / 6,
        "the show's song fades in a level a hundredth of a second",
        `${fadeIn.steps} steps in ${fadeIn.seconds.toFixed(2)} s, ${apart.toFixed(1)} ms apart, ` +
        `${fadeIn.late} a hundredth late`);

  await page.evaluate('__rec.phase = "fade"');
  await page.keyboard.press('ArrowRight');
  if (await until(page, '__rec.secondAt !== null', 10000, 'the next slide')) {
    const r = await page.evaluate('({ fade: __rec.fade, secondAt: __rec.secondAt, firstAt: __rec.firstAt })');
    const lastFirst = Math.max(...r.firstAt.filter((t) => t < r.secondAt));
    const blends = r.fade.filter((f) => f.t > lastFirst);
    const rising = blends.every((f, i) => i === 0 || f.progress >= blends[i - 1].progress - 0.02);
    // From the first blended frame to the second photograph: one frame short of the fade.
    const d = blends.length ? (r.secondAt - blends[0].t) / 1000 : 0;
    check(blends.length >= 5 && blends.every((f) => f.between) && rising &&
          blends.some((f) => f.progress > 0.3 && f.progress < 0.7),
          'right arrow, the first key after the sound\'s click, pages to the next slide with a cross-fade',
          `${blends.length} frames between the photographs, ` +
          `progress ${blends.map((f) => f.progress.toFixed(2)).join(' ')}`);
    check(d > FADE_S - 0.1 && d < FADE_S + 0.3, 'the cross-fade lasts half a second', `${d.toFixed(2)} s`);
  }

  const level = await page.evaluate('kw3.audioLevel()');
  check(level.state === 'running' && level.heardFrames > level.rate && level.peak > 0.01,
        'the sound kit produced non-silent output',
        `state ${level.state}, ${(level.heardFrames / (level.rate || 1)).toFixed(1)} s played, ` +
        `recent peak ${level.peak.toFixed(3)}, ${level.underruns} underruns`);

  await page.evaluate('__rec.phase = "credits"');
  await page.keyboard.press('Escape');
  // The show's song fades out, the screen turns blue-grey, then the credits rise. The
  // speed is the median of the slopes between frames a second or more apart, so that a
  // frame of the fade into the tint that happens to lie near it counts for nothing.
  const risen = `__rec.credits.filter((f) => f.plain > ${first.height} / 2 && f.top > 0)`;
  const scrolling = `(() => { const c = ${risen};
    return c.length > 100 && c[c.length - 1].t - c[0].t > 3000; })()`;
  const ok = await until(page, scrolling, 45000, 'the credits');
  if (!ok) console.log('last frames:', JSON.stringify(await page.evaluate('__rec.credits.slice(-5)')));
  if (ok) {
    const c = await page.evaluate(risen);
    const slopes = [];
    for (let i = 0; i < c.length; i += 3) {
      for (let j = i + 1; j < c.length; j += 3) {
        if (c[j].t - c[i].t >= 1000) slopes.push((c[i].top - c[j].top) / ((c[j].t - c[i].t) / 1000));
      }
    }
    slopes.sort((a, b) => a - b);
    const speed = slopes.length ? slopes[slopes.length >> 1] : 0;
    check(speed > CREDITS_PX_PER_S * 0.9 && speed < CREDITS_PX_PER_S * 1.1,
          'Esc runs the credits, rising at 36 pixels a second over the tinted screen',
          `${speed.toFixed(1)} px/s over ${c.length} frames, rows ${c[0].top} to ${c[c.length - 1].top}`);
  }
  await page.keyboard.press('Enter');
  if (await until(page, 'kw3.state === "ended"', 20000, 'the end of the run')) {
    const end = await page.evaluate(`({
      status: kw3.exitStatus,
      text: document.getElementById('console').textContent,
      shown: !document.getElementById('console').hidden,
      screen: getComputedStyle(document.getElementById('screen')).visibility,
    })`);
    check(end.status === 0, 'the run ends with exit status 0', `status ${end.status}`);
    check(end.shown && end.screen === 'hidden' && end.text.startsWith('VORN-KW3-REPORT 1.2\n') &&
          end.text.includes('have a nice, healthy dos.'),
          'the page shows the exit text in place of the screen',
          JSON.stringify(end.text.slice(0, 40)));
  }
}

// In a 16-bit mode (an option given in the page's address), the degree key, which most
// keyboards lack and the page gives on the key left of 1, ends the show at once.
async function degreeRun(page) {
  if (!await quietUntil(page, 'window.kw3 && kw3.firstFrameAt !== null', 30000, 'a first frame (16 bits)')) return;
  // Esc first: the browser does not let it start the sound, and the page asks again.
  await page.keyboard.press('Escape');
  await sleep(300);
  const after = await peek(page, `({ state: kw3.audioLevel().state, run: kw3.state,
    asks: getComputedStyle(document.getElementById('play')).display !== 'none' })`);
  check(after.asks && after.state !== 'running' && after.run === 'running',
        'Esc as the first key leaves the page asking for a press, the show running',
        `AudioContext ${after.state}, the program ${after.run}`);
  await page.keyboard.press('KeyX');
  await soundStarted(page, 'the next key after Esc starts the sound');
  if (!await until(page, '__rec.firstAt.length > 0', 40000, 'the show screen in 16 bits')) return;
  check(true, `in 16 bits the photograph shows as ${table.files[table.first]} through 5-6-5`);
  const t0 = await page.evaluate('performance.now()');
  await page.keyboard.press('Backquote');
  if (await until(page, 'kw3.state === "ended"', 10000, 'the end after the degree key')) {
    const r = await page.evaluate(`({ after: performance.now() - ${t0},
      status: kw3.exitStatus, text: kw3.output })`);
    check(r.status === 0 && r.after < 4000 && r.text.includes('"bpp forced to 16"') &&
          r.text.includes('\nVORN-KW3-REPORT 1.2\n'),
          'the degree key (the key left of 1), the first key the program gets, ends the show at once',
          `ended ${(r.after / 1000).toFixed(2)} s after the key, status ${r.status}, ` +
          JSON.stringify(r.text.slice(0, 100)));
  }
}

// A phone held upright, a touch screen: the bar fits, the screen fills the width, a tap
// starts the sound, a tap on the show's next button pages, the bar's Esc runs the credits
// and ends them.
const nextTga = fs.readFileSync(assetFile(contentDir, 'next.tga'));
const NEXT = { x: 500 + nextTga.readUInt16LE(12) / 2, y: 20 + nextTga.readUInt16LE(14) / 2 };
async function phoneRun(page) {
  if (!await quietUntil(page, 'window.kw3 && kw3.firstFrameAt !== null', 30000, 'a first frame (phone)')) return;
  const fit = await peek(page, `(() => {
    const bar = document.getElementById('bar'), c = document.getElementById('screen').getBoundingClientRect();
    const shown = [...bar.querySelectorAll('button, a')].filter((e) => e.offsetParent !== null);
    return { overflow: bar.scrollWidth - bar.clientWidth, width: innerWidth,
      outside: shown.filter((e) => e.getBoundingClientRect().right > innerWidth + 0.5).map((e) => e.id),
      touch: shown.map((e) => e.id), screen: [c.left, c.top, c.width, c.height] };
  })()`);
  check(fit.overflow <= 0 && fit.outside.length === 0 && fit.touch.includes('key-esc') &&
        fit.touch.includes('key-leave') && fit.touch.includes('fullscreen'),
        'on a phone the bar fits, with Esc, Leave and Fullscreen for touch',
        `${fit.width} px wide, overflow ${fit.overflow}, shown ${fit.touch.join(' ')}`);
  const [cx, cy, cw, ch] = fit.screen;
  check(Math.abs(cw - fit.width) <= 1 && Math.abs(ch - cw * 0.75) <= 1,
        'on a phone the screen fills the width', `${cw.toFixed(1)}x${ch.toFixed(1)} CSS px`);
  await page.touchscreen.tap(cx + cw / 2, cy + ch / 2);
  await soundStarted(page, 'a tap starts the sound');
  if (!await until(page, '__rec.firstAt.length > 0', 40000, 'the show screen (phone)')) return;
  await sleep(300);
  await page.evaluate('__rec.phase = "fade"');
  await page.touchscreen.tap(cx + NEXT.x * cw / 640, cy + NEXT.y * ch / 480);
  if (await until(page, '__rec.secondAt !== null', 10000, 'the next slide after a tap')) {
    check(true, "a tap on the show's next button pages to the next slide");
  }
  await sleep(800);
  await page.evaluate('__rec.phase = "credits"');
  const esc = await (await page.$('#key-esc')).boundingBox();
  await page.touchscreen.tap(esc.x + esc.width / 2, esc.y + esc.height / 2);
  const rising = `__rec.credits.filter((f) => f.plain > ${first.height} / 2 && f.top > 0).length > 20`;
  if (!await until(page, rising, 45000, 'the credits after the bar\'s Esc')) return;
  await page.touchscreen.tap(esc.x + esc.width / 2, esc.y + esc.height / 2);
  if (await until(page, 'kw3.state === "ended"', 20000, 'the end after the second Esc')) {
    const status = await page.evaluate('kw3.exitStatus');
    check(status === 0, "the bar's Esc runs the credits and ends them, by touch", `status ${status}`);
  }
}

// What a visitor sees where the show cannot run: a page opened from the disk, JavaScript
// or WebAssembly off, each file missing or cut off. Sites with a file missing or cut off
// are copies of the built one, without the compressed copies.
async function failurePages(browser, tmpRoot) {
  const manifest = JSON.parse(fs.readFileSync(path.join(siteDir, 'manifest.json'), 'utf8'));
  const names = Object.fromEntries(Object.entries(manifest.files).map(([k, f]) => [k, f.name]));
  const cases = [
    { what: 'opened from the disk', file: true, kind: 'file', text: 'opened as a file' },
    { what: 'JavaScript off', noScript: true, text: 'needs JavaScript' },
    { what: 'no WebAssembly', noWasm: true, kind: 'wasm', text: 'cannot run WebAssembly' },
    ...['kw3report.js', 'kw3report.wasm', 'kw3.pak', 'kw3.paq'].map((f) => (
      { what: `${f} missing`, drop: names[f], kind: 'missing', text: `${f} is missing` })),
    ...['kw3report.wasm', 'kw3.pak'].map((f) => (
      { what: `${f} cut off`, cut: names[f], kind: 'truncated', text: `${f} has ` })),
    { what: "the page's script missing", drop: names['kw3page.js'], text: 'script could not be loaded' },
  ];
  const server = await startServer(tmpRoot);
  try {
    for (const [i, c] of cases.entries()) {
      const dir = path.join(tmpRoot, `case${i}`);
      fs.mkdirSync(dir);
      for (const f of fs.readdirSync(siteDir)) {
        if (/\.(br|gz)$/.test(f) || f === c.drop) continue;
        const bytes = fs.readFileSync(path.join(siteDir, f));
        fs.writeFileSync(path.join(dir, f), f === c.cut ? bytes.subarray(0, bytes.length >> 1) : bytes);
      }
      const page = await browser.newPage();
      await page.setViewport({ width: 800, height: 600 });
      if (c.noScript) await page.setJavaScriptEnabled(false);
      if (c.noWasm) await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
      await page.goto(c.file ? 'file://' + path.resolve(dir, 'index.html') : `${server.url}case${i}/`,
                      { waitUntil: 'load' });
      await sleep(c.cut ? 1500 : 500);
      const seen = await page.evaluate(`(() => {
        const visible = [...document.querySelectorAll('#message, .message, #loadtext')]
          .filter((e) => e.offsetParent !== null && !e.hidden).map((e) => e.textContent.trim());
        return { text: visible.join(' | '), kind: window.kw3 ? kw3.failure : null,
                 loading: document.getElementById('loading').offsetParent !== null };
      })()`);
      check(seen.text.includes(c.text) && (c.kind ? seen.kind === c.kind : true) &&
            (c.drop === names['kw3page.js'] || !seen.loading),
            `the page says why the show cannot run: ${c.what}`, JSON.stringify(seen.text.slice(0, 140)));
      await page.close();
    }
  } finally {
    await server.close();
  }
}

// The screen in 5-6-5, widened back as a monitor shows it.
const widen5 = (v) => (v << 3) | (v >> 2), widen6 = (v) => (v << 2) | (v >> 4);
const first565 = Buffer.from(first.rgb);
for (let i = 0; i < first565.length; i += 3) {
  first565[i] = widen5(first565[i] >> 3);
  first565[i + 1] = widen6(first565[i + 1] >> 2);
  first565[i + 2] = widen5(first565[i + 2] >> 3);
}
const refs565 = { ...refs, first: first565.toString('base64') };

try {
  const phoneView = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  const [whole, degree, phone] = await Promise.all([
    openPage('', refs), openPage('?args=' + encodeURIComponent('-bpp 16'), refs565),
    openPage('', refs, phoneView)]);
  await Promise.all([wholeRun(whole), degreeRun(degree), phoneRun(phone)]);
  check(problems.length === 0, 'no errors in the console', problems.join('; '));
  const tmpRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'kw3-sites-'));
  try {
    await failurePages(browsers[0].browser, tmpRoot);
  } finally {
    fs.rmSync(tmpRoot, { recursive: true, force: true });
  }
} catch (e) {
  check(false, 'the run', e.stack || String(e));
} finally {
  for (const b of browsers) await b.close();
  await server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
