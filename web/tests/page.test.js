// The page as a document: its character set named where a browser looks for it, a description,
// the help pages standard documents with titles; «Выход» and the close box leave a way back;
// «Чемпионы»' grid at the desktop's column widths.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { menu, siteRoot, waitShown, watch } from './harness.js';
import { browserAndSite, desktop, onScreen } from './screens.js';

describe('the page', () => {
  const shared = browserAndSite();

  test('names its character set in its first 1024 bytes and has a description; the help pages are standard pages with titles', async (t) => {
    const head = fs.readFileSync(path.join(siteRoot, 'index.html')).subarray(0, 1024).toString('latin1');
    assert.match(head, /<meta charset="utf-8">/i, 'the character set is named too late for a browser to see it');
    const context = await onScreen(t, shared.browser, desktop);
    const page = await context.newPage();
    await page.goto(shared.site.url);
    const description = await page.getAttribute('meta[name="description"]', 'content');
    assert.ok(description && description.length > 20, 'a description');
    for (const help of ['rules', 'author', 'program', 'whats_new']) {
      await page.goto(`${shared.site.url}help/${help}.html`);
      const doc = await page.evaluate(() => ({
        mode: document.compatMode,
        title: document.title,
        heading: document.querySelector('h2')?.textContent,
        charset: document.characterSet,
      }));
      assert.deepEqual(doc, { mode: 'CSS1Compat', title: `${doc.heading} — Пятнадцать`, heading: doc.heading, charset: 'UTF-8' }, help);
    }
  });

  for (const [how, leave] of [
    ['«Выход»', (page) => menu(page, 'N1', 'N3')],
    ['the close box', (page) => page.click('#Form1_Close')],
  ]) {
    test(`${how} leaves a line and a button that starts the game again`, async (t) => {
      const context = await onScreen(t, shared.browser, desktop);
      const page = await context.newPage();
      const console = watch(page);
      await page.goto(shared.site.url);
      await waitShown(page, '#Form1');
      await leave(page);
      await waitShown(page, '#Ended');
      await waitShown(page, '#Form1', false);
      assert.equal(await page.textContent('#Ended p'), 'Игра закрыта.');
      assert.equal(await page.evaluate(() => document.activeElement?.id), 'Ended_Again');
      await page.click('#Ended_Again');
      await waitShown(page, '#Form1');
      await waitShown(page, '#Ended', false);
      await menu(page, 'N1', 'N2');
      await page.waitForFunction(() => document.getElementById('Label2').textContent === '0');
      console.check();
    });
  }

  // On a screen larger than every window, the windows keep their own size: the desktop is the
  // whole screen above the file bar, unscaled, and the main window stands in its middle.
  test('a large screen draws the windows at their own size, the file bar below, the main window in the middle', async (t) => {
    const context = await onScreen(t, shared.browser, { width: 1920, height: 1080, scale: 1, touch: false });
    const page = await context.newPage();
    await page.goto(shared.site.url);
    await waitShown(page, '#Form1');
    const at = await page.evaluate(() => {
      const desk = document.getElementById('Desktop').getBoundingClientRect();
      const bar = document.getElementById('FileBar');
      const form1 = document.getElementById('Form1');
      const r = form1.getBoundingClientRect();
      return {
        deskWidth: Math.round(desk.width),
        barBeside: bar.classList.contains('side'),
        drawnAtOwnSize: Math.round(r.width) === form1.offsetWidth,
        offCentre: Math.abs(Math.round((r.left + r.right) / 2 - (desk.left + desk.right) / 2)) > 1,
      };
    });
    assert.deepEqual(at, { deskWidth: 1920, barBeside: false, drawnAtOwnSize: true, offCentre: false });
    // The browser's window made shorter (no keyboard: nothing is typed): measured again.
    await page.setViewportSize({ width: 1920, height: 600 });
    await page.waitForFunction(() => document.getElementById('Desktop').getBoundingClientRect().bottom <= innerHeight,
      null, { timeout: 5000 }).catch(() => {});
    const foot = await page.evaluate(() => Math.round(document.getElementById('Desktop').getBoundingClientRect().bottom));
    assert.ok(foot <= 600, `the desktop reaches ${foot} px on a 600 px window`);
  });

  test('«Чемпионы»\' grid has the desktop\'s columns, its face narrowed until «Место» fits its own', async (t) => {
    const context = await onScreen(t, shared.browser, desktop);
    const page = await context.newPage();
    await page.goto(shared.site.url);
    await menu(page, 'N1', 'N10');
    await waitShown(page, '#Form2');
    const grid = await page.evaluate(() => {
      const table = document.getElementById('Form2_StringGrid1').getBoundingClientRect();
      const cells = [0, 1, 2].map((c) => document.getElementById(`Form2_Cell_1_${c}`).getBoundingClientRect());
      const heading = document.getElementById('Form2_Cell_0_0');
      return {
        // The pixel of each column's right line (the last of its cell) from the grid's left
        // edge, as on the desktop's picture: 47, 313, 377.
        lines: cells.map((c) => Math.round(c.right - 1 - table.left)),
        width: Math.round(table.width),
        // As the desktop's picture shows it: the heading whole, within its cell's right line.
        fits: heading.firstElementChild.getBoundingClientRect().right <= heading.getBoundingClientRect().right - 1,
        narrowed: getComputedStyle(heading.firstElementChild).transform,
      };
    });
    assert.deepEqual(grid, { lines: [47, 313, 377], width: 383, fits: true, narrowed: 'matrix(0.859375, 0, 0, 1, 0, 0)' });
  });
});
