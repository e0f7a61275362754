// Where the engines differ from one another, and high contrast: a double click on a window's
// text selects nothing in any engine (WebKit heeds only the prefixed user-select), and under
// forced colours the progress bar's fill shows and the active window's title bar stands out from
// the others'.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { PNG } from 'pngjs';
import { championsFile, launch, menu, open, serve, servedSite, storeFile, storedInPage, timedGame, waitShown } from './harness.js';
import { engineNames, startEngine, watchedSiteRoot } from './engines.js';

describe('a double click on a window selects no text', () => {
  const site = servedSite(() => watchedSiteRoot());

  for (const engine of engineNames) {
    test(`in ${engine}`, async (t) => {
      const page = await startEngine(engine, t);
      await page.goto(site.url);
      await page.run(storedInPage, [...championsFile([['Аня Белова', '00:41']])]);
      await page.reload();
      await page.waitFor(() => document.activeElement?.id === 'Button1');
      const selected = () => window.getSelection().toString();
      const places = [
        ['#Label1', 'the move counter\'s label'],
        ['#Label3', 'the tiles-in-place label'],
      ];
      for (const [selector, what] of places) {
        await page.click(selector, 2);
        assert.equal(await page.run(selected), '', `${what} in ${engine}`);
      }
      await page.click('#N1');
      await page.click('#N10');
      await page.waitFor(() => document.getElementById('Form2')?.checkVisibility());
      await page.click('#Form2_Cell_1_1', 2);
      assert.equal(await page.run(selected), '', `a champion's name in ${engine}`);
      await page.click('#Form2_Button2');
      await page.waitFor(() => document.getElementById('Form3')?.checkVisibility());
      await page.click('#Form3_Label1', 2);
      assert.equal(await page.run(selected), '', `the clearing question in ${engine}`);
      await page.checkFaults();
    });
  }
});

// The colour of the screenshot's pixel at (x, y), CSS pixels of the page.
async function pixels(page) {
  const png = PNG.sync.read(await page.screenshot());
  return (x, y) => {
    const at = (Math.round(y) * png.width + Math.round(x)) * 4;
    return [png.data[at], png.data[at + 1], png.data[at + 2]];
  };
}
const box = (page, selector) => page.locator(selector).evaluate((e) => e.getBoundingClientRect().toJSON());
const distance = (a, b) => Math.max(...a.map((v, i) => Math.abs(v - b[i])));

test('under forced colours the progress bar\'s fill shows and the active window\'s title differs from an inactive one\'s', async (t) => {
  const site = await serve();
  t.after(() => site.stop());
  const { context } = await launch(t);
  const { page, console } = await open(context, site.url);
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({ forcedColors: 'active', colorScheme: scheme });
    assert.ok(await page.evaluate(() => matchMedia('(forced-colors: active)').matches));
    await storeFile(page, Buffer.alloc(0));
    await page.reload();
    await timedGame(page);
    await page.waitForFunction(() => /\d/.test(document.getElementById('Label5').textContent));
    const bar = await box(page, '#ProgressBar1');
    const fill = await box(page, '#ProgressBar1 .fill');
    assert.ok(fill.width >= 2, `the fill has grown (${fill.width} px)`);
    let at = await pixels(page);
    const filled = at(fill.left + fill.width / 2, fill.top + fill.height / 2);
    const empty = at(bar.right - 10, bar.top + bar.height / 2);
    assert.ok(distance(filled, empty) > 100, `${scheme}: the fill ${filled} stands out from the empty bar ${empty}`);

    // The settings window opened is the active one; the main window behind it is not.
    await menu(page, 'N7', 'N8');
    await waitShown(page, '#Form4');
    at = await pixels(page);
    const title = async (id) => {
      const b = await box(page, `#${id}_Title`);
      return at(b.right - 40, b.top + 3);
    };
    const active = await title('Form4');
    const inactive = await title('Form1');
    assert.ok(distance(active, inactive) > 100, `${scheme}: the active title ${active} stands out from an inactive one ${inactive}`);
    await page.click('#Form4_Button1');
  }
  console.check();
});
