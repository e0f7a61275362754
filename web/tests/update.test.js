// A new version put at the same address reaches an installed player at the next load, whatever
// the host says of caching, with every file of the page from that version; a deployment left
// half done (a file missing, or not the one its worker lists) keeps the installed copy playing
// and leaves no cache behind.
import assert from 'node:assert/strict';
import fsp from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { WAIT, launch, newGame, open, rewriteWorker, serve, siteRoot } from './harness.js';

// Marks the page and its script with `version` and writes the worker again, as a new build
// published in place would.
async function publish(dir, version) {
  const page = path.join(dir, 'index.html');
  const html = await fsp.readFile(page, 'utf8');
  await fsp.writeFile(page, html.replace(/(<meta name="theme-color"[^>]*>)(\n<meta name="test-version"[^>]*>)?/, `$1\n<meta name="test-version" content="${version}">`));
  const script = path.join(dir, 'game.js');
  const js = (await fsp.readFile(script, 'utf8')).replace(/\nwindow\.testVersion = .*\n$/, '\n');
  await fsp.writeFile(script, `${js}\nwindow.testVersion = ${JSON.stringify(version)};\n`);
  // A help page too, which the worker keeps in its pack with the small windows' faces.
  const help = path.join(dir, 'help', 'rules.html');
  const text = (await fsp.readFile(help, 'utf8')).replace(/\n<!--test-version .*-->\n$/, '\n');
  await fsp.writeFile(help, `${text}\n<!--test-version ${version}-->\n`);
  rewriteWorker(dir);
}

// The version the page shows, from its document and from its script: the two must agree.
async function shownVersion(page) {
  return page.evaluate(() => [document.querySelector('meta[name="test-version"]')?.content ?? null, window.testVersion ?? null]);
}

async function waitVersion(page, version) {
  const deadline = Date.now() + WAIT;
  let seen;
  do {
    seen = await shownVersion(page).catch(() => null); // a reload may be under way
    if (seen && seen[0] === version && seen[1] === version) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  } while (Date.now() < deadline);
  assert.deepEqual(seen, [version, version], `the page and its script are of ${version}`);
}

const caches = (page) => page.evaluate(async () => (await caches.keys()).filter((k) => k !== 'fifteen-pages').sort());

// The versions' caches once only one is left (a replaced version's goes when no page uses it).
async function oneCache(page, what) {
  const deadline = Date.now() + WAIT;
  let names;
  do {
    names = await caches(page);
    if (names.length === 1) return names;
    await new Promise((resolve) => setTimeout(resolve, 100));
  } while (Date.now() < deadline);
  assert.deepEqual(names, names.slice(0, 1), what);
}

for (const cache of ['max-age=600', 'no-cache', 'last-modified']) {
  test(`with ${cache}: a new version shows at the next load, a tab in play keeps its own, and a broken one keeps the installed copy`, async (t) => {
    const dir = await fsp.mkdtemp(path.join(os.tmpdir(), 'fifteen-update-'));
    t.after(() => fsp.rm(dir, { recursive: true, force: true }));
    await fsp.cp(siteRoot, dir, { recursive: true });
    await publish(dir, 'v1');
    // Files a few days old: a browser keeps such a file for hours when only its date is given.
    const old = new Date(Date.now() - 5 * 24 * 3600 * 1000);
    for (const entry of await fsp.readdir(dir, { recursive: true })) await fsp.utimes(path.join(dir, entry), old, old);
    const site = await serve(dir, { cache });
    t.after(() => site.stop());
    const { context } = await launch(t);
    const { page, console } = await open(context, site.url);
    await page.waitForFunction(() => navigator.serviceWorker?.controller?.state === 'activated');
    await waitVersion(page, 'v1');
    const installed = await oneCache(page, 'one version installed');

    // A second tab, in play, keeps its version: a file it asks for later is of its version too.
    const playing = await open(context, site.url);
    await waitVersion(playing.page, 'v1');
    await newGame(playing.page);

    await publish(dir, 'v2');
    await page.reload();
    await waitVersion(page, 'v2');
    await newGame(page);
    await waitVersion(playing.page, 'v1');
    const late = await playing.page.evaluate(() => fetch('game.js').then((r) => r.text()));
    assert.match(late, /window\.testVersion = "v1"/, 'a file asked for later by the tab in play');
    const help = await playing.page.evaluate(() => fetch('help/rules.html').then((r) => r.text()));
    assert.match(help, /<!--test-version v1-->/, 'a help page asked for later by the tab in play, from its pack');
    playing.console.check();
    await playing.page.close();
    await page.reload(); // the version no page uses any more is dropped
    await waitVersion(page, 'v2');
    const updated = await oneCache(page, 'the old version dropped');
    assert.notDeepEqual(updated, installed);

    // A deployment half done: the new worker lists a file that is not there (one the new
    // version changed: an unchanged one the browser still holds is taken from its HTTP cache).
    // The page reloaded: the new version's game.js is asked for, its install ends, and a reload
    // after it still plays v2.
    const refused = async (tried) => {
      const asked = site.requests.get('/game.js') ?? 0;
      await page.reload();
      const deadline = Date.now() + WAIT;
      while ((site.requests.get('/game.js') ?? 0) === asked && Date.now() < deadline) {
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      assert.ok((site.requests.get('/game.js') ?? 0) > asked, tried);
      await page.waitForFunction(() => navigator.serviceWorker.getRegistration().then((r) => !r.installing));
      await page.reload();
      await waitVersion(page, 'v2');
    };
    await publish(dir, 'v3');
    await fsp.rm(path.join(dir, 'game.js'));
    await refused('the new version was tried');
    await newGame(page);
    assert.deepEqual(await caches(page), updated, 'the failed install left no cache');

    // A deployment whose file was changed after its worker was written: the file is there but
    // not the one listed, and the install fails as well.
    await fsp.copyFile(path.join(siteRoot, 'game.js'), path.join(dir, 'game.js'));
    await publish(dir, 'v4');
    await fsp.appendFile(path.join(dir, 'game.js'), '\n// changed after the worker was written\n');
    await refused('the changed version was tried');
    assert.deepEqual(await caches(page), updated, 'the install of a changed file left no cache');
    console.check();
  });
}
