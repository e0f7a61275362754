// Storage the browser refuses (a private window, a blocked site) or that is full: the player
// is told in Russian, and the champion just won stays in the page's table.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { championRows, launch, menu, open, serve, solveByMouse, text, timedGame, waitShown, waitText } from './harness.js';

const cases = [
  {
    name: 'refused: the page may not even reach its storage',
    init: () => {
      Object.defineProperty(window, 'localStorage', {
        get() {
          throw new DOMException('Access is denied for this document.', 'SecurityError');
        },
      });
    },
    atStart: 'Не удалось открыть файл рекордов «toppop.res»: браузер не даёт этой странице хранить данные.',
    onRecord: /браузер не даёт этой странице хранить данные/,
  },
  {
    name: 'full: the storage reads but takes nothing more',
    init: () => {
      Storage.prototype.setItem = function setItem() {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    },
    atStart: null,
    onRecord: /хранилище браузера переполнено/,
  },
];

async function message(page) {
  await waitShown(page, '#MessageBox');
  const said = await text(page, '#MessageBox_Text');
  await page.click('#MessageBox_Button');
  await waitShown(page, '#MessageBox', false);
  return said;
}

describe('storage refused or full', () => {
  let site;
  before(async () => {
    site = await serve();
  });
  after(async () => {
    await site.stop();
  });

  for (const c of cases) {
    test(c.name, async (t) => {
      const { context } = await launch(t);
      const page = context.pages()[0] ?? (await context.newPage());
      await page.addInitScript(c.init);
      const { console } = await open(context, site.url);
      if (c.atStart) assert.equal(await message(page), c.atStart, 'at start');

      await timedGame(page);
      await solveByMouse(page);
      await waitShown(page, '#Form6');
      await page.fill('#Form6_Edit1', 'Гость');
      await page.click('#Form6_Button1');
      const said = await message(page);
      assert.match(said, c.onRecord);
      assert.match(said, /^Не удалось [а-яё]+ файл рекордов «toppop\.res»: /);

      await menu(page, 'N1', 'N10');
      await waitShown(page, '#Form2');
      await waitText(page, '#Form2_Cell_1_1', 'Гость', 'the champion stays in the table');
      const [, first, second] = await championRows(page);
      assert.equal(first[1], 'Гость', 'the champion stays in the table');
      assert.match(first[2], /^\d\d:\d\d$/);
      assert.deepEqual(second, ['2', '', '']);
      console.check();
    });
  }
});
