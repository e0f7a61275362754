// After the first visit the game plays with no network: the offline worker serves every file,
// and the page is an installable app by its manifest.
import assert from 'node:assert/strict';
import fsp from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { test } from 'node:test';
import { launch, menu, open, serve, siteRoot, solveByMouse, timedGame, waitShown, waitText, championRows } from './harness.js';

test('the game reloads, plays and records with the server gone, and installs as an app', async (t) => {
  const site = await serve();
  t.after(() => site.stop());
  const { context } = await launch(t);
  const { page, console } = await open(context, site.url);
  // The worker takes the page over once it has cached the whole site.
  await page.waitForFunction(() => navigator.serviceWorker?.controller?.state === 'activated');

  const cdp = await context.newCDPSession(page);
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, [], 'the manifest parses');
  assert.equal(manifest.url, `${site.url}manifest.webmanifest`);
  const installable = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installable.installabilityErrors.map((e) => e.errorId), [], 'nothing keeps it from installing');
  await cdp.detach();

  await site.stop();
  await page.reload();
  await timedGame(page);
  await solveByMouse(page);
  await waitText(page, '#Label99', 'Игра закончена !!!');
  await waitShown(page, '#Form6');
  await page.fill('#Form6_Edit1', 'Без сети');
  await page.click('#Form6_Button1');

  // A new tab, too, opens the game from the offline copy.
  const { page: other, console: otherConsole } = await open(context, site.url);
  await menu(other, 'N1', 'N10');
  await waitShown(other, '#Form2');
  await waitText(other, '#Form2_Cell_1_1', 'Без сети');
  assert.equal((await championRows(other))[1][0], '1');
  console.check();
  otherConsole.check();
});

// A plain static server over the built site that counts what it is asked for, by path.
async function countingServer() {
  const asked = [];
  const server = http.createServer(async (req, res) => {
    let rel = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    asked.push(rel);
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(siteRoot, path.normalize(rel));
    try {
      const body = await fsp.readFile(file);
      const type = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
        '.wasm': 'application/wasm', '.woff2': 'font/woff2', '.svg': 'image/svg+xml' }[path.extname(file)];
      res.writeHead(200, { 'Content-Type': type ?? 'application/octet-stream', 'Cache-Control': 'no-cache' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    asked,
    async stop() {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

test('a first visit asks for each file once, the small windows\' faces after the start, and its copy shows every window in its faces', async (t) => {
  const site = await countingServer();
  t.after(() => site.stop());
  const { context } = await launch(t);
  const { page, console } = await open(context, site.url);
  // The page loads the main window's faces alone; the small windows' wait for the windows.
  const unloaded = await page.evaluate(() => [...document.fonts].filter((f) => f.status === 'unloaded')
    .map((f) => `${f.family.replace(/"/g, '')} ${f.weight}`));
  for (const face of ['Fifteen Round 400', 'Fifteen Round 700', 'Fifteen Sans 400']) {
    assert.ok(unloaded.includes(face), `${face} is not loaded at the start`);
  }
  await page.waitForFunction(() => navigator.serviceWorker?.controller?.state === 'activated');

  // The page is "/" and "/index.html" alike; the licences wait to be asked for. The browser
  // fetches the icon and the manifest by itself, for the tab and for installing, as it likes.
  // What the page does not use at its start comes in one file, the worker's pack, and so not
  // by itself as well.
  const asked = site.asked.map((p) => (p === '/index.html' ? '/' : p))
    .filter((p) => !['/sw.js', '/fifteen.svg', '/manifest.webmanifest'].includes(p));
  const packed = JSON.parse((await fsp.readFile(path.join(siteRoot, 'offline.pack'), 'latin1')).split('\n')[0])
    .map(([file]) => `/${file}`);
  const twice = asked.filter((p, i) => asked.indexOf(p) !== i || packed.includes(p));
  assert.deepEqual(twice, [], `nothing is fetched twice (${asked.join(" ")})`);
  assert.ok(!asked.some((p) => p.endsWith('.LICENSE.txt')), 'no licence is fetched unasked');
  assert.ok(asked.includes('/offline.pack'), 'the worker fetches its pack');
  for (const face of ['fifteen-round.woff2', 'fifteen-round-bold.woff2', 'fifteen-sans.woff2', 'fifteen-serif-bold.woff2']) {
    assert.ok(asked.includes(`/fonts/${face}`) || packed.includes(`/fonts/${face}`), `the worker keeps ${face}`);
  }

  await site.stop();
  await page.reload();
  await menu(page, 'N7', 'N8');
  await waitShown(page, '#Form4');
  await menu(page, 'N1', 'N10');
  await waitShown(page, '#Form2');
  await page.click('#Form2_Button2');
  await waitShown(page, '#Form3');
  // Each window shows once its faces are there, and every face comes from the copy.
  await page.waitForFunction(() => ['Form2', 'Form3', 'Form4'].every((id) => document.getElementById(id).style.opacity === ''));
  await page.evaluate(() => Promise.all([...document.fonts].map((f) => f.load().catch(() => null))));
  assert.deepEqual(await page.evaluate(() => [...document.fonts].filter((f) => f.status !== 'loaded').map((f) => f.family)), [],
    'every face loads with the server gone');
  // The help pages too, each a page of its own in its character set.
  const help = await context.newPage();
  await help.goto(`${site.url}help/rules.html`);
  assert.equal(await help.title(), 'Правила игры — Пятнадцать');
  console.check();
});
