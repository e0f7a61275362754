// Many tabs of the game changing the champions at the same moment, on a site served from
// 127.0.0.1 and on one served over plain http from a name that is not localhost (a school's or
// a home server: no secure context, so no Web Locks and no service worker there). Each change is
// one transaction on what the last one stored: nothing saved is lost, a clear holds, and a tab
// that crashes in the middle of a save leaves the file whole for the others.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  championRows,
  championsFile,
  clockForm,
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
  waitStored,
  waitText,
} from './harness.js';

const TABS = 8;
const origins = [
  { name: '127.0.0.1', host: '127.0.0.1' },
  { name: 'plain http, not localhost', host: 'fifteen.test' },
];

// In one tab: `count` changes of the stored file through the page's own store, one after
// another, each appending a line of its own, or (every `clearEvery`th, if given) putting a line
// of its own in place of everything, as a clear does. Each change returns what it read.
function changes([tab, count, clearEvery]) {
  const text = (bytes) => String.fromCharCode(...bytes);
  const bytes = (s) => Uint8Array.from(s, (c) => c.charCodeAt(0));
  const reads = [];
  let chain = Promise.resolve();
  for (let k = 0; k < count; k++) {
    const token = `${tab}-${k}\r\n`;
    const clear = clearEvery > 0 && k % clearEvery === clearEvery - 1;
    chain = chain
      .then(() => ChampionsFile.transaction(() => {
        const read = text(ChampionsFile.read());
        if (ChampionsFile.write(bytes(clear ? `clear ${token}` : read + token)) !== 0) throw new Error('not stored');
        return read;
      }))
      .then((read) => reads.push(read));
  }
  return chain.then(() => reads);
}

// The changes were one after another if every state read was written by exactly one change
// (or is the empty start) and none was read by two: a change that read a state another had
// already changed would have undone it. Then the stored file is the one state nobody read.
function assertOneAfterAnother(reads, ops, stored) {
  const written = new Map();
  const readBy = new Map();
  reads.forEach((list, tab) => list.forEach((read, k) => {
    readBy.set(read, (readBy.get(read) ?? 0) + 1);
    const op = ops[tab][k];
    written.set(op(read), true);
  }));
  const twice = [...readBy].filter(([, n]) => n > 1);
  assert.deepEqual(twice.map(([s]) => s.slice(-12)), [], 'no two changes read the same file (a change lost)');
  for (const read of readBy.keys()) {
    assert.ok(read === '' || written.has(read), `a file read was written by a change: ${JSON.stringify(read.slice(-12))}`);
  }
  const last = [...written.keys()].filter((s) => !readBy.has(s));
  assert.deepEqual(last, [stored], 'the stored file is the last change');
}

// A timed game won in `page`, the name typed but not yet confirmed; returns the time.
async function winUpToName(page, name) {
  await timedGame(page);
  await solveByMouse(page);
  await waitShown(page, '#Form6');
  const clockLine = await text(page, '#Label5');
  await page.fill('#Form6_Edit1', name);
  return clockForm(clockLine);
}

for (const origin of origins) {
  describe(`tabs at once, ${origin.name}`, () => {
    const site = servedSite(undefined, { host: origin.host });

    test(`${TABS} tabs each changing the file 40 times, some of them clearing it: each change on the last one stored`, async (t) => {
      const { context } = await launch(t, { hosts: ['fifteen.test'] });
      const tabs = [];
      for (let i = 0; i < TABS; i++) tabs.push(await open(context, site.url));
      const secure = await tabs[0].page.evaluate(() => window.isSecureContext);
      assert.equal(secure, origin.host === '127.0.0.1', 'a site not on localhost over http is no secure context');
      await storeFile(tabs[0].page, Buffer.alloc(0));
      const count = 40;
      const clearEvery = (tab) => (tab % 4 === 3 ? 7 : 0);
      const reads = await Promise.all(tabs.map(({ page }, tab) => page.evaluate(changes, [tab, count, clearEvery(tab)])));
      const ops = tabs.map((_, tab) => Array.from({ length: count }, (__, k) => {
        const token = `${tab}-${k}\r\n`;
        const clear = clearEvery(tab) > 0 && k % clearEvery(tab) === clearEvery(tab) - 1;
        return (read) => (clear ? `clear ${token}` : read + token);
      }));
      const stored = (await storedFile(tabs[0].page)).toString('latin1');
      assertOneAfterAnother(reads, ops, stored);
      for (const tab of tabs) tab.console.check();
    });

    test(`${TABS} tabs confirming their champions at the same moment: every one is kept`, async (t) => {
      const { context } = await launch(t, { hosts: ['fifteen.test'] });
      const tabs = [];
      for (let i = 0; i < TABS; i++) tabs.push(await open(context, site.url));
      const names = tabs.map((_, i) => `Игрок ${i + 1}`);
      const times = await Promise.all(tabs.map(({ page }, i) => winUpToName(page, names[i])));
      await Promise.all(tabs.map(({ page }) => page.click('#Form6_Button1')));
      await Promise.all(tabs.map(({ page }) => waitShown(page, '#Form6', false)));
      // A tab opened afterwards shows every champion, in the order of their times (among equal
      // times the later save ranks above, so the order is checked by time only).
      const fresh = await open(context, site.url);
      const deadline = Date.now() + 30_000;
      let pairs = [];
      do {
        await fresh.page.reload();
        await menu(fresh.page, 'N1', 'N10');
        await waitShown(fresh.page, '#Form2');
        pairs = (await championRows(fresh.page)).slice(1).filter(([, n]) => n !== '').map(([, n, time]) => [n, time]);
        if (pairs.length >= TABS) break;
        await new Promise((resolve) => setTimeout(resolve, 200));
      } while (Date.now() < deadline);
      assert.deepEqual(pairs.map(([n]) => n).sort(), [...names].sort(), 'every champion is kept');
      for (const [name, time] of pairs) assert.equal(time, times[names.indexOf(name)], `${name}'s time`);
      assert.deepEqual(pairs.map(([, time]) => time), pairs.map(([, time]) => time).sort(), 'in the order of their times');
      // And each tab's champions window shows them all.
      for (const { page } of tabs) {
        await menu(page, 'N1', 'N10');
        await waitShown(page, '#Form2');
        await waitText(page, `#Form2_Cell_${TABS}_1`, pairs[TABS - 1][0], 'the last row of every tab');
      }
      fresh.console.check();
      for (const tab of tabs) tab.console.check();
    });
  });
}

describe('a clear, a save and a crash', () => {
  const site = servedSite(undefined, { host: 'fifteen.test' });

  test('a clear and a save at the same moment: the clear holds, whichever comes first', async (t) => {
    const { context } = await launch(t, { hosts: ['fifteen.test'] });
    const saving = await open(context, site.url);
    const clearing = await open(context, site.url);
    await storeFile(saving.page, championsFile([['Старый', '00:10'], ['Прежний', '00:20']]));
    await saving.page.reload();
    await clearing.page.reload();
    const time = await winUpToName(saving.page, 'Новый');
    await menu(clearing.page, 'N1', 'N10');
    await clearing.page.click('#Form2_Button2');
    await waitShown(clearing.page, '#Form3');
    await Promise.all([saving.page.click('#Form6_Button1'), clearing.page.click('#Form3_Button1')]);
    await waitShown(clearing.page, '#Form3', false);
    await waitShown(saving.page, '#Form6', false);
    // Whichever ran second saw what the first stored.
    const deadline = Date.now() + 10_000;
    let stored;
    do {
      stored = await storedFile(saving.page);
      if (stored.length === 0 || stored.equals(championsFile([['Новый', time]]))) break;
      await new Promise((resolve) => setTimeout(resolve, 50));
    } while (Date.now() < deadline);
    assert.ok(
      stored.length === 0 || stored.equals(championsFile([['Новый', time]])),
      `the clear held: ${JSON.stringify(new TextDecoder('windows-1251').decode(stored))}`,
    );
    saving.console.check();
    clearing.console.check();
  });

  test('a tab that crashes while its save waits leaves the file whole, and the other tabs go on saving', async (t) => {
    const { context } = await launch(t, { hosts: ['fifteen.test'] });
    const crashing = await open(context, site.url);
    const holder = await open(context, site.url);
    const other = await open(context, site.url);
    await winUpToName(crashing.page, 'Упавший');
    // Another tab holds the file in a transaction of its own until told, so the crashing tab's
    // save is under way (asked for, waiting) when its tab goes.
    await holder.page.evaluate(() => new Promise((held) => {
      window.release = false;
      const request = indexedDB.open('fifteen', 1);
      request.onsuccess = () => {
        const tx = request.result.transaction('files', 'readwrite');
        const store = tx.objectStore('files');
        const spin = () => {
          held();
          if (!window.release) store.get('toppop.res').onsuccess = spin;
        };
        store.get('toppop.res').onsuccess = spin;
      };
    }));
    await crashing.page.click('#Form6_Button1');
    const cdp = await context.newCDPSession(crashing.page);
    const crashed = crashing.page.waitForEvent('crash');
    cdp.send('Page.crash').catch(() => {}); // no answer comes: the tab is gone
    await crashed;
    await holder.page.evaluate(() => {
      window.release = true;
    });

    const time = await winUpToName(other.page, 'Живой');
    await other.page.click('#Form6_Button1');
    await waitShown(other.page, '#Form6', false);
    await waitStored(other.page, [['Живой', time]], 'the other tab saves on a whole file');
    await menu(other.page, 'N1', 'N10');
    await waitText(other.page, '#Form2_Cell_1_1', 'Живой');
    holder.console.check();
    other.console.check();
  });
});
