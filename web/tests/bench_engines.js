// The web edition's first paint and click to frame in each of the three engines (Chromium,
// Firefox, WebKitGTK), through the same driver as the engine tests, side by side in one run:
// - the first paint of the board (all fifteen tiles with their numbers, the faces loaded)
//   against a floor page (one line of text in the tiles' face, from the same fonts.css), each
//   round a fresh browser on a fresh profile, so no cache and no offline worker: the time of the
//   frame after the one that shows it; the probe that notes it is written into the served page's
//   head, since WebDriver classic cannot run a script before the page's own;
// - a click on the tile beside the blank to the end of the first frame that shows it moved.
// The bytes loaded are the site's files whatever the engine, so bench.js gives them once.
//   node web/tests/bench_engines.js [ROUNDS] [CLICKS] [ENGINES]
import fsp from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { rewriteWorker, serve, siteRoot } from './harness.js';
import { median, ms, quantile } from './stats.js';
import { engineNames, startEngine } from './engines.js';

const rounds = Number(process.argv[2] ?? 9);
const clicks = Number(process.argv[3] ?? 100);
const engines = (process.argv[4] ?? engineNames.join(',')).split(',');

// The time of the frame after the one in which the target stands on the screen.
const firstPaintProbe = (target) => {
  const onScreen = () => {
    if (target === 'board') {
      for (let i = 1; i <= 15; i++) {
        const tile = document.getElementById(`Button${i}`);
        if (!tile || !tile.checkVisibility() || tile.textContent.trim() === '') return false;
      }
    } else if (!document.getElementById('Line')) {
      return false;
    }
    return document.fonts.status === 'loaded' && document.fonts.check('bold 13px "Fifteen Sans"');
  };
  const frame = () => {
    if (onScreen()) {
      requestAnimationFrame(() => {
        window.__painted = performance.now();
      });
    } else {
      requestAnimationFrame(frame);
    }
  };
  requestAnimationFrame(frame);
};

// A copy of a site whose page runs the probe first thing in its head.
async function probed(root, target, dirs) {
  const dir = await fsp.mkdtemp(path.join(os.tmpdir(), 'fifteen-bench-'));
  dirs.push(dir);
  await fsp.cp(root, dir, { recursive: true });
  const index = path.join(dir, 'index.html');
  const html = await fsp.readFile(index, 'utf8');
  const script = `<script>(${firstPaintProbe})(${JSON.stringify(target)});</script>`;
  await fsp.writeFile(index, html.replace(/<meta charset="utf-8">/i, (m) => `${m}${script}`));
  if (root === siteRoot) rewriteWorker(dir);
  return dir;
}

async function floorSite(dirs) {
  const dir = await fsp.mkdtemp(path.join(os.tmpdir(), 'fifteen-floor-'));
  dirs.push(dir);
  await fsp.cp(path.join(siteRoot, 'fonts'), path.join(dir, 'fonts'), { recursive: true });
  await fsp.copyFile(path.join(siteRoot, 'fonts.css'), path.join(dir, 'fonts.css'));
  await fsp.writeFile(
    path.join(dir, 'index.html'),
    '<!DOCTYPE html><html lang="ru"><head><meta charset="utf-8"><title>Пятнадцать</title>' +
      '<link rel="stylesheet" href="fonts.css"></head>' +
      '<body><p id="Line" style="font: bold 13px \'Fifteen Sans\'">Игра  &lt;&lt; Пятнадцать &gt;&gt;</p></body></html>',
  );
  return dir;
}

async function withBrowser(engine, work) {
  const hooks = [];
  try {
    const page = await startEngine(engine, { after: (f) => hooks.push(f) });
    return await work(page);
  } finally {
    for (const f of hooks) await f();
  }
}

const firstPaint = (engine, url) =>
  withBrowser(engine, async (page) => {
    await page.goto(url);
    return page.waitFor(() => window.__painted);
  });

async function clickToFrame(engine, url) {
  return withBrowser(engine, async (page) => {
    await page.goto(url);
    await page.waitFor(() => document.activeElement?.id === 'Button1');
    await page.click('#N1');
    await page.click('#N2');
    await page.waitFor(() => document.getElementById('Label2').textContent === '0');
    await page.run(() => {
      window.__frames = [];
      document.addEventListener(
        'click',
        (event) => {
          const before = [...document.querySelectorAll('.tile')].map((t) => t.textContent + t.hidden).join();
          const start = event.timeStamp;
          requestAnimationFrame((frameStart) => {
            const after = [...document.querySelectorAll('.tile')].map((t) => t.textContent + t.hidden).join();
            const drawn = new MessageChannel();
            drawn.port1.onmessage = () => {
              window.__frames.push({ took: performance.now() - start, late: frameStart - start > 1.5 * (1000 / 60), changed: before !== after });
            };
            drawn.port2.postMessage(0);
          });
        },
        true,
      );
    });
    for (let i = 0; i < clicks; i++) {
      const at = await page.run(() => {
        const buttons = [...Array(16).keys()].map((n) => document.getElementById(`Button${n + 1}`));
        const blank = buttons.findIndex((b) => b.hidden);
        const cell = blank % 4 > 0 ? blank - 1 : blank + 1;
        const r = buttons[cell].getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      });
      await new Promise((resolve) => setTimeout(resolve, Math.random() * 17));
      await page.clickAt(at.x, at.y);
      await page.waitFor((n) => window.__frames.length >= n, i + 1);
    }
    return page.run(() => window.__frames);
  });
}

const dirs = [];
const board = await serve(await probed(siteRoot, 'board', dirs));
const floor = await serve(await probed(await floorSite(dirs), 'line', dirs));
const plain = await serve();
try {
  for (const engine of engines) {
    console.log(`=== ${engine} ===`);
    await firstPaint(engine, floor.url);
    await firstPaint(engine, board.url);
    const paints = { floor: [], board: [] };
    for (let r = 0; r < rounds; r++) {
      paints.floor.push(await firstPaint(engine, floor.url));
      paints.board.push(await firstPaint(engine, board.url));
    }
    const ratios = paints.board.map((b, i) => b / paints.floor[i]);
    console.log(
      `first paint, ${rounds} rounds, a fresh browser each: floor median ${ms(median(paints.floor))}` +
        ` (p10 ${ms(quantile(paints.floor, 0.1))}, p90 ${ms(quantile(paints.floor, 0.9))});` +
        ` board median ${ms(median(paints.board))} (p10 ${ms(quantile(paints.board, 0.1))}, p90 ${ms(quantile(paints.board, 0.9))});` +
        ` ratio of the medians ${(median(paints.board) / median(paints.floor)).toFixed(2)}` +
        ` (per round p10 ${quantile(ratios, 0.1).toFixed(2)}, p90 ${quantile(ratios, 0.9).toFixed(2)})`,
    );
    const frames = await clickToFrame(engine, plain.url);
    const took = frames.map((f) => f.took);
    console.log(
      `click to the drawn board, ${frames.length} clicks: median ${ms(median(took))}, p90 ${ms(quantile(took, 0.9))},` +
        ` p99 ${ms(quantile(took, 0.99))}, max ${ms(Math.max(...took))};` +
        ` a frame skipped: ${frames.filter((f) => f.late).length}; board unchanged: ${frames.filter((f) => !f.changed).length}`,
    );
  }
} finally {
  await board.stop();
  await floor.stop();
  await plain.stop();
  for (const dir of dirs) await fsp.rm(dir, { recursive: true, force: true });
}
