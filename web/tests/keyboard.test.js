// A whole timed game played with the keyboard alone, as on the desktop: F10 and the arrows for
// the menu, Tab between the controls (never onto the blank), Space and Enter to press.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { championRows, clockForm, launch, open, readBoard, servedSite, text, waitShown, waitStored, waitText } from './harness.js';
import { finished, solve } from './solver.js';

const focused = (page) => page.evaluate(() => document.activeElement?.id ?? '');

// Tab until `id` has the focus; every control passed on the way must be one a player can see.
async function tabTo(page, id) {
  for (let presses = 0; presses < 40; presses++) {
    const at = await page.evaluate(() => {
      const e = document.activeElement;
      return { id: e?.id ?? '', seen: e ? e.checkVisibility() : false };
    });
    if (at.id === id) return;
    assert.ok(at.seen || at.id === '', `the focus is on ${at.id}, which is hidden`);
    await page.keyboard.press('Tab');
  }
  throw new Error(`Tab never reached ${id}; the focus is on ${await focused(page)}`);
}

describe('the keyboard alone', () => {
  const site = servedSite();

  test('sets a time limit, plays a game to the end, records the name and shows the champions', async (t) => {
    const { context } = await launch(t);
    const { page, console } = await open(context, site.url);
    await page.waitForFunction(() => document.activeElement?.id === 'Button1');

    // "Настройки" -> "Время игры": F10 reaches the menu bar, the arrows go through it.
    await page.keyboard.press('F10');
    assert.equal(await focused(page), 'N1');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowDown');
    assert.equal(await focused(page), 'N8');
    await page.keyboard.press('Enter');
    await waitShown(page, '#Form4');
    assert.equal(await focused(page), 'Form4_RadioButton1');
    await page.keyboard.press('ArrowDown'); // "Выбрать время игры"
    await waitShown(page, '#Form4_ComboBox1');
    assert.equal(await page.inputValue('#Form4_ComboBox1'), '1 минута');
    await tabTo(page, 'Form4_Button1');
    await page.keyboard.press('Enter');
    await waitShown(page, '#Form4', false);
    await waitShown(page, '#GroupBox1');
    await waitText(page, '#Label2', '0');

    // Every move: Tab to the tile, then Space or Enter in turn.
    const board = await readBoard(page);
    const moves = solve(board);
    for (const [i, cell] of moves.entries()) {
      await tabTo(page, `Button${cell + 1}`);
      await page.keyboard.press(i % 2 === 0 ? 'Space' : 'Enter');
    }
    await waitText(page, '#Label2', String(moves.length), 'the move counter');
    assert.ok(finished(await readBoard(page)));
    await waitText(page, '#Label99', 'Игра закончена !!!');

    // The name entry opens with the focus in the field.
    await waitShown(page, '#Form6');
    await page.waitForFunction(() => document.activeElement?.id === 'Form6_Edit1');
    const clockLine = await text(page, '#Label5');
    await page.keyboard.type('Клава');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'Form6_Button1');
    await page.keyboard.press('Enter');
    await waitShown(page, '#Form6', false);
    const time = clockForm(clockLine);
    await waitStored(page, [['Клава', time]]);

    // "Игра" -> "Чемпионы", then Tab to "Закрыть" and Space.
    await page.keyboard.press('F10');
    await page.keyboard.press('ArrowDown');
    assert.equal(await focused(page), 'N2');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await waitShown(page, '#Form2');
    await waitText(page, '#Form2_Cell_1_1', 'Клава');
    assert.deepEqual((await championRows(page))[1], ['1', 'Клава', time]);
    await tabTo(page, 'Form2_Button1');
    await page.keyboard.press('Space');
    await waitShown(page, '#Form2', false);
    console.check();
  });
});
