// The three browser engines the web edition is played in, behind one small driver: Debian's
// chromium and firefox-esr through puppeteer-core (the DevTools protocol and WebDriver BiDi), and
// WebKitGTK, Safari's engine, through its WebKitWebDriver and MiniBrowser over the W3C WebDriver
// protocol on a private X server. A test says what a player does (click here, press Tab, type a
// name) and reads the page with a function run inside it; the same test then runs in each.
//
//   const page = await startEngine('webkit', t);   // ended when the test `t` ends
//   await page.goto(url); await page.click('#N1'); await page.key('Tab');
//   await page.waitFor((id) => document.activeElement?.id === id, 'Button1');
//   page.faults()  -> the page's uncaught errors and console errors so far
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import fsp from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { WAIT, asRoot, chromiumPath, launchArgs, rewriteWorker, siteRoot } from './harness.js';

export const engineNames = ['chromium', 'firefox', 'webkit'];

const FIREFOX = process.env.FIREFOX ?? '/usr/bin/firefox-esr';
const WEBKIT_DRIVER = process.env.WEBKIT_DRIVER ?? '/usr/bin/WebKitWebDriver';
const MINIBROWSER = process.env.MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// WebDriver classic reports nothing the page logs, so every engine's page carries the same
// small watch, put into the page before any of the game's own scripts run: uncaught errors,
// rejected promises and console.error are kept in a list the tests read. The site is served
// from a copy that has it; nothing else of the site changes (the offline worker keeps the same
// files).
const probe = `<script>
(() => {
  const faults = (window.__faults = []);
  const text = (v) => (v instanceof Error ? String(v) + (v.stack ? '\\n' + v.stack : '') : String(v));
  addEventListener('error', (e) => faults.push('uncaught: ' + (e.error ? text(e.error) : e.message || (e.target && (e.target.src || e.target.href)) || 'a resource failed')), true);
  addEventListener('unhandledrejection', (e) => faults.push('unhandled rejection: ' + text(e.reason)));
  const error = console.error.bind(console);
  console.error = (...a) => { faults.push('console error: ' + a.map(text).join(' ')); error(...a); };
})();
</script>
`;

let watchedSite;
// The built site with the watch in its page, in a folder of our own removed when the tests end.
export async function watchedSiteRoot() {
  if (watchedSite) return watchedSite;
  const dir = await fsp.mkdtemp(path.join(os.tmpdir(), 'fifteen-site-'));
  process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  await fsp.cp(siteRoot, dir, { recursive: true });
  const index = path.join(dir, 'index.html');
  const html = await fsp.readFile(index, 'utf8');
  // Before the page's policy, which lets no inline script run after it.
  assert.ok(/<meta charset="utf-8">/i.test(html), 'the page names its character set first');
  await fsp.writeFile(index, html.replace(/<meta charset="utf-8">/i, (m) => `${m}\n${probe}`));
  rewriteWorker(dir);
  watchedSite = dir;
  return dir;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// Polls `probe()` until it gives something other than undefined/false; names `what` on a timeout.
async function until(probeFn, what, timeout = WAIT) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await probeFn();
      if (last !== undefined && last !== false && last !== null) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) throw new Error(`waited ${timeout} ms for ${what}; last: ${last instanceof Error ? last.message : JSON.stringify(last)}`);
    await sleep(50);
  }
}

// What every driver offers on top of its engine's few primitives.
function common(driver) {
  return Object.assign(driver, {
    // Waits until `fn(...args)` run in the page is truthy; returns it.
    waitFor(fn, ...args) {
      return until(() => driver.run(fn, ...args), `${fn}`.slice(0, 160));
    },
    // A press of the left button at the centre of the element (`count` 2: a double click).
    async click(selector, count = 1) {
      const at = await driver.run((s) => {
        const e = document.querySelector(s);
        if (!e || !e.checkVisibility()) return null;
        const r = e.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      }, selector);
      assert.ok(at, `${selector} is on the screen to be clicked`);
      await driver.clickAt(at.x, at.y, count);
    },
    // A press of the place of tile `cell` (0 to 15), the blank's too: the tiles stand at fixed
    // places, so the hidden blank's place follows from a shown tile's.
    async clickCell(cell) {
      const at = await driver.run((c) => {
        const buttons = [...Array(16).keys()].map((i) => document.getElementById(`Button${i + 1}`));
        const seen = buttons.find((b) => b.checkVisibility());
        const box = seen.getBoundingClientRect();
        return {
          x: box.left + box.width / 2 + parseFloat(buttons[c].style.left) - parseFloat(seen.style.left),
          y: box.top + box.height / 2 + parseFloat(buttons[c].style.top) - parseFloat(seen.style.top),
        };
      }, cell);
      await driver.clickAt(at.x, at.y);
    },
    async faults() {
      const inPage = (await driver.run(() => window.__faults ?? null).catch(() => null)) ?? [];
      return [...driver.eventFaults, ...inPage].filter((fault) => !cancelledByTheBrowser.test(fault));
    },
    async checkFaults(what = 'the page') {
      assert.deepEqual(await driver.faults(), [], `${what} in ${driver.name} reported errors`);
    },
  });
}

// Firefox reports a face whose download it cancelled itself (NS_BINDING_ABORTED: the page no
// longer needed that request, as when a face's rule is set again while it loads) as an error of
// the page; the face is asked for again when it is used, so the page has done nothing wrong.
const cancelledByTheBrowser = /downloadable font: download failed .*status=2152398850 /;

// --- chromium and firefox: puppeteer-core ---

// A space is typed as itself: WebDriver BiDi knows no key named Space.
const keyNames = { Space: ' ', Enter: 'Enter', Tab: 'Tab', F10: 'F10', Escape: 'Escape',
  ArrowDown: 'ArrowDown', ArrowUp: 'ArrowUp', ArrowLeft: 'ArrowLeft', ArrowRight: 'ArrowRight' };

async function startPuppeteer(name, { width, height }) {
  const options = name === 'firefox'
    ? { browser: 'firefox', executablePath: FIREFOX, protocol: 'webDriverBiDi', headless: true,
        extraPrefsFirefox: { 'browser.shell.checkDefaultBrowser': false, 'focusmanager.testmode': true } }
    : { executablePath: chromiumPath(), headless: true,
        args: [...launchArgs, ...(asRoot ? ['--no-sandbox'] : [])] };
  const browser = await puppeteer.launch({ ...options, defaultViewport: { width, height }, protocolTimeout: WAIT * 2 });
  const page = (await browser.pages())[0] ?? (await browser.newPage());
  page.setDefaultTimeout(WAIT);
  const eventFaults = [];
  page.on('pageerror', (error) => eventFaults.push(`uncaught: ${error.stack ?? error}`));
  page.on('console', (message) => {
    if (message.type() === 'error') eventFaults.push(`console error: ${message.text()}`);
  });
  return common({
    name,
    // Firefox under WebDriver BiDi delivers a key to a focused button (keydown, keypress and
    // keyup, all trusted) but never presses it, as it does a link: Space or Enter on a button
    // reaches the page's own key handlers only.
    keysPressButtons: name !== 'firefox',
    eventFaults,
    page,
    browser,
    async goto(url) {
      await page.goto(url, { waitUntil: 'load' });
    },
    async reload() {
      await page.reload({ waitUntil: 'load' });
    },
    run(fn, ...args) {
      return page.evaluate(fn, ...args);
    },
    async clickAt(x, y, count = 1) {
      await page.mouse.click(x, y, { count });
    },
    async key(key) {
      await page.keyboard.press(keyNames[key] ?? key);
    },
    async type(textValue) {
      await page.keyboard.type(textValue);
    },
    async screenshot() {
      return Buffer.from(await page.screenshot({ type: 'png' }));
    },
    async close() {
      await browser.close().catch(() => {});
    },
  });
}

// --- WebKitGTK: W3C WebDriver over fetch ---

// A private X server at a display number picked at random above 200 (another is tried when
// that one is taken). Resolves to its number once it accepts clients.
async function startXvfb() {
  for (let attempt = 0; attempt < 20; attempt++) {
    const number = 200 + Math.floor(Math.random() * 700);
    if (fs.existsSync(`/tmp/.X${number}-lock`)) continue;
    const xvfb = spawn('Xvfb', [`:${number}`, '-displayfd', '1', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    const ready = await new Promise((resolve) => {
      xvfb.stdout.once('data', () => resolve(true));
      xvfb.once('exit', () => resolve(false));
    });
    if (ready) return { display: `:${number}`, stop: () => xvfb.kill() };
  }
  throw new Error('no free X display for WebKitGTK');
}

// The W3C WebDriver key codes for the keys the tests press.
const webdriverKeys = { Space: '\uE00D', Enter: '\uE007', Tab: '\uE004', F10: '\uE03A', Escape: '\uE00C',
  ArrowDown: '\uE015', ArrowUp: '\uE013', ArrowLeft: '\uE012', ArrowRight: '\uE014' };

async function startWebKit({ width, height }) {
  const x = await startXvfb();
  const port = await freePort();
  const driverProcess = spawn(WEBKIT_DRIVER, [`--port=${port}`], {
    env: { ...process.env, DISPLAY: x.display, GDK_BACKEND: 'x11' },
    stdio: 'ignore',
  });
  const base = `http://127.0.0.1:${port}`;
  const stopAll = () => {
    driverProcess.kill();
    x.stop();
  };
  let sessionUrl;
  const call = async (method, where, body) => {
    const response = await fetch(`${sessionUrl}${where}`, {
      method,
      headers: { 'Content-Type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(WAIT * 2),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`WebKitWebDriver ${method} ${where}: ${answer.value?.error}: ${answer.value?.message}`);
    return answer.value;
  };
  try {
    await until(() => fetch(`${base}/status`).then((r) => r.ok), 'WebKitWebDriver to start', 10_000);
    const response = await fetch(`${base}/session`, {
      method: 'POST',
      body: JSON.stringify({
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } },
      }),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`no WebKitGTK session: ${JSON.stringify(answer.value)}`);
    sessionUrl = `${base}/session/${answer.value.sessionId}`;
  } catch (error) {
    stopAll();
    throw error;
  }
  const run = (fn, ...args) =>
    call('POST', '/execute/sync', { script: `return (${fn}).apply(null, arguments);`, args });
  // The window is sized so that its page has the viewport asked for (MiniBrowser's own frame
  // takes some of the window).
  await call('POST', '/window/rect', { x: 0, y: 0, width, height });
  const inner = await run(() => ({ w: innerWidth, h: innerHeight }));
  await call('POST', '/window/rect', { width: width + (width - inner.w), height: height + (height - inner.h) });
  const actions = (list) => call('POST', '/actions', { actions: list });
  const keyActions = (keys) => [{
    type: 'key',
    id: 'keyboard',
    actions: keys.flatMap((k) => [{ type: 'keyDown', value: k }, { type: 'keyUp', value: k }]),
  }];
  return common({
    name: 'webkit',
    keysPressButtons: true,
    eventFaults: [],
    async goto(url) {
      await call('POST', '/url', { url });
    },
    async reload() {
      await call('POST', '/refresh', {});
    },
    run,
    async clickAt(px, py, count = 1) {
      const press = [{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }];
      await actions([{
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', origin: 'viewport', x: Math.round(px), y: Math.round(py), duration: 0 },
          ...Array.from({ length: count }, () => press).flat(),
        ],
      }]);
    },
    async key(key) {
      await actions(keyActions([webdriverKeys[key] ?? key]));
    },
    async type(textValue) {
      await actions(keyActions([...textValue]));
    },
    async screenshot() {
      return Buffer.from(await call('GET', '/screenshot'), 'base64');
    },
    async close() {
      await fetch(sessionUrl, { method: 'DELETE', signal: AbortSignal.timeout(10_000) }).catch(() => {});
      stopAll();
    },
  });
}

// A fresh browser of the named engine on a fresh profile, with a page of `width` × `height` CSS
// pixels; it ends when the test `t` ends, however it ends.
export async function startEngine(name, t, { width = 800, height = 600 } = {}) {
  const driver = name === 'webkit' ? await startWebKit({ width, height }) : await startPuppeteer(name, { width, height });
  t.after(() => driver.close());
  return driver;
}
