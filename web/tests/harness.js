// What every browser test of the web edition shares: the page served from 127.0.0.1, Debian's
// chromium started headless on a fresh profile, a watch on the console, and a way to read and
// play the board.
import { chromium } from 'playwright-core';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import fsp from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
// The built site; `make test` builds it with `make web` first.
export const siteRoot = path.resolve(process.env.FIFTEEN_WEB_DIR ?? path.join(here, '../../build/web'));

// A loaded machine of two cores shared by many: generous waits for states, never a sleep.
export const WAIT = 30_000;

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

// A plain static file server on 127.0.0.1 at a free port, as a project page would serve the
// folder: no listing, nothing outside the folder. `stop()` closes it and every open connection,
// so what loads afterwards can only come from the browser's own caches.
export async function serve(root = siteRoot) {
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let rel = decodeURIComponent(url.pathname);
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(root, path.normalize(rel));
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await fsp.readFile(file);
      res.writeHead(200, {
        'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
        'Cache-Control': 'no-cache',
      });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    port,
    async stop() {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    },
  };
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
const asRoot = process.getuid?.() === 0;
const args = [
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-quic',
];

export async function makeProfile() {
  return fsp.mkdtemp(path.join(os.tmpdir(), 'fifteen-chromium-'));
}

// A browser on a profile folder: a fresh one unless `profile` names one a test wants to start
// again on (the champions must survive a browser restart). The context is the browser: closing
// it ends chromium.
export async function launch({ profile, viewport = { width: 800, height: 600 }, ...options } = {}) {
  const dir = profile ?? (await makeProfile());
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: chromiumPath(),
    headless: true,
    chromiumSandbox: !asRoot,
    args,
    viewport,
    ...options,
  });
  context.setDefaultTimeout(WAIT);
  return { context, profile: dir };
}

// Every uncaught error and every console error of the page is a fault. Call `check()` at the end
// of a test (or before a page is closed on purpose).
export function watch(page) {
  const faults = [];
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

// The page loaded and its logic ready: the board's tiles show their captions.
export async function open(context, url) {
  const page = context.pages().find((p) => p.url() === 'about:blank') ?? (await context.newPage());
  const console_ = watch(page);
  await page.goto(url);
  await ready(page);
  return { page, console: console_ };
}

export async function ready(page) {
  await page.locator('#Button1').waitFor({ state: 'visible' });
  await page.waitForFunction(() => document.querySelector('#Button1')?.textContent.trim() !== '');
}

// The board as the player sees it: for each of the sixteen buttons (cells, row by row) its
// number, 0 for the hidden one, the blank.
export async function readBoard(page) {
  return page.evaluate(() => {
    const cells = [];
    for (let i = 1; i <= 16; i++) {
      const button = document.getElementById(`Button${i}`);
      const shown = button && button.checkVisibility ? button.checkVisibility() : button.offsetParent !== null;
      cells.push(shown ? Number(button.textContent.trim()) : 0);
    }
    return cells;
  });
}
