// Two tabs of the game at once are two games in one folder: each records on what is stored at
// that moment, so nothing is lost, a clear holds, and an open champions window follows the
// other tab's change.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  championRows,
  championsFile,
  clockForm,
  launch,
  menu,
  newGame,
  open,
  servedSite,
  solveByMouse,
  storedFile,
  text,
  timedGame,
  waitShown,
  waitStored,
  waitText,
} from './harness.js';

// A timed game won in `page` and recorded under `name`; returns the time recorded.
async function win(page, name) {
  await timedGame(page);
  await solveByMouse(page);
  await waitShown(page, '#Form6');
  const clockLine = await text(page, '#Label5');
  await page.fill('#Form6_Edit1', name);
  await page.click('#Form6_Button1');
  await waitShown(page, '#Form6', false);
  return clockForm(clockLine);
}

describe('two tabs', () => {
  const site = servedSite();

  // A newer version of the game, opened beside a tab of this one, changes the database's
  // version: the open tab closes its connection rather than hold the newer one up.
  test('a newer version\'s change of the database is not held up by an open tab', async (t) => {
    const { context } = await launch(t);
    const a = await open(context, site.url);
    await newGame(a.page);
    const b = await context.newPage();
    await b.goto(`${site.url}help/rules.html`);
    const how = await b.evaluate(() => new Promise((resolve) => {
      const request = indexedDB.open('fifteen', 2);
      request.onblocked = () => resolve('blocked');
      request.onsuccess = () => {
        request.result.close();
        resolve('opened');
      };
      request.onerror = () => resolve(`refused: ${request.error}`);
    }));
    assert.equal(how, 'opened');
    a.console.check();
  });

  test('both record, nothing is lost, a clear holds, and each open champions window shows the other tab\'s change', async (t) => {
    const { context } = await launch(t);
    const a = await open(context, site.url);
    const b = await open(context, site.url);
    // Both loaded the empty table; each must record on what the other stored since.
    const timeA = await win(a.page, 'Аня');
    await waitStored(a.page, [['Аня', timeA]], 'after the first tab recorded');

    await b.page.bringToFront();
    await menu(b.page, 'N1', 'N10');
    await waitShown(b.page, '#Form2');
    assert.deepEqual((await championRows(b.page))[1], ['1', 'Аня', timeA], 'the second tab reads the first one\'s champion');
    await b.page.click('#Form2_Button1');
    const timeB = await win(b.page, 'Борис');
    // Equal times: the newer one ranks above.
    const both = [['Аня', timeA], ['Борис', timeB]].sort((x, y) => (x[1] < y[1] ? -1 : x[1] > y[1] ? 1 : x[0] === 'Борис' ? -1 : 1));
    await waitStored(b.page, both, 'both champions, in rank order');

    // The first tab's champions window, open, follows the second tab's change.
    await a.page.bringToFront();
    await menu(a.page, 'N1', 'N10');
    await waitShown(a.page, '#Form2');
    await waitText(a.page, '#Form2_Cell_2_1', both[1][0], 'the first tab\'s window');
    assert.deepEqual((await championRows(a.page)).slice(1, 3), both.map(([n, time], i) => [String(i + 1), n, time]));

    // The second tab clears; the first tab's open window empties, and the first tab's next
    // record starts from the cleared table.
    await b.page.bringToFront();
    await menu(b.page, 'N1', 'N10');
    await waitShown(b.page, '#Form2');
    await b.page.click('#Form2_Button2');
    await waitShown(b.page, '#Form3');
    await b.page.click('#Form3_Button1');
    await waitStored(b.page, [], 'cleared');
    await waitText(a.page, '#Form2_Cell_1_1', '', 'the first tab\'s window after the other tab\'s clear');
    await waitText(a.page, '#Form2_Cell_2_1', '');

    await a.page.bringToFront();
    await a.page.click('#Form2_Button1');
    const timeA2 = await win(a.page, 'Вера');
    await waitStored(a.page, [['Вера', timeA2]], 'the clear held: only the new champion');
    await waitText(b.page, '#Form2_Cell_1_1', 'Вера', 'the second tab\'s open window');
    a.console.check();
    b.console.check();
  });

  test('the copy an earlier version kept in localStorage is taken over, and so are its open tabs\' changes until this version changes the file', async (t) => {
    const { context } = await launch(t);
    // A tab of the earlier version: it kept the file in localStorage, one character per byte.
    const { page: older } = await open(context, `${site.url}help/rules.html`);
    const keep = (entries) => older.evaluate((s) => localStorage.setItem('toppop.res', s), championsFile(entries).toString('latin1'));
    const kept = [['Аня', '00:41'], ['Борис', '01:02']];
    await keep(kept);

    const { page, console } = await open(context, site.url);
    await menu(page, 'N1', 'N10');
    await waitShown(page, '#Form2');
    await waitText(page, '#Form2_Cell_2_1', 'Борис', 'the champions of the earlier version');
    assert.deepEqual(await storedFile(page), championsFile(kept), 'taken over byte for byte');

    // The earlier version's tab records a champion: taken over, as nothing has changed since.
    const more = [...kept, ['Старый', '00:50']].sort((a, b) => (a[1] < b[1] ? -1 : 1));
    await keep(more);
    await waitText(page, '#Form2_Cell_3_1', more[2][0], 'the earlier tab\'s champion');
    await waitStored(page, more);

    // This version clears; a later change of the earlier tab would undo the clear: not taken.
    await page.click('#Form2_Button2');
    await waitShown(page, '#Form3');
    await page.click('#Form3_Button1');
    await waitStored(page, [], 'cleared');
    await keep([...more, ['Поздний', '00:59']]);
    const until = Date.now() + 1000;
    while (Date.now() < until) {
      assert.deepEqual(await storedFile(page), championsFile([]), 'the clear holds');
      assert.equal(await text(page, '#Form2_Cell_1_1'), '');
    }
    // Opened again, the champions window reads what this version keeps, not the copy it left.
    await page.click('#Form2_Button1');
    await waitShown(page, '#Form2', false);
    await menu(page, 'N1', 'N10');
    await waitShown(page, '#Form2');
    assert.equal(await text(page, '#Form2_Cell_1_1'), '', 'the copy not taken over is shown');
    console.check();
  });
});
