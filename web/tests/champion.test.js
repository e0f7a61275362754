// A whole timed game played with the mouse to a champion's name, then the champion kept through
// a reload, a browser restart and the file taken out; and the clearing of the table.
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
  storeFile,
  text,
  timedGame,
  waitShown,
  waitStored,
  waitText,
} from './harness.js';

export const heading = ['Место', 'Имя чемпиона', 'Время'];

describe('a champion', () => {
  const site = servedSite();

  test('a timed game solved by mouse asks for a name, stores it and keeps it through a reload, a restart and a download', async (t) => {
    const name = 'Иван Ёлкин №1';
    let { context, profile } = await launch(t, { acceptDownloads: true });
    let { page, console } = await open(context, site.url);

    await timedGame(page);
    const moves = await solveByMouse(page);
    assert.ok(moves > 0);
    await waitText(page, '#Label99', 'Игра закончена !!!');
    // The next tick judges the result: with an empty table it qualifies, and the main window
    // gives way to the name entry.
    await waitShown(page, '#Form6');
    await waitShown(page, '#Form1', false);
    const clockLine = await text(page, '#Label5');
    assert.match(clockLine, /^Время игры ( \d+ секунд[аы]?|\d+ минут[аы]?( \d+ секунд[аы]?)?)$/);
    const time = clockForm(clockLine);

    assert.equal(await page.isDisabled('#Form6_Button1'), true, '"Запомнить" waits for a name');
    await page.focus('#Form6_Edit1');
    await page.keyboard.type(name);
    await page.click('#Form6_Button1');
    await waitShown(page, '#Form6', false);
    await waitShown(page, '#Form1');

    const expected = championsFile([[name, time]]);
    await waitStored(page, [[name, time]], 'the stored file: name and time, CR LF');

    const showsChampion = async (where) => {
      await menu(page, 'N1', 'N10');
      await waitShown(page, '#Form2');
      await waitText(page, '#Form2_Cell_1_1', name, where);
      const rows = await championRows(page);
      assert.deepEqual(rows[0], heading, where);
      assert.deepEqual(rows[1], ['1', name, time], where);
      assert.deepEqual(rows[2], ['2', '', ''], where);
      assert.deepEqual(rows[10], ['10', '', ''], where);
      await page.click('#Form2_Button1');
      await waitShown(page, '#Form2', false);
    };
    await showsChampion('after the game');

    await page.reload();
    await showsChampion('after a reload');

    // The file taken out is the stored bytes, under the desktop's name.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#SaveFile')]);
    assert.equal(download.suggestedFilename(), 'toppop.res');
    const taken = await download.createReadStream();
    const chunks = [];
    for await (const chunk of taken) chunks.push(chunk);
    assert.deepEqual(Buffer.concat(chunks), expected, 'the downloaded file');
    console.check();
    await context.close();

    // The browser ended and started again on the same profile.
    ({ context } = await launch(t, { profile }));
    ({ page, console } = await open(context, site.url));
    await showsChampion('after the browser started again');
    console.check();
    await context.close();
  });

  test('clearing asks first; "Нет" keeps the table, "Да" empties it and the stored file, and it stays empty', async (t) => {
    const table = [
      ['Аня', '00:41'],
      ['Борис', '01:02'],
      ['Вера', '03:15'],
    ];
    const { context } = await launch(t);
    const { page, console } = await open(context, site.url);
    await storeFile(page, championsFile(table));
    await page.reload();
    await menu(page, 'N1', 'N10');
    await waitShown(page, '#Form2');
    await waitText(page, '#Form2_Cell_3_1', 'Вера');
    assert.deepEqual((await championRows(page))[3], ['3', 'Вера', '03:15']);

    await page.click('#Form2_Button2');
    await waitShown(page, '#Form3');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'Form3_Button1', '"Да, удалить!" has the focus');
    await page.click('#Form3_Button2');
    await waitShown(page, '#Form3', false);
    assert.deepEqual((await championRows(page))[1], ['1', 'Аня', '00:41']);
    assert.deepEqual(await storedFile(page), championsFile(table), '"Нет, не удалять!" leaves the file');

    await page.click('#Form2_Button2');
    await waitShown(page, '#Form3');
    await page.click('#Form3_Button1');
    await waitShown(page, '#Form3', false);
    await waitShown(page, '#Form2');
    await waitText(page, '#Form2_Cell_1_1', '', 'the first name after the clear');
    const rows = await championRows(page);
    assert.deepEqual(rows[0], heading);
    for (let r = 1; r <= 10; r++) assert.deepEqual(rows[r], [String(r), '', ''], `row ${r} after the clear`);
    await waitStored(page, [], 'a cleared file has 0 bytes');

    await page.reload();
    await menu(page, 'N1', 'N10');
    await waitShown(page, '#Form2');
    assert.deepEqual((await championRows(page))[1], ['1', '', ''], 'still empty after a reload');
    await page.click('#Form2_Button1');
    await newGame(page); // the game goes on as before
    console.check();
    await context.close();
  });
});

