// The game's main roads played in each of the three engines, Chromium, Firefox and WebKitGTK
// (Safari's engine), through one driver (engines.js): the page loads with no error, a shuffle,
// a refused move and a move, a timed game won to a champion's name, a reload that keeps it,
// play by the keyboard alone, and a reload with the server gone.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { championsFile, clockForm, serve, storedInPage } from './harness.js';
import { engineNames, startEngine, watchedSiteRoot } from './engines.js';
import { finished, solve } from './solver.js';

const textOf = (id) => document.getElementById(id)?.textContent;
const shownNow = (id) => document.getElementById(id)?.checkVisibility() ?? false;
const board = () =>
  [...Array(16).keys()].map((i) => {
    const button = document.getElementById(`Button${i + 1}`);
    return button.hidden ? 0 : Number(button.textContent.trim());
  });
const neighbours = (cell) =>
  [cell - 4, cell + 4, cell % 4 ? cell - 1 : -1, cell % 4 !== 3 ? cell + 1 : -1].filter((c) => c >= 0 && c < 16);

async function waitText(page, id, value) {
  await page.waitFor((i, v) => document.getElementById(i)?.textContent === v, id, value).catch(async (error) => {
    throw new Error(`${id} in ${page.name}: waited for ${JSON.stringify(value)}, it shows ${JSON.stringify(await page.run(textOf, id))} (${error.message})`);
  });
}
const waitShown = (page, id, visible = true) =>
  page.waitFor((i, v) => (document.getElementById(i)?.checkVisibility() ?? false) === v, id, visible);

// What the page declares for its first frame (layout.js places and scales by it, measuring
// nothing), and what it draws: the main window as it stands, the file bar below the windows,
// and the largest of the six windows, the hidden ones shown unseen for a moment.
const sizes = () => {
  const pair = (text) => text.split(' ').map(Number);
  const drawn = (w) => {
    const was = [w.hidden, w.style.visibility];
    w.style.visibility = 'hidden';
    w.hidden = false;
    const size = [w.offsetWidth, w.offsetHeight];
    [w.hidden, w.style.visibility] = was;
    return size;
  };
  const windows = ['Form1', 'Form2', 'Form3', 'Form4', 'Form5', 'Form6'].map((id) => drawn(document.getElementById(id)));
  const bar = document.getElementById('FileBar');
  return {
    main: windows[0],
    largest: [Math.max(...windows.map((w) => w[0])), Math.max(...windows.map((w) => w[1]))],
    bar: bar.offsetHeight,
    declared: {
      main: pair(document.getElementById('Form1').dataset.size),
      largest: pair(document.getElementById('Desktop').dataset.largest),
      bar: Number(bar.dataset.height),
    },
  };
};

async function newGameByMenu(page) {
  await page.click('#N1');
  await page.click('#N2');
  await waitText(page, 'Label1', 'Количество ходов :');
  await waitText(page, 'Label2', '0');
}

// A reload that really loads the page again: what the old page held is gone.
async function reload(page) {
  await page.run(() => (window.__old = true));
  await page.reload();
  await page.waitFor(() => document.readyState === 'complete' && !window.__old);
}

async function tabTo(page, id) {
  for (let presses = 0; presses < 40; presses++) {
    if ((await page.run(() => document.activeElement?.id)) === id) return;
    await page.key('Tab');
  }
  throw new Error(`Tab never reached ${id} in ${page.name}`);
}

for (const engine of engineNames) {
  describe(`the game in ${engine}`, () => {
    let site;
    let page;
    const hooks = [];
    before(async () => {
      site = await serve(await watchedSiteRoot());
      page = await startEngine(engine, { after: (f) => hooks.push(f) });
    });
    after(async () => {
      for (const f of hooks) await f();
      await site.stop();
    });

    test('loads with no error, shuffles, refuses a tile away from the blank and moves one beside it', async () => {
      await page.goto(site.url);
      await page.waitFor(() => document.activeElement?.id === 'Button1');
      await page.checkFaults('the first load');
      const drawn = await page.run(sizes);
      assert.deepEqual(drawn.main, drawn.declared.main, 'the main window is the size the page declares');
      assert.equal(drawn.bar, drawn.declared.bar, 'the file bar is as high as the page declares');

      await newGameByMenu(page);
      const start = await page.run(board);
      assert.deepEqual([...start].sort((a, b) => a - b), [...Array(16).keys()], 'the shuffled board holds every tile once');

      const blank = start.indexOf(0);
      const far = start.findIndex((_, c) => c !== blank && !neighbours(blank).includes(c));
      await page.clickCell(far);
      await waitText(page, 'Label99', 'Переставить нельзя !!!');
      assert.deepEqual(await page.run(board), start, 'a refused tile stays');
      assert.equal(await page.run(textOf, 'Label2'), '0');

      const near = neighbours(blank)[0];
      await page.clickCell(near);
      await waitText(page, 'Label2', '1');
      const moved = [...start];
      [moved[blank], moved[near]] = [start[near], 0];
      assert.deepEqual(await page.run(board), moved, 'the tile went into the blank');
      assert.equal(await page.run(textOf, 'Label99'), '');
      await page.checkFaults();
    });

    test('a timed game won by mouse records the name, and a reload keeps it', async () => {
      const name = 'Иван Ёлкин';
      await page.click('#N7');
      await page.click('#N8');
      await waitShown(page, 'Form4');
      if (!(await page.run(() => document.getElementById('Form4_RadioButton2').checked))) await page.click('#Form4_RadioButton2');
      await page.click('#Form4_Button1');
      await waitShown(page, 'Form4', false);
      await waitShown(page, 'GroupBox1');
      await waitText(page, 'Label2', '0');
      // The main window at its largest, with its time control.
      const timed = await page.run(sizes);
      assert.deepEqual(timed.largest, timed.declared.largest, 'the largest window is the size the page declares');

      const clicks = solve(await page.run(board));
      for (const cell of clicks) await page.clickCell(cell);
      await waitText(page, 'Label2', String(clicks.length));
      assert.ok(finished(await page.run(board)), 'the board is finished');
      await waitText(page, 'Label99', 'Игра закончена !!!');
      await waitShown(page, 'Form6');
      await waitShown(page, 'Form1', false);
      const time = clockForm(await page.run(textOf, 'Label5'));
      await page.waitFor(() => document.activeElement?.id === 'Form6_Edit1');
      await page.type(name);
      assert.equal(await page.run(() => document.getElementById('Form6_Edit1').value), name, 'the name as typed');
      await page.click('#Form6_Button1');
      await waitShown(page, 'Form6', false);
      await waitShown(page, 'Form1');
      const stored = JSON.stringify([...championsFile([[name, time]])]);
      for (const end = Date.now() + 30_000; JSON.stringify(await page.run(storedInPage, null)) !== stored;) {
        assert.ok(Date.now() < end, 'the champion is stored');
        await new Promise((resolve) => setTimeout(resolve, 50));
      }

      await reload(page);
      await page.click('#N1');
      await page.click('#N10');
      await waitShown(page, 'Form2');
      await waitText(page, 'Form2_Cell_1_1', name);
      assert.equal(await page.run(textOf, 'Form2_Cell_1_2'), time);
      await page.click('#Form2_Button1');
      await waitShown(page, 'Form2', false);
      await page.checkFaults();
    });

    test('the keyboard alone: F10 and the arrows start a game, Tab and Space move a tile', async (t) => {
      await page.run(() => document.getElementById('Button1').focus());
      await page.key('F10');
      assert.equal(await page.run(() => document.activeElement?.id), 'N1');
      await page.key('ArrowDown');
      assert.equal(await page.run(() => document.activeElement?.id), 'N2');
      await page.key('Enter');
      await waitText(page, 'Label2', '0');
      const start = await page.run(board);
      const near = neighbours(start.indexOf(0))[0];
      await tabTo(page, `Button${near + 1}`);
      if (!page.keysPressButtons) {
        t.diagnostic(`${page.name} under automation presses no button by a key: the tiles are not pressed`);
        await page.checkFaults();
        return;
      }
      await page.key('Space');
      await waitText(page, 'Label2', '1');
      const second = neighbours(near).find((c) => c !== start.indexOf(0));
      await tabTo(page, `Button${second + 1}`);
      await page.key('Enter');
      await waitText(page, 'Label2', '2');
      await page.checkFaults();
    });

    test('with the server gone the page reloads from its offline copy and plays', async () => {
      await page.waitFor(() => navigator.serviceWorker?.controller?.state === 'activated');
      await site.stop();
      await reload(page);
      assert.ok(await page.run(() => navigator.serviceWorker.controller !== null), 'the offline worker served the page');
      await page.waitFor(() => document.activeElement?.id === 'Button1');
      await newGameByMenu(page);
      const start = await page.run(board);
      await page.clickCell(neighbours(start.indexOf(0))[0]);
      await waitText(page, 'Label2', '1');
      await page.click('#N1');
      await page.click('#N10');
      await waitShown(page, 'Form2');
      await waitText(page, 'Form2_Cell_1_1', 'Иван Ёлкин');
      // Every window's faces too, those the worker keeps in its pack among them.
      const unloaded = await page.run(() => Promise.all([...document.fonts].map((f) => f.load().catch(() => null)))
        .then(() => [...document.fonts].filter((f) => f.status !== 'loaded').map((f) => f.family)));
      assert.deepEqual(unloaded, [], 'every face loads from the offline copy');
      await page.checkFaults('the offline reload');
    });
  });
}
