// The browser build in the machine's own Chromium, run as a visitor would: the page is
// served on 127.0.0.1, the intro plays, a click starts the sound, the show is paged with the
// arrow key, Esc runs the credits, a key ends them and the page shows the exit text. Beside
// it, a second run in a 16-bit mode is ended with the degree key.
//
//     node tests/web/browser_test.mjs SITE_DIR CONTENT_DIR SOURCE_DIR [SCREENSHOT.jpg]
//
// Every frame the program puts on the canvas is looked at in the page: whether it holds the
// intro's first picture, the first or second slide's photograph exactly, a blend between
// the two, or the credits over the tinted screen.
import fs from 'node:fs';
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

async function openPage(query, pageRefs) {
  const b = await launch();
  browsers.push(b);
  const page = await b.browser.newPage();
  await page.setViewport({ width: 1300, height: 1010 });
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request: ${r.url()} ${r.failure()?.errorText}`));
  await page.evaluateOnNewDocument(recorder, pageRefs);
  await page.goto(server.url + query, { waitUntil: 'load' });
  return page;
}

// The whole run: intro, show, a slide change, credits, the end.
async function wholeRun(page) {
  if (!await until(page, 'window.kw3 && kw3.firstFrameAt !== null', 30000, 'a first frame')) {
    return;
  }
  const canvas = await page.$('#screen');
  const box = await canvas.boundingBox();
  const scale = box.width / 640;
  check(Number.isInteger(scale) && scale >= 2 && box.height === 480 * scale,
        'the screen is shown at a whole scale', `${box.width}x${box.height}`);
  const look = await canvas.evaluate((c) => [getComputedStyle(c).cursor, getComputedStyle(c).imageRendering]);
  check(look[0] === 'none' && look[1] === 'pixelated',
        "the system's cursor is hidden over the screen, which is scaled without smoothing", look.join(', '));
  // The first click only starts the sound; it is made where it touches nothing of the show
  // and leaves the program's cursor in a corner, away from the photographs.
  await page.mouse.click(box.x + 635.5 * scale, box.y + 478.5 * scale);
  check(await page.evaluate('kw3.soundAllowed'), 'a click starts the sound');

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
    let same = Number.isInteger(s) && shot.height === 480 * s, where = '';
    for (let r = 0; same && r < first.height; ++r) {
      for (let c = 0; same && c < first.width; ++c) {
        for (let dy = 0; same && dy < s; ++dy) {
          for (let dx = 0; same && dx < s; ++dx) {
            const p = (((table.y + r) * s + dy) * shot.width + (table.x + c) * s + dx) * 4;
            const q = (r * first.width + c) * 3;
            if (shot.rgba[p] !== first.rgb[q] || shot.rgba[p + 1] !== first.rgb[q + 1] ||
                shot.rgba[p + 2] !== first.rgb[q + 2]) {
              same = false;
              where = `differs at ${table.x + c},${table.y + r}`;
            }
          }
        }
      }
    }
    check(same, `a screenshot's photograph region equals ${table.files[table.first]}, pixel-sharp`,
          where || `${shot.width}x${shot.height}`);
    if (screenshotFile) {
      fs.mkdirSync(path.dirname(screenshotFile), { recursive: true });
      await page.setViewport({ width: 660, height: 516 });
      await sleep(300);
      await page.screenshot({ path: screenshotFile, type: 'jpeg', quality: 80 });
      await page.setViewport({ width: 1300, height: 1010 });
    }
  }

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
          'right arrow pages to the next slide with a cross-fade',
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
  if (!await until(page, 'window.kw3 && kw3.firstFrameAt !== null', 30000, 'a first frame (16 bits)')) return;
  const box = await (await page.$('#screen')).boundingBox();
  await page.mouse.click(box.x + box.width - 4, box.y + box.height - 4);
  if (!await until(page, '__rec.firstAt.length > 0', 40000, 'the show screen in 16 bits')) return;
  check(true, `in 16 bits the photograph shows as ${table.files[table.first]} through 5-6-5`);
  const t0 = await page.evaluate('performance.now()');
  await page.keyboard.press('Backquote');
  if (await until(page, 'kw3.state === "ended"', 10000, 'the end after the degree key')) {
    const r = await page.evaluate(`({ after: performance.now() - ${t0},
      status: kw3.exitStatus, text: kw3.output })`);
    check(r.status === 0 && r.after < 4000 && r.text.includes('"bpp forced to 16"') &&
          r.text.includes('\nVORN-KW3-REPORT 1.2\n'),
          'the degree key (the key left of 1) ends the show at once, without the credits',
          `ended ${(r.after / 1000).toFixed(2)} s after the key, status ${r.status}, ` +
          JSON.stringify(r.text.slice(0, 100)));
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
  const [whole, degree] = await Promise.all([
    openPage('', refs), openPage('?args=' + encodeURIComponent('-bpp 16'), refs565)]);
  await Promise.all([wholeRun(whole), degreeRun(degree)]);
  check(problems.length === 0, 'no errors in the console', problems.join('; '));
} catch (e) {
  check(false, 'the run', e.stack || String(e));
} finally {
  for (const b of browsers) await b.close();
  await server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
