// A small static server for the browser build's folder, as a web host should serve it:
// files whose names hold their content's hash are kept by the browser for a year, the rest
// (index.html) is looked at again each visit and answered 304 when unchanged, and a file
// stored beside itself as .br or .gz is sent so with Content-Encoding when the browser
// takes it. On the loopback address unless told otherwise.
//
//     node tests/web/server.mjs SITE_FOLDER [PORT [ADDRESS]]   (PORT 0: a free one)
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.gz': 'application/gzip',
};
const HASHED = /\.[0-9a-f]{12}\.[a-z]+$/;

// The encodings the browser takes, best first, among those stored.
function encodings(req) {
  const accepted = String(req.headers['accept-encoding'] || '');
  return [['br', '.br'], ['gzip', '.gz']].filter(([e]) => new RegExp(`\\b${e}\\b`).test(accepted));
}

// extra maps further paths to files outside the folder (the measurement's anchor pages);
// sent counts the bytes each response put on the wire, headers included.
export function startServer(root, port = 0, { extra = {}, address = '127.0.0.1' } = {}) {
  const base = path.resolve(root);
  const sent = { bytes: 0, requests: 0 };
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const s = req.socket;
    res.on('finish', () => {
      const before = s.kw3Counted || 0;
      s.kw3Counted = s.bytesWritten;
      sent.bytes += s.bytesWritten - before;
      ++sent.requests;
    });
    let name;
    try {
      name = decodeURIComponent(url.pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = extra[name] || path.resolve(base, '.' + name);
    if ((!extra[name] && !file.startsWith(base + path.sep)) || (req.method !== 'GET' && req.method !== 'HEAD')) {
      res.writeHead(req.method === 'GET' || req.method === 'HEAD' ? 404 : 405).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
        return;
      }
      let body = file, size = st.size, encoding = null;
      for (const [e, ext] of encodings(req)) {
        try {
          const cst = fs.statSync(file + ext);
          if (cst.isFile() && cst.mtimeMs >= st.mtimeMs - 1000) {
            body = file + ext; size = cst.size; encoding = e;
            break;
          }
        } catch { /* not stored */ }
      }
      const etag = `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}${encoding ? '-' + encoding : ''}"`;
      const headers = {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': HASHED.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
        ETag: etag,
        'Last-Modified': st.mtime.toUTCString(),
        Vary: 'Accept-Encoding',
      };
      const match = String(req.headers['if-none-match'] || '').split(/\s*,\s*/);
      if (match.includes(etag) || match.includes('*')) {
        res.writeHead(304, headers).end();
        return;
      }
      if (encoding) headers['Content-Encoding'] = encoding;
      headers['Content-Length'] = size;
      res.writeHead(200, headers);
      if (req.method === 'HEAD') {
        res.end();
        return;
      }
      fs.createReadStream(body).pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(port, address, () => {
      const host = address.includes(':') ? `[${address}]` : address;
      resolve({
        port: server.address().port, sent,
        url: `http://${host === '0.0.0.0' || host === '[::]' ? '127.0.0.1' : host}:${server.address().port}/`,
        close: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }),
      });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [root, port, address] = process.argv.slice(2);
  if (!root || root === '--help') {
    console.log('usage: node server.mjs SITE_FOLDER [PORT [ADDRESS]]\n' +
                '  ADDRESS 0.0.0.0 lets other machines of the network in (a phone, say)');
    process.exit(root ? 0 : 2);
  }
  const s = await startServer(root, Number(port || 0), { address: address || '127.0.0.1' });
  const where = address && address !== '127.0.0.1'
    ? ` (listening on ${address}: open http://THIS-MACHINE'S-ADDRESS:${s.port}/ from the other device)` : '';
  console.log(`serving ${root} at ${s.url}${where} (Ctrl-C ends)`);
}
