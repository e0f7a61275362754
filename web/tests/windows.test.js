// The windows behave as the desktop's do, since both run the same logic: F1 before any help item,
// the store's notice after the judging tick, and a result pushed out by another tab while the
// name was typed.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  championsFile,
  launch,
  menu,
  open,
  serve,
  solveByMouse,
  storedFile,
  storeFile,
  text,
  timedGame,
  waitShown,
} from './harness.js';

async function message(page) {
  await waitShown(page, '#MessageBox');
  const said = {
    title: await page.getAttribute('#MessageBox', 'aria-label'),
    text: await text(page, '#MessageBox_Text'),
  };
  await page.click('#MessageBox_Button');
  await waitShown(page, '#MessageBox', false);
  return said;
}

describe('the windows as on the desktop', () => {
  let site;
  before(async () => {
    site = await serve();
  });
  after(async () => {
    await site.stop();
  });

  test('F1 on Button1 does nothing before a help item is chosen, then opens the file chosen last', async (t) => {
    const { context } = await launch(t);
    const page = context.pages()[0] ?? (await context.newPage());
    // What the page asks to open, in order.
    await page.addInitScript(() => {
      window.opened = [];
      window.open = (url) => {
        window.opened.push(url);
        return null;
      };
    });
    const { console } = await open(context, site.url);
    const opened = () => page.evaluate(() => window.opened);
    const f1 = async () => {
      await page.focus('#Button1');
      await page.keyboard.press('F1');
    };
    await f1();
    await menu(page, 'N4', 'N6');
    await page.waitForFunction(() => window.opened.length > 0);
    assert.deepEqual(await opened(), ['help/rules.html'], 'F1 opened nothing before an item was chosen');
    await menu(page, 'N4', 'N5');
    await f1();
    await page.waitForFunction(() => window.opened.length > 2);
    assert.deepEqual(await opened(), ['help/rules.html', 'help/author.html', 'help/author.html'],
      'F1 asks for the file chosen last');
    console.check();
  });

  test('a read the storage refuses while the result is judged is told once the name entry is open', async (t) => {
    const { context } = await launch(t);
    const page = context.pages()[0] ?? (await context.newPage());
    // The storage answers at start and refuses from the moment the game is timed.
    await page.addInitScript(() => {
      const get = IDBObjectStore.prototype.get;
      IDBObjectStore.prototype.get = function refusing(key) {
        if (window.refuseReads) {
          throw new DOMException('Access is denied for this document.', 'SecurityError');
        }
        return get.call(this, key);
      };
    });
    const { console } = await open(context, site.url);
    await timedGame(page);
    await page.evaluate(() => {
      window.refuseReads = true;
    });
    await solveByMouse(page);
    await waitShown(page, '#Form6');
    const told = await message(page);
    assert.equal(told.title, 'Ошибка');
    assert.equal(told.text,
      'Не удалось открыть файл рекордов «toppop.res»: браузер не даёт этой странице хранить данные.');
    assert.equal(await page.isVisible('#Form6'), true, 'the name is still asked for');
    console.check();
  });

  test('a result that ten faster times from another tab pushed out while the name was typed is told, not stored', async (t) => {
    const { context } = await launch(t);
    const { page, console } = await open(context, site.url);
    await timedGame(page);
    await solveByMouse(page);
    await waitShown(page, '#Form6');
    const ten = [...Array(10).keys()].map((i) => [`P${i}`, '00:00']);
    await storeFile(page, championsFile(ten));
    await page.fill('#Form6_Edit1', 'Оля');
    await page.click('#Form6_Button1');
    await waitShown(page, '#Form1');
    assert.deepEqual(await message(page), {
      title: 'Чемпионы',
      text: 'Пока вводилось имя, в таблицу чемпионов записали десять времён лучше этого.',
    });
    assert.deepEqual(await storedFile(page), championsFile(ten), 'the other tab\'s table stays');
    assert.equal(await page.isVisible('#Form6'), false);
    console.check();
  });

  test('"Выход" with a result the full storage could not keep names it before the windows go', async (t) => {
    const { context } = await launch(t);
    const page = context.pages()[0] ?? (await context.newPage());
    await page.addInitScript(() => {
      IDBObjectStore.prototype.put = function put() {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    });
    const { console } = await open(context, site.url);
    await timedGame(page);
    await solveByMouse(page);
    await waitShown(page, '#Form6');
    await page.fill('#Form6_Edit1', 'Оля');
    await page.click('#Form6_Button1');
    assert.match((await message(page)).text, /хранилище браузера переполнено/, 'the record failed');
    await menu(page, 'N1', 'N3');
    await waitShown(page, '#Form1', false);
    const told = await message(page);
    assert.equal(told.title, 'Ошибка');
    assert.match(told.text, /^Результат «Оля» \(\d\d:\d\d\) не удалось записать в файл toppop\.res, и с закрытием игры он пропадёт\. /);
    console.check();
  });
});
