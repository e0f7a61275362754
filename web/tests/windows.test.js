// The windows behave as the desktop's do, since both run the same logic: F1 before any help item,
// the store's notice after the judging tick, and a result pushed out by another tab while the
// name was typed.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  championsFile,
  launch,
  menu,
  open,
  servedSite,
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
  const site = servedSite();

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

  test('a read refused as the champions window opens is told over that window, which keeps its table', async (t) => {
    const { context } = await launch(t);
    const page = context.pages()[0] ?? (await context.newPage());
    await page.addInitScript(() => {
      IDBObjectStore.prototype.get = function refusing() {
        throw new DOMException('Access is denied for this document.', 'SecurityError');
      };
    });
    const { console } = await open(context, site.url);
    const refused = /^Не удалось открыть файл рекордов «toppop\.res»: браузер не даёт этой странице хранить данные\.$/;
    assert.match((await message(page)).text, refused, 'at start');
    await menu(page, 'N1', 'N10');
    await waitShown(page, '#Form2');
    await waitShown(page, '#MessageBox');
    const over = await page.evaluate(() => {
      const box = document.getElementById('MessageBox');
      return {
        active: box.classList.contains('active'),
        above: Number(box.style.zIndex) > Number(document.getElementById('Form2').style.zIndex),
        focus: document.activeElement.id,
      };
    });
    assert.deepEqual(over, { active: true, above: true, focus: 'MessageBox_Button' },
      'the box stands over the champions window');
    assert.match((await message(page)).text, refused);
    assert.equal(await page.isVisible('#Form2'), true);
    console.check();
  });

  test('a window closed and opened again stands where the player left it; one activated again gets back its focus', async (t) => {
    const { context } = await launch(t);
    const { page, console } = await open(context, site.url);
    const where = (id) => page.evaluate((w) => {
      const style = document.getElementById(w).style;
      return [style.left, style.top];
    }, id);
    const drag = async (selector, dx, dy, button = 'left') => {
      const title = await page.locator(selector).boundingBox();
      const x = title.x + 30;
      const y = title.y + title.height / 2;
      await page.mouse.move(x, y);
      await page.mouse.down({ button });
      await page.mouse.move(x + dx, y + dy, { steps: 5 });
      await page.mouse.up({ button });
    };
    const focused = () => page.evaluate(() => document.activeElement.id);
    await menu(page, 'N7', 'N8');
    await waitShown(page, '#Form4');
    const centred = await where('Form4');
    await drag('#Form4 .title', -40, 30);
    const moved = await where('Form4');
    assert.notDeepEqual(moved, centred, 'the drag moved the window');
    await page.click('#Form4_Button1');
    await waitShown(page, '#Form4', false);
    await menu(page, 'N7', 'N8');
    await waitShown(page, '#Form4');
    assert.deepEqual(await where('Form4'), moved, 'opened again where it was left');
    await page.click('#Form4_Button1');
    await waitShown(page, '#Form4', false);

    await menu(page, 'N1', 'N10');
    await waitShown(page, '#Form2');
    await drag('#Form2 .title', 150, 0);  // off the main window's title
    await page.focus('#Form2_Button2');
    const form1 = await page.locator('#Form1 .title').boundingBox();
    await page.mouse.click(form1.x + 20, form1.y + form1.height / 2);
    await page.waitForFunction(() => document.getElementById('Form1').classList.contains('active'));
    const form2 = await page.locator('#Form2 .title').boundingBox();
    await page.mouse.click(form2.x + 30, form2.y + form2.height / 2);
    await page.waitForFunction(() => document.getElementById('Form2').classList.contains('active'));
    assert.equal(await focused(), 'Form2_Button2', 'the champions window gets back the button it had');
    // Shift+Tab goes round the window's controls backwards, from the first to the last.
    await page.focus('#Form2_StringGrid1');
    const back = [];
    for (let i = 0; i < 3; ++i) {
      await page.keyboard.press('Shift+Tab');
      back.push(await focused());
    }
    assert.deepEqual(back, ['Form2_Button2', 'Form2_Button1', 'Form2_StringGrid1']);
    await page.click('#Form2_Button1');
    await waitShown(page, '#Form2', false);

    // Dropped far below the desktop's foot, a window stays there (only one almost inside is
    // pulled in); the right button drags nothing.
    await menu(page, 'N7', 'N8');
    await waitShown(page, '#Form4');
    await drag('#Form4 .title', 0, 300);
    const below = await page.evaluate(() => {
      const w = document.getElementById('Form4');
      return w.offsetTop + w.offsetHeight - document.getElementById('Desktop').offsetHeight;
    });
    assert.ok(below > 24, `pulled back in: its foot is ${below} px below the desktop's`);
    const dropped = await where('Form4');
    await drag('#Form4 .title', -100, -100, 'right');
    assert.deepEqual(await where('Form4'), dropped, 'moved by the right button');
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
    await waitShown(page, '#MessageBox');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'MessageBox_Button',
      'the box keeps the focus from the ended page\'s button');
    const told = await message(page);
    assert.equal(told.title, 'Ошибка');
    assert.match(told.text, /^Результат «Оля» \(\d\d:\d\d\) не удалось записать в файл toppop\.res, и с закрытием игры он пропадёт\. /);
    console.check();
  });
});
