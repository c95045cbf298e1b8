// What the browser test and the measurement script share: the machine's Chromium driven
// through puppeteer-core, the decoded pictures the screen is compared with, and a PNG reader
// for screenshots.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

// The installed Chromium: KW3_CHROMIUM, else the first of the usual names on PATH.
export function findChromium() {
  if (process.env.KW3_CHROMIUM) return process.env.KW3_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch { /* next */ }
    }
  }
  throw new Error('no Chromium found on PATH (set KW3_CHROMIUM)');
}

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kw3-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`, '--force-color-profile=srgb',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    // As a visitor's browser: sound only after the visitor pressed something.
    '--autoplay-policy=document-user-activation-required',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(), headless: false /* given in args */, args,
    defaultViewport: null, pipe: true,
  });
  const close = async () => {
    await browser.close().catch(() => {});
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// A JPEG as the program decodes it (libjpeg's default decompression), RGB bytes.
export function decodeJpeg(file) {
  const ppm = execFileSync('djpeg', ['-ppm', file], { maxBuffer: 64 << 20 });
  let at = 0;
  const fields = [];
  while (fields.length < 4) {
    while (/\s/.test(String.fromCharCode(ppm[at]))) ++at;
    if (ppm[at] === 0x23) { while (ppm[at] !== 0x0a) ++at; continue; }
    let s = '';
    while (!/\s/.test(String.fromCharCode(ppm[at]))) s += String.fromCharCode(ppm[at++]);
    fields.push(s);
  }
  ++at;
  const [magic, w, h, max] = fields;
  if (magic !== 'P6' || max !== '255') throw new Error(`${file}: djpeg gave ${magic} ${max}`);
  return { width: Number(w), height: Number(h), rgb: ppm.subarray(at, at + w * h * 3) };
}

// The file of an asset in the folder the build generated them in, whatever the case.
export function assetFile(dir, name) {
  const found = fs.readdirSync(dir).find((f) => f.toLowerCase() === name.toLowerCase());
  if (!found) throw new Error(`${name} not in ${dir}`);
  return path.join(dir, found);
}

// 8-bit RGB or RGBA, not interlaced: what Chromium's screenshots are. Returns RGBA.
export function decodePng(buf) {
  if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let at = 8, width = 0, height = 0, colour = 0;
  const idat = [];
  while (at < buf.length) {
    const len = buf.readUInt32BE(at), type = buf.toString('latin1', at + 4, at + 8);
    const body = buf.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4); colour = body[9];
      if (body[8] !== 8 || body[12] !== 0 || (colour !== 2 && colour !== 6)) {
        throw new Error('unexpected PNG layout');
      }
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + len;
  }
  const bpp = colour === 6 ? 4 : 3, stride = width * bpp;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride), cur = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let v = line[i];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      cur[i] = v & 255;
    }
    for (let x = 0; x < width; ++x) {
      out[(y * width + x) * 4] = cur[x * bpp];
      out[(y * width + x) * 4 + 1] = cur[x * bpp + 1];
      out[(y * width + x) * 4 + 2] = cur[x * bpp + 2];
      out[(y * width + x) * 4 + 3] = bpp === 4 ? cur[x * bpp + 3] : 255;
    }
    [prev, cur] = [cur, prev];
  }
  return { width, height, rgba: out };
}

// The slides' photographs in show order and the first one shown, read from the program's
// own tables so that the test follows an author's changes.
export function showTable(sourceDir) {
  const table = fs.readFileSync(path.join(sourceDir, 'report/slidetable.cpp'), 'latin1');
  const files = [...table.matchAll(/\{"([^"]+\.JPG)"/gi)].map((m) => m[1]);
  // The show opens on the last slide of the first chapter.
  const chapters = fs.readFileSync(path.join(sourceDir, 'report/slides.cpp'), 'latin1');
  const first = Number(/defaultChapterTable\[[^\]]*\]\s*=\s*\{\s*\d+\s*,\s*(\d+)/.exec(chapters)[1]) - 1;
  const slides = fs.readFileSync(path.join(sourceDir, 'report/slides.h'), 'latin1');
  const x = Number(/SLIDE_PICTURE_X\s*=\s*(\d+)/.exec(slides)[1]);
  const y = Number(/SLIDE_PICTURE_Y\s*=\s*(\d+)/.exec(slides)[1]);
  return { files, first, x, y };
}
