// A small static server for the browser build's folder, on the loopback address only.
//     node tests/web/server.mjs build-web/site [PORT]     (PORT 0 or none: a free one)
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// extra maps further paths to files outside the folder (the measurement's anchor pages);
// sent counts the bytes each response put on the wire, headers included.
export function startServer(root, port = 0, { extra = {} } = {}) {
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
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith('/')) name += 'index.html';
    const file = extra[name] || path.resolve(base, '.' + name);
    if ((!extra[name] && !file.startsWith(base + path.sep)) || req.method !== 'GET') {
      res.writeHead(req.method === 'GET' ? 404 : 405).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
        return;
      }
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': st.size,
        'Cache-Control': 'no-cache',
      });
      fs.createReadStream(file).pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(port, '127.0.0.1', () => resolve({
      port: server.address().port, sent,
      url: `http://127.0.0.1:${server.address().port}/`,
      close: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }),
    }));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [root, port] = process.argv.slice(2);
  if (!root || root === '--help') {
    console.log('usage: node server.mjs SITE_FOLDER [PORT]');
    process.exit(root ? 0 : 2);
  }
  const s = await startServer(root, Number(port || 0));
  console.log(`serving ${root} at ${s.url} (Ctrl-C ends)`);
}
