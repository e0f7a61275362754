// Clicks and keys taken as the desktop takes them: a click never lands before a tick that was
// due ahead of it, and a tile pressed from the keyboard hands the focus on to the next tile.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { launch, newGame, open, readBoard, servedSite, timedGame } from './harness.js';

// A cell next to the blank of `board` (cells row by row, 0 the blank).
function nextToBlank(board) {
  const blank = board.indexOf(0);
  return blank % 4 > 0 ? blank - 1 : blank + 1;
}

describe('clicks and keys', () => {
  const site = servedSite();

  test('a click handled while the limit\'s tick is overdue comes after that tick: the move is refused', async (t) => {
    const { context } = await launch(t);
    const page = context.pages()[0] ?? (await context.newPage());
    // The page's monotonic clock, moved on by the test without any timer firing.
    await page.addInitScript(() => {
      const now = performance.now.bind(performance);
      window.__skew = 0;
      performance.now = () => now() + window.__skew;
    });
    const { console } = await open(context, site.url);
    await timedGame(page); // "1 минута"
    const cell = nextToBlank(await readBoard(page));
    // A minute passes and the click comes in the same turn, before the timer could fire.
    const after = await page.evaluate((n) => {
      window.__skew += 61_000;
      document.getElementById(`Button${n}`).click();
      return ['Label2', 'Label99', 'Label5'].map((id) => document.getElementById(id).textContent);
    }, cell + 1);
    assert.deepEqual(after, ['0', 'Ваше время истекло', '1 минута'],
      'the limit ran out first, and the board was locked for the click');
    console.check();
  });

  test('a tile pressed with Space or Enter moves into the blank and the focus goes on to the next tile', async (t) => {
    const { context } = await launch(t);
    const { page, console } = await open(context, site.url);
    await newGame(page);
    for (const key of ['Space', 'Enter']) {
      const board = await readBoard(page);
      const cell = nextToBlank(board);
      await page.focus(`#Button${cell + 1}`);
      await page.keyboard.press(key);
      await page.waitForFunction((n) => document.getElementById(`Button${n}`).hidden, cell + 1);
      // The next shown tile after the pressed one, in the tab order, round to the first.
      const shown = (await readBoard(page)).map((v) => v !== 0);
      let next = (cell + 1) % 16;
      while (!shown[next]) next = (next + 1) % 16;
      assert.equal(await page.evaluate(() => document.activeElement?.id), `Button${next + 1}`, key);
    }
    console.check();
  });
});
