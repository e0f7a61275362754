// Champions files brought in by the player, through "Открыть toppop.res" or dropped on the page:
// read by the desktop's rules and bounds, and a file that cannot be read is refused in the
// desktop's words with the stored one left as it was. Nothing may hang or throw.
import assert from 'node:assert/strict';
import fsp from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { championRows, championsFile, launch, menu, open, serve, storeFile, storedFile, text, waitShown, waitStored, waitText } from './harness.js';

const kept = [
  ['Аня', '00:41'],
  ['Борис', '01:02'],
];
const eleven = Array.from({ length: 11 }, (_, i) => [`Игрок ${i + 1}`, `0${Math.floor(i / 6)}:${String((i * 7) % 60).padStart(2, '0')}`]);
const MiB = 1 << 20;
const unchanged = ' Сохранённый файл рекордов не изменён.';

// Each case makes its file (or folder) in `dir` and says what becomes of the table.
const cases = [
  {
    name: 'binary bytes after a Ctrl-Z: the file ends there, as on the desktop',
    via: 'input',
    make: async (dir) => {
      const file = path.join(dir, 'binary.res');
      await fsp.writeFile(file, Buffer.concat([championsFile([['Вера', '00:30']]), Buffer.from([0x1a]), Buffer.from(Array.from({ length: 64 * 1024 }, (_, i) => (i * 13) % 256))]));
      return file;
    },
    stored: [['Вера', '00:30']],
  },
  {
    name: 'huge: eleven champions and then a gigabyte; reading stops at the tenth',
    via: 'drop',
    make: async (dir) => {
      const file = path.join(dir, 'huge.res');
      await fsp.writeFile(file, championsFile(eleven));
      await fsp.truncate(file, 1024 * MiB); // sparse: costs no disk
      return file;
    },
    stored: eleven.slice(0, 10),
    // The tenth champion is in the first piece read: what lies beyond is never read.
    readAtMost: 512 * 1024,
  },
  {
    name: 'a name of three megabytes keeps its first megabyte, as the desktop keeps it',
    via: 'input',
    make: async (dir) => {
      const file = path.join(dir, 'long.res');
      await fsp.writeFile(file, Buffer.concat([Buffer.alloc(3 * MiB, 'x'), Buffer.from('\r\n00:30\r\n')]));
      return file;
    },
    stored: [['x'.repeat(MiB), '00:30']],
  },
  {
    name: 'one endless line holds no champions: refused',
    via: 'input',
    make: async (dir) => {
      const file = path.join(dir, 'endless.res');
      await fsp.writeFile(file, Buffer.alloc(3 * MiB, 'x'));
      return file;
    },
    says: 'Не удалось прочитать файл рекордов «endless.res»: в нём нет таблицы чемпионов игры.' + unchanged,
  },
  ...[
    ['0 bytes', 'empty.res', Buffer.alloc(0)],
    ['only the end-of-file byte 0x1A', 'eof.res', Buffer.from([0x1a])],
  ].map(([what, name, bytes]) => ({
    name: `${what}: no champions, refused, the stored table kept`,
    via: 'input',
    make: async (dir) => {
      const file = path.join(dir, name);
      await fsp.writeFile(file, bytes);
      return file;
    },
    says: `Не удалось прочитать файл рекордов «${name}»: в нём нет таблицы чемпионов игры.` + unchanged,
  })),
  {
    name: 'binary bytes with no table in them: refused',
    via: 'drop',
    make: async (dir) => {
      const file = path.join(dir, 'picture.png');
      await fsp.writeFile(file, Buffer.from(Array.from({ length: 256 * 64 }, (_, i) => (i * 7) % 256)));
      return file;
    },
    says: 'Не удалось прочитать файл рекордов «picture.png»: в нём нет таблицы чемпионов игры.' + unchanged,
  },
  {
    name: 'a folder dropped',
    via: 'drop',
    make: async (dir) => {
      const folder = path.join(dir, 'папка');
      await fsp.mkdir(folder);
      return folder;
    },
    says: 'Не удалось прочитать файл рекордов «папка»: это каталог, а не файл.' + unchanged,
  },
  {
    name: 'a folder handed to the file field',
    via: 'input',
    make: async (dir) => {
      const folder = path.join(dir, 'folder');
      await fsp.mkdir(folder);
      return folder;
    },
    // The browser reports only that it cannot read it.
    says: /^Не удалось прочитать файл рекордов «folder»: [^.]+\. Сохранённый файл рекордов не изменён\.$/,
  },
  {
    name: 'text dropped, not a file',
    via: 'drop-text',
    make: async () => 'просто текст',
    says: 'Не удалось открыть файл рекордов «просто текст»: это не обычный файл.' + unchanged,
  },
];

// Brings `what` in as the player would, through the browser's own file handling.
async function bringIn(context, page, via, what) {
  const cdp = await context.newCDPSession(page);
  if (via === 'input') {
    const { root } = await cdp.send('DOM.getDocument');
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#OpenFile' });
    await cdp.send('DOM.setFileInputFiles', { nodeId, files: [what] });
  } else {
    const data =
      via === 'drop'
        ? { items: [], files: [what], dragOperationsMask: 1 }
        : { items: [{ mimeType: 'text/plain', data: what }], dragOperationsMask: 1 };
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
      await cdp.send('Input.dispatchDragEvent', { type, x: 30, y: 300, data });
    }
  }
  await cdp.detach();
}

describe('files brought in', () => {
  let site;
  let dir;
  before(async () => {
    site = await serve();
    dir = await fsp.mkdtemp(path.join(os.tmpdir(), 'fifteen-files-'));
  });
  after(async () => {
    await site.stop();
    await fsp.rm(dir, { recursive: true, force: true });
  });

  test('a file brought in while the champions window is open shows there once it is stored', async (t) => {
    const { context } = await launch(t);
    const { page, console } = await open(context, site.url);
    await menu(page, 'N1', 'N10');
    await waitShown(page, '#Form2');
    const file = path.join(dir, 'shown.res');
    await fsp.writeFile(file, championsFile([['Принесённый', '00:05']]));
    await bringIn(context, page, 'input', file);
    await waitStored(page, [['Принесённый', '00:05']]);
    await waitText(page, '#Form2_Cell_1_1', 'Принесённый', 'the open champions window');
    console.check();
  });

  test('«Открыть toppop.res» opens the browser\'s file chooser: a click anywhere on the button, Space or Enter on it', async (t) => {
    const { context } = await launch(t);
    const { page, console } = await open(context, site.url);
    // The browser's chooser is caught where it would open (the player would pick a file there).
    const cdp = await context.newCDPSession(page);
    await cdp.send('Page.enable');
    await cdp.send('Page.setInterceptFileChooserDialog', { enabled: true });
    const box = await page.locator('#FileBar label.file').boundingBox();
    const ways = {
      'a click in the middle': () => page.mouse.click(box.x + box.width / 2, box.y + box.height / 2),
      'a click by the edge': () => page.mouse.click(box.x + 3, box.y + box.height - 3),
      Space: () => page.focus('#OpenFile').then(() => page.keyboard.press(' ')),
      Enter: () => page.focus('#OpenFile').then(() => page.keyboard.press('Enter')),
    };
    for (const [way, act] of Object.entries(ways)) {
      const chooser = new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`${way}: no file chooser`)), 5000);
        cdp.once('Page.fileChooserOpened', (event) => {
          clearTimeout(timer);
          resolve(event);
        });
      });
      await act();
      const { backendNodeId } = await chooser;
      const { node } = await cdp.send('DOM.describeNode', { backendNodeId });
      assert.equal(node.attributes[node.attributes.indexOf('id') + 1], 'OpenFile', way);
    }
    await cdp.detach();
    console.check();
  });

  for (const c of cases) {
    test(c.name, async (t) => {
      const { context } = await launch(t);
      // How far into a file the page has read: the end of the furthest piece it asked for.
      await context.addInitScript(() => {
        const slice = Blob.prototype.slice;
        window.fifteenReadTo = 0;
        Blob.prototype.slice = function sliced(start = 0, end = this.size, ...rest) {
          window.fifteenReadTo = Math.max(window.fifteenReadTo, Math.min(end, this.size));
          return slice.call(this, start, end, ...rest);
        };
      });
      const { page, console } = await open(context, site.url);
      await storeFile(page, championsFile(kept));
      await page.reload();
      await bringIn(context, page, c.via, await c.make(dir));
      if (c.stored) {
        await waitStored(page, c.stored);
        if (c.readAtMost) {
          const readTo = await page.evaluate(() => window.fifteenReadTo);
          assert.ok(readTo > 0 && readTo <= c.readAtMost, `read up to byte ${readTo}, not beyond ${c.readAtMost}`);
        }
        assert.equal(await page.isVisible('#MessageBox'), false, 'a readable file is taken without a word');
      } else {
        await waitShown(page, '#MessageBox');
        const said = await text(page, '#MessageBox_Text');
        if (typeof c.says === 'string') assert.equal(said, c.says);
        else assert.match(said, c.says);
        await page.click('#MessageBox_Button');
        assert.deepEqual(await storedFile(page), championsFile(kept), 'the stored file is left as it was');
      }
      await menu(page, 'N1', 'N10');
      await waitShown(page, '#Form2');
      const shows = (c.stored ?? kept).slice(0, 10);
      await page.waitForFunction((n) => document.getElementById('Form2_Cell_1_1')?.textContent.length === n, shows[0][0].length);
      const rows = await championRows(page);
      shows.forEach(([name, time], i) => {
        assert.equal(rows[i + 1][1].length, name.length, `row ${i + 1}'s name`);
        assert.equal(rows[i + 1][1] === name && rows[i + 1][2] === time, true, `row ${i + 1}`);
      });
      if (shows.length < 10) assert.deepEqual(rows[shows.length + 1], [String(shows.length + 1), '', '']);
      console.check();
    });
  }
});

