// Turns the browser build's output into the site folder: each file the page loads gets a
// name holding its content's hash (served for a year, never stale), index.html names them
// and carries the manifest of their sizes (so the page knows a missing or cut-off file),
// the notices page gathers the licences of what the wasm holds, and every file that
// shrinks is stored beside itself compressed as .br and .gz for servers that send them.
//
//     node finish-site.mjs STAGE PAGE ARCHIVES ICONS LIBS SOURCE OUT
//
// STAGE holds kw3report.js and .wasm, PAGE the page's own files (platform/web/site),
// ARCHIVES kw3.pak and kw3.paq, ICONS the icon theme folder, LIBS the libraries' folder
// (its VERSIONS file), SOURCE the program's source folder; OUT is made afresh.
import crypto from 'node:crypto';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const args = process.argv.slice(2);
if (args[0] === '--help' || args.length !== 7) {
  console.log('usage: node finish-site.mjs STAGE PAGE ARCHIVES ICONS LIBS SOURCE OUT');
  process.exit(args[0] === '--help' ? 0 : 2);
}
const [stage, page, archives, icons, libs, source, out] = args;

fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });

// --- hashed files -------------------------------------------------------------------------
const manifest = { files: {} };
function place(key, from) {
  const bytes = fs.readFileSync(from);
  const hash = crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 12);
  const ext = path.extname(key);
  const name = `${path.basename(key, ext)}.${hash}${ext}`;
  fs.writeFileSync(path.join(out, name), bytes);
  manifest.files[key] = { name, size: bytes.length };
  return name;
}
place('kw3report.js', path.join(stage, 'kw3report.js'));
place('kw3report.wasm', path.join(stage, 'kw3report.wasm'));
place('kw3.pak', path.join(archives, 'kw3.pak'));
place('kw3.paq', path.join(archives, 'kw3.paq'));
const script = place('kw3page.js', path.join(page, 'kw3page.js'));
const style = place('kw3page.css', path.join(page, 'kw3page.css'));

// --- icons and the preview ----------------------------------------------------------------
const icon = (size) => path.join(icons, `hicolor/${size}x${size}/apps/kw3report.png`);
fs.copyFileSync(icon(32), path.join(out, 'favicon.png'));
fs.copyFileSync(icon(256), path.join(out, 'preview.png'));

// --- the source ---------------------------------------------------------------------------
let sourceFile = '';
try {
  const tar = execFileSync('git', ['-C', source, 'archive', '--format=tar.gz', '--prefix=kw3report/', 'HEAD'],
                           { maxBuffer: 256 << 20, stdio: ['ignore', 'pipe', 'ignore'] });
  sourceFile = 'kw3report-source.tar.gz';
  fs.writeFileSync(path.join(out, sourceFile), tar);
} catch {
  console.warn('finish-site: no git checkout, the site carries no source archive');
}

// --- pages --------------------------------------------------------------------------------
const escape = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const fill = (text, values) => text.replace(/@([A-Z_]+)@/g, (m, k) => {
  if (!(k in values)) throw new Error(`no value for ${m}`);
  return values[k];
});
const sourceLink = sourceFile
  ? `<a href="${sourceFile}">the program's source</a>`
  : 'the program\'s source (not part of this copy)';
fs.writeFileSync(path.join(out, 'index.html'), fill(fs.readFileSync(path.join(page, 'index.html'), 'utf8'), {
  SCRIPT: script, STYLE: style, MANIFEST: JSON.stringify(manifest), SOURCE: sourceLink,
}));

// The licences: the program's own, and Debian's record of each library's, whose source
// packages the wasm was built from.
const versions = Object.fromEntries(fs.readFileSync(path.join(libs, 'VERSIONS'), 'utf8').trim().split('\n')
  .map((l) => { const m = /^(.*?)-(\d.*)$/.exec(l); return m ? [m[1], m[2]] : [l, '']; }));
const LIBRARIES = [
  ['libxmp', 'the tracker music player', 'libxmp4', 'LGPL-2.1'],
  ['libjpeg-turbo', 'the photographs\' decoder', 'libjpeg62-turbo', null],
  ['libpng1.6', 'PNG pictures', 'libpng16-16', null],
  ['zlib', 'compression', 'zlib1g', null],
  ['emcc', 'the C and C++ run-time libraries and the loader (Emscripten)', 'emscripten', null],
];
const readDoc = (f) => { try { return fs.readFileSync(f, 'utf8'); } catch { return null; } };
let sections = `<h2 id="kw3report">KW3 Report</h2>\n<p>${sourceLink}</p>\n` +
               `<pre>${escape(fs.readFileSync(path.join(source, 'LICENSE'), 'utf8'))}</pre>\n`;
for (const [lib, what, docPackage, fullText] of LIBRARIES) {
  const version = versions[lib] || '';
  const copyright = readDoc(`/usr/share/doc/${docPackage}/copyright`);
  if (!copyright) throw new Error(`finish-site: /usr/share/doc/${docPackage}/copyright is missing`);
  const srcName = lib === 'emcc' ? 'emscripten' : lib;
  const srcVersion = version.replace(/^\d+:/, '');
  const link = lib === 'emcc' ? `https://sources.debian.org/src/emscripten/`
                              : `https://sources.debian.org/src/${srcName}/${srcVersion}/`;
  sections += `<h2 id="${srcName}">${escape(srcName)} ${escape(srcVersion)}</h2>\n` +
              `<p>${escape(what)}; source: <a href="${link}">${escape(link)}</a></p>\n` +
              `<pre>${escape(copyright)}</pre>\n`;
  if (fullText) {
    sections += `<h3>${fullText}</h3>\n<pre>${escape(fs.readFileSync(`/usr/share/common-licenses/${fullText}`, 'utf8'))}</pre>\n`;
  }
}
fs.writeFileSync(path.join(out, 'notices.html'), fill(fs.readFileSync(path.join(page, 'notices.html'), 'utf8'), {
  STYLE: style, SECTIONS: sections,
}));
fs.writeFileSync(path.join(out, 'manifest.json'), JSON.stringify(manifest, null, 1) + '\n');

// --- compressed copies --------------------------------------------------------------------
for (const f of fs.readdirSync(out)) {
  if (/\.(png|gz)$/.test(f)) continue;
  const bytes = fs.readFileSync(path.join(out, f));
  if (bytes.length < 1024) continue;
  const br = zlib.brotliCompressSync(bytes, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  });
  const gz = zlib.gzipSync(bytes, { level: 9 });
  // Worth it only where it saves something: the photographs are compressed already.
  if (gz.length < bytes.length * 0.95) fs.writeFileSync(path.join(out, f + '.gz'), gz);
  if (br.length < bytes.length * 0.95) fs.writeFileSync(path.join(out, f + '.br'), br);
}
