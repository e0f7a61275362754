// Storage the browser refuses (a private window, site data blocked) or that is full: at every
// step (the start, a save, a clear, a file brought in) the player is told in Russian, the
// champion just won stays in the page's table, and no promise is left failing unheard.
import assert from 'node:assert/strict';
import fsp from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  championRows,
  championsFile,
  clockForm,
  launch,
  menu,
  open,
  serve,
  solveByMouse,
  storeFile,
  storedFile,
  text,
  timedGame,
  waitShown,
  waitStored,
  waitText,
} from './harness.js';

const refused = /браузер не даёт этой странице хранить данные/;
const cases = [
  {
    // What Chromium does with site data blocked: no storage of any kind, and the lock manager
    // refusing too.
    name: 'refused: site data blocked',
    init: () => {
      const denied = () => new DOMException('Access is denied for this document.', 'SecurityError');
      for (const name of ['localStorage', 'indexedDB']) {
        Object.defineProperty(window, name, {
          get() {
            throw denied();
          },
        });
      }
      if (navigator.locks) navigator.locks.request = () => Promise.reject(denied());
    },
    atStart: 'Не удалось открыть файл рекордов «toppop.res»: браузер не даёт этой странице хранить данные.',
    cause: refused,
  },
  {
    // The origin's quota used up: the storage reads, and refuses a change only as it commits.
    name: 'full: the browser refuses each change as it is committed',
    quota: 1, // 0 would mean none set
    atStart: null,
    cause: /хранилище браузера переполнено/,
  },
];

async function message(page) {
  await waitShown(page, '#MessageBox');
  const said = await text(page, '#MessageBox_Text');
  await page.click('#MessageBox_Button');
  await waitShown(page, '#MessageBox', false);
  return said;
}

async function win(page, name) {
  await timedGame(page);
  await solveByMouse(page);
  await waitShown(page, '#Form6');
  const time = clockForm(await text(page, '#Label5'));
  await page.fill('#Form6_Edit1', name);
  await page.click('#Form6_Button1');
  return time;
}

describe('storage refused or full', () => {
  let site;
  let dir;
  before(async () => {
    site = await serve();
    dir = await fsp.mkdtemp(path.join(os.tmpdir(), 'fifteen-storage-'));
  });
  after(async () => {
    await site.stop();
    await fsp.rm(dir, { recursive: true, force: true });
  });

  // A change that fails halfway (here the page's own code, after the change has written) stores
  // nothing of it: its transaction is undone, and the failure is told.
  test('a change that fails after it wrote leaves the stored file as it was, and is told', async (t) => {
    const { context } = await launch(t);
    const { page, console } = await open(context, site.url);
    await timedGame(page);
    await page.evaluate(() => {
      const keep = ChampionsFile.keep;
      ChampionsFile.keep = (run) => {
        keep(run);
        ChampionsFile.keep = keep;
        throw new Error('Сбой посреди записи.');
      };
    });
    await solveByMouse(page);
    await waitShown(page, '#Form6');
    await page.fill('#Form6_Edit1', 'Гость');
    await page.click('#Form6_Button1');
    assert.equal(await message(page), 'Сбой посреди записи.');
    assert.equal(await storedFile(page), null, 'what the failed change wrote was kept');
    console.check();
  });

  // A change the store refuses only as it commits shows nothing of its first run: the clear's
  // question stays open, the grid keeps its champion, and the refusal is told.
  test('a clear the store refuses as it commits leaves the question open and the table shown', async (t) => {
    const { context } = await launch(t);
    const page = context.pages()[0] ?? (await context.newPage());
    await page.addInitScript(() => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function putThenAbort(...args) {
        const request = put.apply(this, args);
        if (window.abortPuts) this.transaction.abort();
        return request;
      };
    });
    const { console } = await open(context, site.url);
    await storeFile(page, championsFile([['Аня', '00:41']]));
    await page.reload();
    await menu(page, 'N1', 'N10');
    await waitShown(page, '#Form2');
    await waitText(page, '#Form2_Cell_1_1', 'Аня');
    await page.click('#Form2_Button2');
    await waitShown(page, '#Form3');
    await page.evaluate(() => {
      window.abortPuts = true;
    });
    await page.click('#Form3_Button1');
    assert.match(await message(page), refused);
    assert.equal(await page.isVisible('#Form3'), true, 'the question closed');
    assert.equal(await text(page, '#Form2_Cell_1_1'), 'Аня', 'the grid emptied');
    assert.deepEqual(await storedFile(page), championsFile([['Аня', '00:41']]));
    console.check();
  });

  for (const c of cases) {
    test(c.name, async (t) => {
      const { context } = await launch(t);
      const page = context.pages()[0] ?? (await context.newPage());
      if (c.init) await page.addInitScript(c.init);
      let cdp = null;
      const origin = site.url.slice(0, -1);
      if (c.quota !== undefined) {
        cdp = await context.newCDPSession(page);
        await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: c.quota });
      }
      const { console } = await open(context, site.url);
      if (c.atStart) assert.equal(await message(page), c.atStart, 'at start');

      // A save.
      const time = await win(page, 'Гость');
      const said = await message(page);
      assert.match(said, /^Не удалось [а-яё]+ файл рекордов «toppop\.res»: /);
      assert.match(said, c.cause);
      assert.match(said, /Новый результат остался в таблице этой игры/);
      await menu(page, 'N1', 'N10');
      await waitShown(page, '#Form2');
      await waitText(page, '#Form2_Cell_1_1', 'Гость', 'the champion stays in the table');
      const staying = [['1', 'Гость', time], ['2', '', '']];
      assert.deepEqual((await championRows(page)).slice(1, 3), staying);

      // A clear.
      await page.click('#Form2_Button2');
      await waitShown(page, '#Form3');
      await page.click('#Form3_Button1');
      assert.match(await message(page), c.cause, 'the clear');
      assert.deepEqual((await championRows(page)).slice(1, 3), staying, 'the table after a refused clear');
      await page.click('#Form3_Button2');
      await waitShown(page, '#Form3', false);

      // A file brought in.
      const file = path.join(dir, 'brought.res');
      await fsp.writeFile(file, championsFile([['Принесённый', '00:05']]));
      await page.setInputFiles('#OpenFile', file);
      assert.match(await message(page), c.cause, 'the file brought in');
      assert.deepEqual((await championRows(page)).slice(1, 3), staying, 'the table after a refused file');

      if (cdp) {
        // Room again: the next save writes the champion kept in the table too.
        await cdp.send('Storage.overrideQuotaForOrigin', { origin });
        await page.click('#Form2_Button1');
        const time2 = await win(page, 'Второй');
        await waitShown(page, '#Form6', false);
        const both = [['Гость', time], ['Второй', time2]].sort((a, b) => (a[1] < b[1] ? -1 : a[1] > b[1] ? 1 : a[0] === 'Второй' ? -1 : 1));
        await waitStored(page, both, 'the kept champion is written with the next one');
      }
      console.check();
    });
  }
});
