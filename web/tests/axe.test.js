// axe-core in every state of the windows: no violation but the design's red lines on the
// window's grey (#ff0000, 3.5:1), which keep their colour by default; where the player asks
// for more contrast, or the system forces its colours, nothing at all.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import { describe, test } from 'node:test';
import { championsFile, menu, storeFile, timedGame, waitShown, watch } from './harness.js';
import { browserAndSite, desktop, onScreen, solveQuickly } from './screens.js';

const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// The red lines of the design: the main window's message line and the clearing question.
const redLines = new Set(['#Label99', '#Form3_Label1', '#Form3_Label2', '#Form3_Label1 > span', '#Form3_Label2 > span']);

async function violations(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) {
    await page.addScriptTag({ content: axeSource });
  }
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.flatMap((v) => v.nodes.map((n) => ({
      rule: v.id,
      target: n.target.join(' '),
      summary: n.failureSummary,
    })));
  });
}

// Every state a player meets, each reached from the one before.
const states = [
  ['the main window at the start', async () => {}],
  ['a menu open', async (page) => page.click('#N1')],
  ['a timed game', async (page) => {
    await page.keyboard.press('Escape');
    await timedGame(page);
    await page.waitForFunction(() => /\d/.test(document.getElementById('Label5').textContent));
  }],
  ['the settings with the time list open', async (page) => {
    await menu(page, 'N7', 'N8');
    await waitShown(page, '#Form4_ComboBox1');
    await page.click('#Form4_ComboBox1_Open');
    await waitShown(page, '#Form4_ComboBox1_List');
  }],
  ['the champions', async (page) => {
    await page.click('#Form4_ComboBox1_Item0');
    await page.click('#Form4_Button1');
    await menu(page, 'N1', 'N10');
    await waitShown(page, '#Form2');
  }],
  ['the clearing question', async (page) => {
    await page.click('#Form2_Button2');
    await waitShown(page, '#Form3');
  }],
  ['the name entry', async (page) => {
    await page.click('#Form3_Button2');
    await page.click('#Form2_Button1');
    await solveQuickly(page);
    await waitShown(page, '#Form6');
    await page.keyboard.type('Аня');
  }],
  ['the main window after a game', async (page) => {
    await page.click('#Form6_Button1');
    await waitShown(page, '#Form1');
  }],
  ['a result too slow for the table', async (page) => {
    await storeFile(page, championsFile(Array.from({ length: 10 }, (_, i) => [`Ч${i}`, '00:00'])));
    await page.reload();
    await timedGame(page);
    await solveQuickly(page);
    await waitShown(page, '#Form5');
  }],
  ['a message', async (page) => {
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', 'не файл');
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    });
    await waitShown(page, '#MessageBox');
  }],
  ['after «Выход»', async (page) => {
    await page.click('#MessageBox_Button');
    await page.click('#Form5_Button1');
    await waitShown(page, '#Form2');
    await page.click('#Form2_Button1');
    await menu(page, 'N1', 'N3');
    await waitShown(page, '#Ended');
  }],
];

const looks = [
  { name: 'as designed', media: {}, allowRed: true },
  { name: 'with more contrast asked for', media: { contrast: 'more' }, allowRed: false },
  { name: 'in forced colours', media: { forcedColors: 'active' }, allowRed: false },
];

describe('accessibility, checked by axe-core', () => {
  const shared = browserAndSite();

  for (const look of looks) {
    test(`every window's state ${look.name}`, async (t) => {
      // The page's own policy keeps out scripts it did not name; axe is the test's, not the page's.
      const context = await onScreen(t, shared.browser, desktop, { bypassCSP: true });
      const page = await context.newPage();
      const console = watch(page);
      await page.emulateMedia(look.media);
      await page.goto(shared.site.url);
      await waitShown(page, '#Form1');
      for (const [state, reach] of states) {
        await reach(page);
        const found = (await violations(page)).filter((v) =>
          !(look.allowRed && v.rule === 'color-contrast' && redLines.has(v.target)));
        assert.deepEqual(found, [], `${state}, ${look.name}`);
      }
      console.check();
    });
  }

  test('the red lines reach 4.5:1 on the window where more contrast is asked for or colours are forced', async (t) => {
    const context = await onScreen(t, shared.browser, desktop);
    const page = await context.newPage();
    await page.goto(shared.site.url);
    await menu(page, 'N1', 'N10');
    await page.click('#Form2_Button2');
    await waitShown(page, '#Form3');
    const ratios = async () => page.evaluate((ids) => {
      const luminance = (css) => {
        const [r, g, b] = css.match(/[\d.]+/g).slice(0, 3).map((v) => {
          const c = Number(v) / 255;
          return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      return ids.map((id) => {
        const el = document.querySelector(id);
        const fore = luminance(getComputedStyle(el).color);
        const back = luminance(getComputedStyle(el.closest('.window')).backgroundColor);
        return [id, (Math.max(fore, back) + 0.05) / (Math.min(fore, back) + 0.05)];
      });
    }, ['#Label99', '#Form3_Label1', '#Form3_Label2']);
    for (const [id, ratio] of await ratios()) {
      assert.ok(ratio > 3.4 && ratio < 3.6, `${id} keeps the design's red by default (${ratio.toFixed(2)}:1)`);
    }
    for (const media of [{ contrast: 'more' }, { contrast: 'no-preference', forcedColors: 'active' }]) {
      await page.emulateMedia(media);
      for (const [id, ratio] of await ratios()) {
        assert.ok(ratio >= 4.5, `${id} with ${JSON.stringify(media)}: ${ratio.toFixed(2)}:1`);
      }
    }
  });
});
