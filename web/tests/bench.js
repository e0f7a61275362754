// The web edition's benchmark, in headless chromium, round by round against two others in one
// run, so that the machine's load falls on all of them alike:
// - the peer: the fifteen of Simon Tatham's puzzle collection, built for the web from Debian's
//   source package with the same emscripten (bench/peer_web.sh; left out, with the reason, where
//   it cannot be built);
// - the floor: the lightest page that shows one line in the game's own face, preloaded as the
//   game preloads it.
// Every page is served as a static host with compression serves it: gzip -9 for what is not
// compressed already, an ETag, and `no-cache`, so a reload revalidates with 304s.
// The signals come from a probe that runs before the page's own scripts and reports by console
// messages; nothing else runs in the page while it loads:
// - board drawn: the end of the frame that shows the board (ours: the fifteen tiles with their
//   numbers in their face; the peer: its first drawing on its canvas);
// - playable: the end of the first frame after the game's code has started (the WebAssembly
//   instance made, the stored champions the page reads before it read, and the page's start-up
//   that waits for them run) with the board on screen.
// A first visit lets the worker precache (it is what a player's first visit does); then the
// warm reload through it. Bytes are what the server sent, before play and in all; CPU is of all
// of chromium's processes, memory the page renderer's private memory. Click to frame: the
// pointer going down on a tile that moves, to the end of the frame that shows the move.
// A second build of our site (FIFTEEN_BEFORE_WEB: its folder) is measured in the same rounds as
// "before", for a change's before and after in one run; each request's bytes are listed for both.
//   node web/tests/bench.js [ROUNDS] [CLICKS]      (FIFTEEN_PEER_WEB: the peer's folder)
import crypto from 'node:crypto';
import fs from 'node:fs';
import fsp from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import { launchChromium, newGame, siteRoot, tileCenters } from './harness.js';
import { median, ms, quantile } from './stats.js';

const rounds = Number(process.argv[2] ?? 20);
const clicks = Number(process.argv[3] ?? 600);
const peerRoot = process.env.FIFTEEN_PEER_WEB ? path.resolve(process.env.FIFTEEN_PEER_WEB) : null;
const beforeRoot = process.env.FIFTEEN_BEFORE_WEB ? path.resolve(process.env.FIFTEEN_BEFORE_WEB) : null;
// The earlier build of our site is our page all the same.
const pageOf = (kind) => (kind === 'before' ? 'ours' : kind);

// The goals, as ratios in one run (ours ÷ the peer, or ÷ the floor) and sizes.
const GOALS = {
  playable: 0.9,
  reload: 1.0,
  bytesBeforePlay: 1.0,
  firstVisitBytes: 110 * 1024,
  cpu: 1.1,
  memory: 1.1,
  floorPlayable: 1.5,
};

const spread = (values, unit) =>
  `${unit(median(values))} (p10 ${unit(quantile(values, 0.1))}, p90 ${unit(quantile(values, 0.9))})`;
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const mb = (bytes) => `${(bytes / 1024 / 1024).toFixed(1)} MB`;
const judge = (value, goal) => `${value.toFixed(2)} (goal <= ${goal}: ${value <= goal ? 'met' : 'MISSED'})`;

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.woff2': 'font/woff2',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
};
const packed = new Set(['.woff2', '.png']);

// A static host as a project page has it: each file compressed once, revalidated by its ETag.
// Every response is noted with the time it was sent and the bytes it took on the wire.
export async function serve(root) {
  const files = new Map();
  const sent = [];
  const server = http.createServer(async (req, res) => {
    let rel = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(root, path.normalize(rel));
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    let entry = files.get(file);
    if (!entry) {
      try {
        const body = await fsp.readFile(file);
        const ext = path.extname(file);
        const gzip = packed.has(ext) ? null : zlib.gzipSync(body, { level: 9 });
        const etag = `"${crypto.createHash('sha1').update(body).digest('hex').slice(0, 16)}"`;
        entry = { body, gzip, etag, type: types[ext] ?? 'application/octet-stream' };
        files.set(file, entry);
      } catch {
        res.writeHead(404).end();
        sent.push({ path: rel, status: 404, bytes: 0, at: Date.now() });
        return;
      }
    }
    const headers = { ETag: entry.etag, 'Cache-Control': 'no-cache', Vary: 'Accept-Encoding' };
    if (req.headers['if-none-match'] === entry.etag) {
      res.writeHead(304, headers).end();
      sent.push({ path: rel, status: 304, bytes: 0, at: Date.now() });
      return;
    }
    const gzip = entry.gzip && /\bgzip\b/.test(req.headers['accept-encoding'] ?? '');
    const body = gzip ? entry.gzip : entry.body;
    res.writeHead(200, {
      ...headers,
      'Content-Type': entry.type,
      'Content-Length': body.length,
      ...(gzip ? { 'Content-Encoding': 'gzip' } : {}),
    });
    res.end(body);
    sent.push({ path: rel, status: 200, bytes: body.length, at: Date.now() });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    sent,
    async stop() {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

// The floor: one line in the game's tile face, the face preloaded as the game's page does.
export async function floorSite() {
  const dir = await fsp.mkdtemp(path.join(os.tmpdir(), 'fifteen-floor-'));
  await fsp.cp(path.join(siteRoot, 'fonts'), path.join(dir, 'fonts'), { recursive: true });
  await fsp.copyFile(path.join(siteRoot, 'fonts.css'), path.join(dir, 'fonts.css'));
  const preload = fs
    .readFileSync(path.join(siteRoot, 'index.html'), 'utf8')
    .match(/<link rel="preload" href="fonts\/fifteen-sans-bold\.woff2"[^>]*>/);
  await fsp.writeFile(
    path.join(dir, 'index.html'),
    '<!DOCTYPE html><html lang="ru"><head><meta charset="utf-8"><title>Пятнадцать</title>' +
      (preload ? preload[0] : '') +
      '<link rel="stylesheet" href="fonts.css"></head>' +
      '<body><p id="Line" style="font: bold 13px \'Fifteen Sans\'">Игра  &lt;&lt; Пятнадцать &gt;&gt;</p></body></html>',
  );
  return dir;
}

// Runs in the page before its own scripts. Reports `bench:<name>:<epoch ms>` on the console.
export const probe = (kind) => {
  const say = (name) => console.debug(`bench:${name}:${performance.timeOrigin + performance.now()}`);
  console.debug(`bench:origin:${performance.timeOrigin}`);
  // Whether a callback runs inside an animation frame: work done there is drawn by that frame.
  let inFrame = 0;
  const nativeFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    nativeFrame((time) => {
      inFrame++;
      try {
        callback(time);
      } finally {
        inFrame--;
      }
    });
  // The end of the frame that draws what was just changed: a task posted from inside a frame
  // runs once its style, layout and paint are done.
  const afterFrame = (done) => {
    const post = () => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done();
      channel.port2.postMessage(0);
    };
    if (inFrame) post();
    else nativeFrame(post);
  };
  let drawn = false;
  let ready = kind === 'floor';
  let played = false;
  const playable = () => {
    if (drawn && ready && !played) {
      played = true;
      afterFrame(() => say('playable'));
    }
  };
  // The game's code: the WebAssembly instance, and every read of the browser's store the page
  // asked for before it, then the page's start-up chained on them (a task runs only after every
  // promise reaction queued before it; a read asked for in such a reaction is waited for too).
  let made = false;
  let reading = 0;
  const started = () => {
    if (!made || reading > 0 || ready) return;
    setTimeout(() => {
      if (reading === 0 && !ready) {
        ready = true;
        playable();
      }
    });
  };
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const native = WebAssembly[name];
    WebAssembly[name] = function (...args) {
      return native.apply(this, args).then((result) => {
        made = true;
        started();
        return result;
      });
    };
  }
  const watched = (proto, name) => {
    const native = proto[name];
    proto[name] = function (...args) {
      const request = native.apply(this, args);
      if (!ready) {
        reading++;
        const answered = () => {
          reading--;
          started();
        };
        request.addEventListener('success', answered, { once: true });
        request.addEventListener('error', answered, { once: true });
      }
      return request;
    };
  };
  if (window.indexedDB) {
    watched(IDBFactory.prototype, 'open');
    watched(IDBObjectStore.prototype, 'get');
  }
  if (kind === 'peer') {
    // The peer draws on an off-screen canvas and copies it onto #puzzlecanvas.
    const nativeDraw = CanvasRenderingContext2D.prototype.drawImage;
    window.__peerDrew = null;
    CanvasRenderingContext2D.prototype.drawImage = function (...args) {
      const result = nativeDraw.apply(this, args);
      if (this.canvas.id === 'puzzlecanvas') {
        if (!drawn) {
          drawn = true;
          afterFrame(() => say('board'));
          playable();
        }
        window.__peerDrew?.(afterFrame);
      }
      return result;
    };
    return;
  }
  let face = null;
  const onScreen = () => {
    if (kind === 'floor') {
      const line = document.getElementById('Line');
      return Boolean(line) && document.fonts.check('bold 13px "Fifteen Sans"');
    }
    const tiles = [];
    for (let i = 1; i <= 15; i++) {
      const tile = document.getElementById(`Button${i}`);
      if (!tile || !tile.checkVisibility() || tile.textContent.trim() === '') return false;
      tiles.push(tile);
    }
    // The tiles' own face, the first of their families, as the floor names its one face: asked
    // for the whole list, the engine would look up each installed family in it as well (in
    // Chromium a synchronous call to the browser each, 1 to 1.5 ms of the frame), work the page
    // itself never asks for.
    if (!face) {
      const style = getComputedStyle(tiles[0]);
      face = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily.split(',')[0]}`;
    }
    return document.fonts.check(face);
  };
  // Looked at in each frame, before it is drawn: a board on screen now is drawn by this frame,
  // whose end is then the signal (not the next frame's, as when this check counted as outside a
  // frame: a page drawn by its markup was then measured a frame late, the peer, drawn in its
  // own animation frames, not).
  const frame = () => {
    inFrame++;
    try {
      if (onScreen()) {
        drawn = true;
        afterFrame(() => say('board'));
        playable();
      } else {
        nativeFrame(frame);
      }
    } finally {
      inFrame--;
    }
  };
  nativeFrame(frame);
};

// CPU time of every chromium process, by process id (the browser's own CDP session).
async function processTimes(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  return new Map(processInfo.map((p) => [p.id, { type: p.type, cpu: p.cpuTime }]));
}
function cpuSince(before, after) {
  let total = 0;
  for (const [id, p] of after) total += p.cpu - (before.get(id)?.cpu ?? 0);
  return total * 1000;
}
// The page's renderer: the one with the most private memory (a spare one holds little), leaving
// out the browser's own user-interface renderer.
export function rendererMemory(times) {
  let most = 0;
  for (const [id, p] of times) {
    if (p.type !== 'renderer') continue;
    try {
      if (fs.readFileSync(`/proc/${id}/cmdline`, 'utf8').includes('--top-chrome-webui')) continue;
      const rollup = fs.readFileSync(`/proc/${id}/smaps_rollup`, 'utf8');
      const kbOf = (key) => Number(rollup.match(new RegExp(`^${key}:\\s+(\\d+)`, 'm'))?.[1] ?? 0);
      most = Math.max(most, (kbOf('Private_Clean') + kbOf('Private_Dirty')) * 1024);
    } catch {
      // the process ended
    }
  }
  return most;
}

// Resolves once the server has been asked for nothing for `quiet` ms.
export const settle = (server, quiet = 400) =>
  new Promise((resolve) => {
    let count = server.sent.length;
    const check = () => {
      if (server.sent.length === count) resolve();
      else {
        count = server.sent.length;
        setTimeout(check, quiet);
      }
    };
    setTimeout(check, quiet);
  });

// One page's console reports, waited for by name.
function reports(page) {
  const seen = new Map();
  const waiting = new Map();
  page.on('console', (message) => {
    const m = /^bench:(\w+):([\d.]+)$/.exec(message.text());
    if (!m) return;
    seen.set(m[1], Number(m[2]));
    waiting.get(m[1])?.(Number(m[2]));
  });
  return {
    reset: () => seen.clear(),
    wait: (name) =>
      seen.has(name)
        ? Promise.resolve(seen.get(name))
        : new Promise((resolve, reject) => {
            const timer = setTimeout(() => reject(new Error(`no "${name}" within 30 s`)), 30_000);
            waiting.set(name, (value) => {
              clearTimeout(timer);
              resolve(value);
            });
          }),
  };
}

// A first visit in a fresh context (empty caches, the worker allowed), then a reload.
async function visit(browser, cdp, server, site) {
  const kind = pageOf(site);
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  await page.addInitScript(probe, kind);
  const signals = reports(page);
  await settle(server, 100);
  const before = await processTimes(cdp);
  const from = server.sent.length;
  const start = Date.now();
  await page.goto(server.url, { waitUntil: 'commit' });
  const navigation = await signals.wait('origin');
  const board = await signals.wait('board');
  const playable = await signals.wait('playable');
  if (kind === 'ours') await page.evaluate(() => navigator.serviceWorker?.ready.then(() => true));
  await settle(server);
  const after = await processTimes(cdp);
  const first = server.sent.slice(from);
  const result = {
    board: board - navigation,
    playable: playable - navigation,
    bytesBeforePlay: first.filter((r) => r.at <= playable).reduce((t, r) => t + r.bytes, 0),
    requestsBeforePlay: first.filter((r) => r.at <= playable).length,
    firstVisitBytes: first.reduce((t, r) => t + r.bytes, 0),
    firstVisitRequests: first.length,
    cpu: cpuSince(before, after),
    memory: rendererMemory(after),
    started: start,
    requests: first.map((r) => ({ path: r.path, bytes: r.bytes, beforePlay: r.at <= playable })),
  };
  signals.reset();
  const reloadFrom = server.sent.length;
  await page.reload({ waitUntil: 'commit' });
  result.reload = (await signals.wait('playable')) - (await signals.wait('origin'));
  await settle(server, 200);
  result.reloadRequests = server.sent.length - reloadFrom;
  result.reloadRevalidated = server.sent.slice(reloadFrom).filter((r) => r.status === 304).length;
  await context.close();
  return result;
}

// Click to frame on our board: a tile beside the blank each time. A click that showed no move
// within a second is not counted.
async function oursClicks(page, count) {
  const centers = await tileCenters(page);
  const took = [];
  while (took.length < count) {
    const board = await page.evaluate(() =>
      [...Array(16).keys()].map((n) => (document.getElementById(`Button${n + 1}`).hidden ? 0 : 1)),
    );
    const blank = board.indexOf(0);
    const cell = blank % 4 > 0 ? blank - 1 : blank + 1;
    await page.evaluate(() => {
      window.__took = new Promise((resolve) => {
        setTimeout(() => resolve(null), 1000);
        window.addEventListener(
          'pointerdown',
          (event) => {
            const start = event.timeStamp;
            window.addEventListener(
              'click',
              () =>
                requestAnimationFrame(() => {
                  const channel = new MessageChannel();
                  channel.port1.onmessage = () => resolve(performance.now() - start);
                  channel.port2.postMessage(0);
                }),
              { once: true },
            );
          },
          { once: true, capture: true },
        );
      });
    });
    await new Promise((resolve) => setTimeout(resolve, 30 + Math.random() * 17));
    await page.mouse.click(centers[cell].x, centers[cell].y);
    const time = await page.evaluate(() => window.__took);
    if (time !== null) took.push(time);
    else took.missed = (took.missed ?? 0) + 1;
  }
  return took;
}

// The peer's board is read from its canvas: a tile's corner is drawn in its highlight colour,
// the gap's in the background's. Then the gap follows the clicks; a click that drew nothing
// (the board was not as followed) is not counted, and the board is read again.
async function peerGap(page) {
  const layout = await page.evaluate(() => {
    const canvas = document.getElementById('puzzlecanvas');
    const box = canvas.getBoundingClientRect();
    const scale = canvas.width / box.width;
    const tile = canvas.width / 5;  // four tiles and half a tile's border each side
    const border = tile / 2;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const at = (x, y) => {
      const i = (Math.round(y) * canvas.width + Math.round(x)) * 4;
      return data[i] + data[i + 1] + data[i + 2];
    };
    const corners = [...Array(16).keys()].map((n) => at(border + (n % 4) * tile + 1, border + Math.floor(n / 4) * tile + 1));
    return { left: box.left, top: box.top, tile: tile / scale, border: border / scale, corners, background: at(2, 2) };
  });
  const blank = layout.corners.findIndex((c) => Math.abs(c - layout.background) < 6);
  if (blank < 0) throw new Error(`the peer's gap was not found: ${layout.corners.join(' ')} on ${layout.background}`);
  return { layout, blank };
}

async function peerClicks(page, count) {
  let { layout, blank } = await peerGap(page);
  const took = [];
  while (took.length < count) {
    const cell = blank % 4 > 0 ? blank - 1 : blank + 1;
    await page.evaluate(() => {
      window.__took = new Promise((resolve) => {
        setTimeout(() => resolve(null), 1000);
        window.addEventListener(
          'pointerdown',
          (event) => {
            const start = event.timeStamp;
            window.__peerDrew = (afterFrame) => {
              window.__peerDrew = null;
              afterFrame(() => resolve(performance.now() - start));
            };
          },
          { once: true, capture: true },
        );
      });
    });
    // The move's slide (0.13 s) is over before the next click.
    await new Promise((resolve) => setTimeout(resolve, 170 + Math.random() * 17));
    await page.mouse.click(
      layout.left + layout.border + ((cell % 4) + 0.5) * layout.tile,
      layout.top + layout.border + (Math.floor(cell / 4) + 0.5) * layout.tile,
    );
    const time = await page.evaluate(() => window.__took);
    if (time === null) {
      took.missed = (took.missed ?? 0) + 1;
      await new Promise((resolve) => setTimeout(resolve, 300));
      ({ layout, blank } = await peerGap(page));
    } else {
      took.push(time);
      blank = cell;
    }
  }
  return took;
}

async function clickToFrame(browser, server, kind) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 }, serviceWorkers: 'block' });
  const page = await context.newPage();
  await page.addInitScript(probe, kind);
  const signals = reports(page);
  await page.goto(server.url);
  await signals.wait('playable');
  if (kind === 'ours') await newGame(page);
  return {
    run: (count) => (kind === 'ours' ? oursClicks(page, count) : peerClicks(page, count)),
    close: () => context.close(),
  };
}

async function main() {
  const floorDir = await floorSite();
  const servers = { ours: await serve(siteRoot), floor: await serve(floorDir) };
  if (peerRoot && fs.existsSync(path.join(peerRoot, 'fifteen.html'))) {
    await fsp.copyFile(path.join(peerRoot, 'fifteen.html'), path.join(peerRoot, 'index.html'));
    servers.peer = await serve(peerRoot);
  } else {
    console.log(`the peer: not built (${peerRoot ? `nothing in ${peerRoot}` : 'FIFTEEN_PEER_WEB not set'}); ours and the floor only`);
  }
  if (beforeRoot) servers.before = await serve(beforeRoot);
  const kinds = Object.keys(servers);
  const browser = await launchChromium();
  const cdp = await browser.newBrowserCDPSession();
  try {
    console.log(`=== the web edition in headless chromium ${browser.version()}: ${rounds} rounds of ${kinds.join(', ')} ===`);
    for (const kind of kinds) await visit(browser, cdp, servers[kind], kind);  // warm the disk and the browser
    const runs = Object.fromEntries(kinds.map((k) => [k, []]));
    for (let r = 0; r < rounds; r++) {
      // Each round in another order, so that no page always follows the same one.
      const order = r % 2 ? [...kinds].reverse() : kinds;
      for (const kind of order) runs[kind].push(await visit(browser, cdp, servers[kind], kind));
    }
    const figure = (kind, key) => runs[kind].map((v) => v[key]);
    const rows = [
      ['board drawn, end of that frame', 'board', ms],
      ['playable, end of frame', 'playable', ms],
      ['warm reload, playable', 'reload', ms],
      ['bytes before play', 'bytesBeforePlay', kb],
      ['requests before play', 'requestsBeforePlay', (v) => v.toFixed(0)],
      ['a first visit, the worker included', 'firstVisitBytes', kb],
      ['requests of a first visit', 'firstVisitRequests', (v) => v.toFixed(0)],
      ['CPU of all processes, first visit', 'cpu', ms],
      ['renderer private memory', 'memory', mb],
    ];
    for (const [label, key, unit] of rows) {
      console.log(`${label}:`);
      for (const kind of kinds) console.log(`  ${kind.padEnd(5)} ${spread(figure(kind, key), unit)}`);
    }
    const ratio = (key, other = 'peer') => median(figure('ours', key)) / median(figure(other, key));
    console.log('goals (medians of this run):');
    if (servers.peer) {
      console.log(`  playable ours/peer ${judge(ratio('playable'), GOALS.playable)}`);
      console.log(`  warm reload ours/peer ${judge(ratio('reload'), GOALS.reload)}`);
      console.log(`  bytes before play ours/peer ${judge(ratio('bytesBeforePlay'), GOALS.bytesBeforePlay)}`);
      console.log(`  CPU of a first visit ours/peer ${judge(ratio('cpu'), GOALS.cpu)}`);
      console.log(`  renderer memory ours/peer ${judge(ratio('memory'), GOALS.memory)}`);
    }
    const firstVisit = median(figure('ours', 'firstVisitBytes'));
    console.log(
      `  a first visit with the worker ${kb(firstVisit)} (goal <= ${kb(GOALS.firstVisitBytes)}: ${firstVisit <= GOALS.firstVisitBytes ? 'met' : 'MISSED'})`,
    );
    console.log(`  playable ours/floor ${judge(ratio('playable', 'floor'), GOALS.floorPlayable)}`);
    if (servers.before) {
      console.log('ours against the earlier build (medians of this run):');
      for (const [label, key] of rows) console.log(`  ${label}: ours/before ${ratio(key, 'before').toFixed(3)}`);
    }
    // What each of our requests weighs: the median bytes of each address over the rounds, and
    // in how many rounds it came before play.
    for (const kind of kinds.filter((k) => pageOf(k) === 'ours')) {
      const byPath = new Map();
      for (const run of runs[kind]) {
        for (const r of run.requests) {
          const entry = byPath.get(r.path) ?? { bytes: [], beforePlay: 0 };
          entry.bytes.push(r.bytes);
          if (r.beforePlay) entry.beforePlay++;
          byPath.set(r.path, entry);
        }
      }
      console.log(`the requests of a first visit of ${kind}, median bytes on the wire (rounds before play / rounds asked):`);
      const listed = [...byPath].sort((a, b) => b[1].beforePlay - a[1].beforePlay || median(b[1].bytes) - median(a[1].bytes));
      for (const [where, entry] of listed) {
        console.log(`  ${where.padEnd(36)} ${kb(median(entry.bytes)).padStart(9)}  ${entry.beforePlay}/${entry.bytes.length}`);
      }
    }
    for (const kind of kinds) {
      const reloads = runs[kind].map((v) => `${v.reloadRequests}/${v.reloadRevalidated}`);
      console.log(`  warm reload of ${kind}: requests/304s per round ${[...new Set(reloads)].join(', ')}`);
    }

    // Click to frame, in blocks taken in turn.
    const clickers = { ours: await clickToFrame(browser, servers.ours, 'ours') };
    if (servers.peer) clickers.peer = await clickToFrame(browser, servers.peer, 'peer');
    const took = Object.fromEntries(Object.keys(clickers).map((k) => [k, []]));
    const missed = Object.fromEntries(Object.keys(clickers).map((k) => [k, 0]));
    const block = 50;
    for (let done = 0; done < clicks; done += block) {
      for (const kind of Object.keys(clickers)) {
        const times = await clickers[kind].run(Math.min(block, clicks - done));
        took[kind].push(...times);
        missed[kind] += times.missed ?? 0;
      }
    }
    for (const c of Object.values(clickers)) await c.close();
    console.log(`click to the frame showing the move, ${clicks} clicks each, at random moments of a frame:`);
    for (const kind of Object.keys(took)) {
      const t = took[kind];
      console.log(`  ${kind.padEnd(5)} p50 ${ms(median(t))}, p90 ${ms(quantile(t, 0.9))}, p99 ${ms(quantile(t, 0.99))}, max ${ms(Math.max(...t))}` +
          (missed[kind] ? `; ${missed[kind]} clicks showed no move within a second and are not counted` : ''));
    }
    if (took.peer) {
      const ours99 = quantile(took.ours, 0.99);
      const peer99 = quantile(took.peer, 0.99);
      console.log(`  p99 ours ${ms(ours99)} against the peer's ${ms(peer99)} (goal <=: ${ours99 <= peer99 ? 'met' : 'MISSED'})`);
    }
  } finally {
    await browser.close();
    for (const s of Object.values(servers)) await s.stop();
    await fsp.rm(floorDir, { recursive: true, force: true });
  }
}

// Run, not imported (web/tests/trace.js takes its server and probe).
if (import.meta.url === pathToFileURL(process.argv[1]).href) await main();
