// The test's fake of the app's settings server: it serves the page's files from src/web with the
// app's reply headers and answers /api/* from a state object the test owns. It exists to drive
// the page through cases the real program cannot stage on demand (a preview answer held back,
// a state that changes between two calls).
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';

const CSP = "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; " +
  "script-src 'self'; connect-src 'self'";
const ASSETS = {
  '/': ['index.html', 'text/html; charset=utf-8'],
  '/index.html': ['index.html', 'text/html; charset=utf-8'],
  '/app.js': ['app.js', 'text/javascript; charset=utf-8'],
  '/app.css': ['app.css', 'text/css; charset=utf-8'],
  '/icon.png': ['icon.png', 'image/png'],
  '/mark.svg': ['mark.svg', 'image/svg+xml'],
  '/lockup.svg': ['lockup.svg', 'image/svg+xml'],
};

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}
// A solid RGB picture of the given size: enough for the page to show and the test to tell apart.
export function solidPng(width, height, [r, g, b]) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.alloc(1 + width * 3);
  for (let x = 0; x < width; x++) row.set([r, g, b], 1 + x * 3);
  const raw = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

export class FakeApp {
  constructor(webDir, state, token = '0123456789abcdef0123456789abcdef') {
    this.webDir = webDir;
    this.state = state;
    this.token = token;
    this.requests = [];        // every /api/ call: {method, path, query, body}
    this.previewColour = () => [40, 60, 90];
    this.holdPreview = null;   // (query) => a promise the answer waits for, or null
    this.holdState = null;     // a promise /api/state waits for, or null
    this.onSettings = null;    // (body) => an error text to refuse the save, or null
    this.onAction = null;      // (path, body) => [status, reply] for other paths, or null
    this.server = createServer((req, res) => this.handle(req, res));
  }

  async start() {
    await new Promise((ok) => this.server.listen(0, '127.0.0.1', ok));
    this.port = this.server.address().port;
    return this;
  }

  stop() {
    this.server.closeAllConnections();
    return new Promise((ok) => this.server.close(ok));
  }

  url(query = '') { return `http://127.0.0.1:${this.port}/${query}#${this.token}`; }

  calls(path) { return this.requests.filter((r) => r.path === path); }

  send(res, status, type, body) {
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-store',
      'X-Content-Type-Options': 'nosniff', 'Referrer-Policy': 'no-referrer' };
    if (type.startsWith('text/html')) headers['Content-Security-Policy'] = CSP;
    res.writeHead(status, headers);
    res.end(body);
  }

  json(res, value, status = 200) {
    this.send(res, status, 'application/json; charset=utf-8', JSON.stringify(value));
  }

  async handle(req, res) {
    const [path, query = ''] = req.url.split(/\?(.*)/s);
    if (!path.startsWith('/api/')) {
      const asset = ASSETS[path];
      if (!asset) return this.json(res, { error: 'not found' }, 404);
      return this.send(res, 200, asset[1], readFileSync(join(this.webDir, asset[0])));
    }
    if (req.headers['x-token'] !== this.token) return this.json(res, { error: 'bad token' }, 401);
    const chunks = [];
    for await (const c of req) chunks.push(c);
    let body = null;
    try { body = JSON.parse(Buffer.concat(chunks).toString('utf8')); } catch { body = null; }
    this.requests.push({ method: req.method, path, query, body });

    switch (path) {
      case '/api/ping': return this.json(res, { ok: true });
      case '/api/state':
        if (this.holdState) await this.holdState;
        return this.json(res, this.state);
      case '/api/settings': {
        const refusal = this.onSettings && this.onSettings(body);
        if (refusal) return this.json(res, { error: refusal }, 400);
        this.state.settings = body;
        return this.json(res, { ok: true });
      }
      case '/api/pick-folder': return this.json(res, { path: null });
      case '/api/preview': {
        if (this.holdPreview) {
          const hold = this.holdPreview(query);
          if (hold) await hold;
        }
        const w = Number(new URLSearchParams(query).get('w')) || 640;
        return this.send(res, 200, 'image/png',
          solidPng(w, Math.round(w * 9 / 16), this.previewColour(query, body)));
      }
      default: {
        const answer = this.onAction && this.onAction(path, body);
        if (answer) return this.json(res, answer[1], answer[0]);
        return this.json(res, { error: 'unknown endpoint ' + path }, 400);
      }
    }
  }
}
