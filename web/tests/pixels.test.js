// Each web window against the desktop's picture of the same state (docs/screenshots/, made by
// tools/screenshots.sh): the window's client area, its menu bar included, cut from the page
// and laid over the picture. The page plays to each state as the desktop's pictures were made;
// what is left to chance there (the shuffled board, the seconds on the clock) is then written
// into the page as the picture shows it. At most 3 % of the pixels may differ by more than 48
// in a channel (the faces' anti-aliasing differs);
// a failure names the worst square and the control under it, and leaves the web picture and a picture of the differences beside each
// other in FIFTEEN_PIXELS_OUT (default: a folder in the system's temporary folder).
//   FIFTEEN_PIXEL_ENGINES=chromium,firefox,webkit   the engines to compare in (default chromium)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { championsFile, clockForm, serve, storedInPage } from './harness.js';
import { startEngine, watchedSiteRoot } from './engines.js';
import { compare, crop, desktopPictures, readPng, writePng } from './pixels.js';
import { PNG } from 'pngjs';
import { solve } from './solver.js';

export const LIMIT = 0.03;
const engines = (process.env.FIFTEEN_PIXEL_ENGINES ?? 'chromium').split(',').filter(Boolean);
const out = process.env.FIFTEEN_PIXELS_OUT ?? fs.mkdtempSync(path.join(os.tmpdir(), 'fifteen-pixels-'));
// The pictures are kept when asked for or when a window failed, for a person to look at.
let failed = false;
process.on('exit', () => {
  if (!process.env.FIFTEEN_PIXELS_OUT && !failed) fs.rmSync(out, { recursive: true, force: true });
});

const board = () => [...Array(16).keys()].map((i) => {
  const b = document.getElementById(`Button${i + 1}`);
  return b.hidden ? 0 : Number(b.textContent.trim());
});
// The tiles as a desktop picture shows them (0: the blank).
const paintBoard = (cells) => cells.forEach((v, i) => {
  const b = document.getElementById(`Button${i + 1}`);
  b.hidden = v === 0;
  if (v) b.textContent = String(v);
});
const shownNow = (id) => document.getElementById(id)?.checkVisibility() ?? false;

async function menu(page, title, item) {
  await page.click(`#${title}`);
  await page.click(`#${item}`);
}
const waitShown = (page, id) => page.waitFor(shownNow, id);
async function loadWith(page, url, entries) {
  await page.goto(url);
  await page.run(storedInPage, [...championsFile(entries)]);
  await page.run(() => (window.__old = true));
  await page.reload();
  await page.waitFor(() => document.activeElement?.id === 'Button1' && !window.__old);
  await page.run(() => document.fonts.ready.then(() => true));
}
async function timedGame(page) {
  await menu(page, 'N7', 'N8');
  await waitShown(page, 'Form4');
  if (!(await page.run(() => document.getElementById('Form4_RadioButton2').checked))) await page.click('#Form4_RadioButton2');
  await page.click('#Form4_Button1');
  await waitShown(page, 'GroupBox1');
}
async function solveByMouse(page) {
  for (const cell of solve(await page.run(board))) await page.clickCell(cell);
}
const players = Array.from({ length: 10 }, (_, i) => [`Игрок ${i + 1}`, '00:00']);

// Each state: the desktop's picture, the window, and how the page comes to show it.
const states = [
  ['form1.png', 'Form1', 'the main window after a refused move', async (page, url) => {
    await loadWith(page, url, []);
    await menu(page, 'N1', 'N2');
    const cells = await page.run(board);
    const blank = cells.indexOf(0);
    const far = [0, 3, 12, 15].find((c) => Math.abs((c >> 2) - (blank >> 2)) + Math.abs((c & 3) - (blank & 3)) > 1);
    await page.click(`#Button${far + 1}`);
    await page.waitFor(() => document.getElementById('Label99').textContent === 'Переставить нельзя !!!');
    await page.run(paintBoard, [11, 2, 15, 8, 9, 5, 10, 1, 7, 13, 12, 4, 3, 14, 0, 6]);
    // The desktop's last click was on the tile at the top right, which kept the focus.
    await page.run(() => document.getElementById('Button4').focus());
  }],
  ['form1_timed.png', 'Form1', 'the main window four seconds into a timed game', async (page, url) => {
    await loadWith(page, url, []);
    await timedGame(page);
    // Just after the tick that reaches four seconds (or a later one, should a loaded machine
    // deliver two at once) the clock line and the bar are set as at four, a second before the
    // next tick would change them again.
    await page.run(() => new Promise((resolve) => {
      const label = document.getElementById('Label5');
      const watch = new MutationObserver(() => {
        const seconds = /^\s*(\d+) секунд\S*$/.exec(label.textContent);
        if (!seconds || Number(seconds[1]) < 4) return;
        watch.disconnect();
        label.textContent = label.textContent.replace(/\d+ секунд\S*/, '4 секунды');
        document.querySelector('#ProgressBar1 .fill').style.width = `${(4 / 60) * 100}%`;
        resolve(true);
      });
      watch.observe(label, { childList: true, characterData: true, subtree: true });
    }));
    await page.run(paintBoard, [1, 9, 11, 14, 10, 15, 0, 13, 4, 5, 12, 2, 6, 3, 8, 7]);
  }],
  ['form4_timed.png', 'Form4', 'the settings with a time chosen', async (page, url) => {
    await loadWith(page, url, []);
    await menu(page, 'N7', 'N8');
    await waitShown(page, 'Form4');
    await page.click('#Form4_RadioButton2');
    await waitShown(page, 'Form4_ComboBox1');
  }],
  ['form2.png', 'Form2', 'the champions', async (page, url) => {
    await loadWith(page, url, [['Вася Пупкин', '00:05'], ['Petr', '00:30'], ['Анна', '01:10']]);
    await menu(page, 'N1', 'N10');
    await waitShown(page, 'Form2');
  }],
  ['form3.png', 'Form3', 'the clearing question', async (page, url) => {
    await loadWith(page, url, [['Вася Пупкин', '00:05'], ['Petr', '00:30'], ['Анна', '01:10']]);
    await menu(page, 'N1', 'N10');
    await waitShown(page, 'Form2');
    await page.click('#Form2_Button2');
    await waitShown(page, 'Form3');
  }],
  ['form5.png', 'Form5', 'a result too slow for the table', async (page, url) => {
    await loadWith(page, url, players);
    await timedGame(page);
    await solveByMouse(page);
    await waitShown(page, 'Form5');
  }],
  ['form6_name.png', 'Form6', 'the name entry with a name typed', async (page, url) => {
    await loadWith(page, url, [['Petr', '00:30'], ['Анна', '01:10']]);
    await timedGame(page);
    await solveByMouse(page);
    await waitShown(page, 'Form6');
    await page.waitFor(() => document.activeElement?.id === 'Form6_Edit1');
    await page.type('Вася Пупкин');
  }],
];

// The client area of window `id`: below its title bar, inside its border.
const clientBox = (id) => {
  const w = document.getElementById(id).getBoundingClientRect();
  const title = document.getElementById(`${id}_Title`).getBoundingClientRect();
  const border = parseFloat(getComputedStyle(document.getElementById(id)).borderLeftWidth);
  return { left: Math.round(w.left + border), top: Math.round(title.bottom) };
};

for (const engine of engines) {
  describe(`the windows in ${engine} beside the desktop's pictures`, () => {
    let site;
    let page;
    const hooks = [];
    before(async () => {
      site = await serve(await watchedSiteRoot());
      page = await startEngine(engine, { after: (f) => hooks.push(f) }, { width: 1024, height: 768 });
    });
    after(async () => {
      for (const f of hooks) await f();
      await site.stop();
    });

    for (const [picture, id, what, stage] of states) {
      test(`${what} (${picture})`, async (t) => {
        await stage(page, site.url);
        // No pointer over a control, no caret mid-blink.
        await page.run(() => document.getElementById('Form6_Edit1').style.caretColor = 'transparent');
        const desktop = readPng(path.join(desktopPictures, picture));
        const at = await page.run(clientBox, id);
        const web = crop(PNG.sync.read(await page.screenshot()), at.left, at.top, desktop.width, desktop.height);
        const { share, worst, diff } = compare(web, desktop);
        const name = `${engine}_${path.basename(picture, '.png')}`;
        writePng(path.join(out, `${name}_web.png`), web);
        writePng(path.join(out, `${name}_diff.png`), diff);
        let where = '';
        if (worst) {
          const control = await page.run((x, y) => {
            let e = document.elementFromPoint(x, y);
            while (e && !e.id) e = e.parentElement;
            return e?.id ?? '';
          }, at.left + worst.x + worst.width / 2, at.top + worst.y + worst.height / 2);
          where = `; the worst square is at (${worst.x}, ${worst.y}) of the client area, ${(worst.share * 100).toFixed(0)} % differing, over ${control}`;
        }
        const figure = `${(share * 100).toFixed(2)} %`;
        t.diagnostic(`${engine} ${picture}: ${figure}${where}`);
        failed ||= share > LIMIT;
        assert.ok(share <= LIMIT, `${what} in ${engine}: ${figure} of the pixels differ from ${picture} (at most ${LIMIT * 100} %)${where} (pictures in ${out})`);
        await page.checkFaults();
      });
    }
  });
}
