// A timed game in a tab the player leaves: the browser then runs the page's timers late or not
// at all. The page's clock stands in for the browser's (Playwright's clock: time jumps ahead and
// each timer fires at most once, as for a tab hidden or a lid closed), and the tab reports itself
// hidden meanwhile. The ticks missed must be caught up, and a limit must end when it is due.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { launch, open, readBoard, servedSite, text, tileCenters, timedGame, waitText } from './harness.js';

// The tab's visibility, as the page reads it, under the test's hand.
function visibilityControl() {
  let hidden = false;
  Object.defineProperty(Document.prototype, 'visibilityState', { get: () => (hidden ? 'hidden' : 'visible'), configurable: true });
  Object.defineProperty(Document.prototype, 'hidden', { get: () => hidden, configurable: true });
  window.__setHidden = (value) => {
    hidden = value;
    document.dispatchEvent(new Event('visibilitychange'));
  };
}

const secondsShown = (line) => Number(/(\d+) секунд/.exec(line)?.[1] ?? 0) + 60 * Number(/(\d+) минут/.exec(line)?.[1] ?? 0);

describe('a hidden tab', () => {
  const site = servedSite();

  test('catches up the ticks it missed and ends a one-minute limit on time', async (t) => {
    const { context } = await launch(t);
    const page = context.pages()[0] ?? (await context.newPage());
    await page.addInitScript(visibilityControl);
    await page.clock.install();
    const { console } = await open(context, site.url);
    await timedGame(page); // "1 минута"
    const started = await page.evaluate(() => performance.now());
    const due = async () => Math.floor(((await page.evaluate(() => performance.now())) - started) / 955);

    await page.evaluate(() => window.__setHidden(true));
    await page.clock.fastForward(30_000);
    // One late wake-up delivers every tick due by now: 31 of 955 ms in 30 s, and a few more for
    // the real time the test itself takes.
    await page.waitForFunction(() => /\d/.test(document.getElementById('Label5').textContent));
    await page.evaluate(() => window.__setHidden(false));
    const line = await text(page, '#Label5');
    const counted = secondsShown(line);
    const upTo = await due();
    assert.ok(counted >= 31 && counted <= upTo, `the clock line shows ${JSON.stringify(line)}, ${counted} ticks; ${upTo} were due`);
    const bar = await page.evaluate(() => Number(document.getElementById('ProgressBar1').getAttribute('aria-valuenow')));
    assert.equal(bar, counted, 'the bar counts the same ticks');

    // Hidden again past the limit: the game ends on its 60th tick, not a tick later or earlier.
    await page.evaluate(() => window.__setHidden(true));
    await page.clock.fastForward(40_000);
    await waitText(page, '#Label99', 'Ваше время истекло');
    await page.evaluate(() => window.__setHidden(false));
    assert.equal(await text(page, '#Label5'), '1 минута');
    assert.deepEqual(
      await page.evaluate(() => ['aria-valuenow', 'aria-valuemax'].map((a) => document.getElementById('ProgressBar1').getAttribute(a))),
      ['60', '60'],
    );

    // The board is locked: a click next to the blank changes nothing.
    const board = await readBoard(page);
    const blank = board.indexOf(0);
    const cell = blank % 4 > 0 ? blank - 1 : blank + 1;
    const centers = await tileCenters(page);
    await page.mouse.click(centers[cell].x, centers[cell].y);
    await page.clock.runFor(2000);
    assert.deepEqual(await readBoard(page), board);
    assert.equal(await text(page, '#Label99'), 'Ваше время истекло');
    assert.equal(await text(page, '#Label5'), '1 минута', 'no tick after the limit');
    console.check();
  });
});
