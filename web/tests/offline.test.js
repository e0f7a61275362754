// After the first visit the game plays with no network: the offline worker serves every file,
// and the page is an installable app by its manifest.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { launch, menu, open, serve, solveByMouse, timedGame, waitShown, waitText, championRows } from './harness.js';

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
