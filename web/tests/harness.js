// What every browser test of the web edition shares: the page served from 127.0.0.1, Debian's
// chromium started headless on a fresh profile, a watch on the console, and a way to read and
// play the board.
import { chromium } from 'playwright-core';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import fsp from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { finished, solve } from './solver.js';

const here = path.dirname(fileURLToPath(import.meta.url));
// The built site; `make test` builds it with `make web` first.
export const siteRoot = path.resolve(process.env.FIFTEEN_WEB_DIR ?? path.join(here, '../../build/web'));

// A copy of the site whose files were changed gets its offline worker written again (the
// worker checks every file against the digest it lists), as web/site.sh writes it.
export function rewriteWorker(dir) {
  execFileSync('sh', [path.join(here, '../site.sh'), '--worker', dir]);
}

// A loaded machine of two cores shared by many: generous waits for states, never a sleep.
export const WAIT = Number(process.env.FIFTEEN_WEB_WAIT ?? 30_000);

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.woff2': 'font/woff2',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

// What a host says of caching, as static hosts say it: `no-cache` (every use asks again),
// `max-age=600` (ten minutes without asking), or `last-modified` (no Cache-Control, only the
// file's date, which a browser takes as fresh for a tenth of its age; python's server does
// this), answering an If-Modified-Since with 304.
function cacheHeaders(cache, req, stat) {
  if (cache === 'last-modified') {
    const modified = new Date(Math.floor(stat.mtimeMs / 1000) * 1000);
    const since = Date.parse(req.headers['if-modified-since'] ?? '');
    return { headers: { 'Last-Modified': modified.toUTCString() }, fresh: since >= modified.getTime() };
  }
  return { headers: { 'Cache-Control': cache }, fresh: false };
}

// A plain static file server on 127.0.0.1 at a free port, as a project page would serve the
// folder: no listing, nothing outside the folder. `stop()` closes it and every open connection,
// so what loads afterwards can only come from the browser's own caches. `host` names the site
// as the browser reaches it (a name `launch`'s `hosts` maps to 127.0.0.1); `cache` is one of
// cacheHeaders' choices; `requests` counts what was asked for, by path.
export async function serve(root = siteRoot, { host = '127.0.0.1', cache = 'no-cache' } = {}) {
  const requests = new Map();
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let rel = decodeURIComponent(url.pathname);
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(root, path.normalize(rel));
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    requests.set(rel, (requests.get(rel) ?? 0) + 1);
    try {
      const [body, stat] = await Promise.all([fsp.readFile(file), fsp.stat(file)]);
      const { headers, fresh } = cacheHeaders(cache, req, stat);
      if (fresh) {
        res.writeHead(304, headers).end();
        return;
      }
      res.writeHead(200, {
        'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
        ...headers,
      });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://${host}:${port}/`,
    port,
    requests,
    async stop() {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

// The site served for the tests of a `describe`: started before its first test, stopped after its
// last; what this returns is `serve`'s answer once the first test runs. `root` may be a function
// giving the folder, for a folder made as the tests start.
export function servedSite(root = siteRoot, options = {}) {
  const site = {};
  before(async () => {
    Object.assign(site, await serve(typeof root === 'function' ? await root() : root, options));
  });
  after(async () => {
    await site.stop();
  });
  return site;
}

// Debian's chromium from PATH (CHROMIUM names another).
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('chromium is not on PATH (make test installs Debian\'s chromium)');
}

// Chromium's sandbox cannot start as root; everyone else keeps it.
export const asRoot = process.getuid?.() === 0;
export const launchArgs = [
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-quic',
];

// How every test and benchmark starts Debian's chromium headless, for a browser of its own or a
// browser on a profile folder.
export const chromiumOptions = () => ({
  executablePath: chromiumPath(),
  headless: true,
  chromiumSandbox: !asRoot,
  args: launchArgs,
});
export const launchChromium = () => chromium.launch(chromiumOptions());

// Fresh profiles, in a folder of our own that no one else can have prepared, removed when the
// tests end.
const profiles = [];
process.on('exit', () => {
  for (const dir of profiles) fs.rmSync(dir, { recursive: true, force: true });
});
export async function makeProfile() {
  const dir = await fsp.mkdtemp(path.join(os.tmpdir(), 'fifteen-chromium-'));
  profiles.push(dir);
  return dir;
}

// A browser on a profile folder: a fresh one unless `profile` names one a test wants to start
// again on (the champions must survive a browser restart). The context is the browser: closing
// it ends chromium, which the test `t` does when it ends, however it ends.
// `hosts` are names the browser resolves to this machine's loopback (a site on plain http that
// is not localhost: no secure context); nothing else is mapped.
export async function launch(t, { profile, viewport = { width: 800, height: 600 }, hosts = [], ...options } = {}) {
  const dir = profile ?? (await makeProfile());
  const rules = hosts.map((h) => `MAP ${h} 127.0.0.1`).join(', ');
  const context = await chromium.launchPersistentContext(dir, {
    ...chromiumOptions(),
    args: rules ? [...launchArgs, `--host-resolver-rules=${rules}`] : launchArgs,
    viewport,
    ...options,
  });
  context.setDefaultTimeout(WAIT);
  t.after(() => context.close());
  return { context, profile: dir };
}

// Every uncaught error, every promise rejection no handler took and every console error of the
// page is a fault. Call `check()` at the end of a test (or before a page is closed on purpose).
export function watch(page) {
  const faults = [];
  page.addInitScript(() => {
    window.addEventListener('unhandledrejection', (event) => {
      console.error(`unhandled rejection: ${event.reason?.stack ?? event.reason}`);
    });
  });
  page.on('pageerror', (error) => faults.push(`uncaught: ${error.stack ?? error}`));
  page.on('console', (message) => {
    if (message.type() === 'error') faults.push(`console error: ${message.text()}`);
  });
  page.on('crash', () => faults.push('the page crashed'));
  return {
    faults,
    check() {
      assert.deepEqual(faults, [], 'the page reported errors');
    },
  };
}

// A page of the game, loaded, with its console watched.
export async function open(context, url) {
  const page = context.pages().find((p) => p.url() === 'about:blank') ?? (await context.newPage());
  const console_ = watch(page);
  await page.goto(url);
  return { page, console: console_ };
}

// Waits until the element's text is `text` exactly (blanks count); on a timeout says what it was.
export async function waitText(page, selector, text, what = selector) {
  try {
    await page.waitForFunction(
      ([s, t]) => document.querySelector(s)?.textContent === t,
      [selector, text],
      { timeout: WAIT },
    );
  } catch (error) {
    const now = await page.evaluate((s) => document.querySelector(s)?.textContent, selector);
    throw new Error(`${what}: waited for ${JSON.stringify(text)}, it shows ${JSON.stringify(now)}`);
  }
}

export async function text(page, selector) {
  return page.evaluate((s) => document.querySelector(s)?.textContent, selector);
}

export async function shown(page, selector) {
  return page.evaluate((s) => document.querySelector(s)?.checkVisibility() ?? false, selector);
}

export async function waitShown(page, selector, visible = true) {
  await page.locator(selector).waitFor({ state: visible ? 'visible' : 'hidden' });
}

// A menu command: the menu's title, then its item.
export async function menu(page, title, item) {
  await page.click(`#${title}`);
  await page.click(`#${item}`);
}

// "Перемешать": a new game, seen when the counters are reset.
export async function newGame(page) {
  await menu(page, 'N1', 'N2');
  await waitText(page, '#Label1', 'Количество ходов :');
  await waitText(page, '#Label2', '0');
}

// "Время игры", "Выбрать время игры", an entry of the list (0 is "1 минута"), "OK".
export async function timedGame(page, entry = 0) {
  await menu(page, 'N7', 'N8');
  await waitShown(page, '#Form4');
  if (!(await page.isChecked('#Form4_RadioButton2'))) await page.click('#Form4_RadioButton2');
  if (entry !== 0) {
    await page.click('#Form4_ComboBox1_Open');
    await page.click(`#Form4_ComboBox1_Item${entry}`);
  }
  await page.click('#Form4_Button1');
  await waitShown(page, '#Form4', false);
  await waitShown(page, '#GroupBox1');
  await waitText(page, '#Label2', '0');
}

// The board as the game laid it: for each of the sixteen buttons (cells, row by row) its
// number, 0 for the hidden one, the blank. Read from the tiles themselves, not from what is on
// the screen: a tick of the clock after the last move may already have hidden the main window
// for the name entry.
export async function readBoard(page) {
  return page.evaluate(() =>
    [...Array(16).keys()].map((i) => {
      const button = document.getElementById(`Button${i + 1}`);
      return button.hidden ? 0 : Number(button.textContent.trim());
    }),
  );
}

// The centre of every cell's button on the screen, the hidden one's too: the buttons stand at
// fixed places, so one that is shown gives the others by their offsets (at the scale the
// desktop is drawn at on a small screen).
export async function tileCenters(page) {
  return page.evaluate(() => {
    const buttons = [...Array(16).keys()].map((i) => document.getElementById(`Button${i + 1}`));
    const seen = buttons.find((b) => b.checkVisibility());
    const box = seen.getBoundingClientRect();
    const scale = box.width / seen.offsetWidth;
    return buttons.map((b) => ({
      x: box.left + box.width / 2 + (parseFloat(b.style.left) - parseFloat(seen.style.left)) * scale,
      y: box.top + box.height / 2 + (parseFloat(b.style.top) - parseFloat(seen.style.top)) * scale,
    }));
  });
}

// Plays the shown board to a finished one with the mouse; returns the number of moves.
export async function solveByMouse(page) {
  const clicks = solve(await readBoard(page));
  const centers = await tileCenters(page);
  for (const cell of clicks) await page.mouse.click(centers[cell].x, centers[cell].y);
  await waitText(page, '#Label2', String(clicks.length), 'the move counter');
  assert.ok(finished(await readBoard(page)), 'the board is finished');
  return clicks.length;
}

// The champions file as the page stores it, in the site's IndexedDB "fifteen", object store
// "files", under "toppop.res" (null when there is none): its bytes. `put` stores bytes there
// instead (the page reads them at its next load).
// Self-contained: any engine's driver can run it in the page (it resolves to the bytes, as an
// array, that were stored before `put`).
export function storedInPage(put) {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open('fifteen', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('files');
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const db = request.result;
      const tx = db.transaction('files', 'readwrite');
      const get = tx.objectStore('files').get('toppop.res');
      if (put) tx.objectStore('files').put(Uint8Array.from(put), 'toppop.res');
      tx.oncomplete = () => {
        db.close();
        resolve(get.result === undefined ? null : Array.from(new Uint8Array(get.result)));
      };
      tx.onabort = () => reject(tx.error);
    };
  });
}

export async function storedFile(page) {
  const stored = await page.evaluate(storedInPage, null);
  return stored === null ? null : Buffer.from(stored);
}

// Waits until the stored file holds `entries` (the page stores a moment after the click).
export async function waitStored(page, entries, what = 'the stored file') {
  const expected = championsFile(entries);
  const deadline = Date.now() + WAIT;
  let stored;
  do {
    stored = await storedFile(page);
    if (stored?.equals(expected)) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  } while (Date.now() < deadline);
  assert.deepEqual(stored, expected, what);
}

export async function storeFile(page, bytes) {
  await page.evaluate(storedInPage, Array.from(bytes));
}

// windows-1251, the champions file's code page, from the browser's own table of it.
const decoder = new TextDecoder('windows-1251');
const toByte = new Map([...Array(256).keys()].map((b) => [decoder.decode(Uint8Array.of(b)), b]));
export function cp1251(textValue) {
  return Buffer.from([...textValue].map((c) => {
    if (!toByte.has(c)) throw new Error(`${c} is not in windows-1251`);
    return toByte.get(c);
  }));
}
export const fromCp1251 = (bytes) => decoder.decode(bytes);

// A champions file of the given [name, time] pairs, as the game writes it.
export function championsFile(entries) {
  return cp1251(entries.map(([name, time]) => `${name}\r\n${time}\r\n`).join(''));
}

// The time the game records for the words the clock line shows ("2 минуты 5 секунд" -> "02:05").
export function clockForm(words) {
  const minutes = Number(/(\d+) минут/.exec(words)?.[1] ?? 0);
  const seconds = Number(/(\d+) секунд/.exec(words)?.[1] ?? 0);
  return `${String(minutes).padStart(2, '0')}:${String(seconds).padStart(2, '0')}`;
}

// The champions window's rows as [place, name, time].
export async function championRows(page) {
  return page.evaluate(() =>
    [...Array(11).keys()].map((r) =>
      [0, 1, 2].map((c) => document.getElementById(`Form2_Cell_${r}_${c}`)?.textContent ?? null),
    ),
  );
}
