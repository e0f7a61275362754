// The web edition's benchmark, in headless chromium, side by side in one run:
// - the first paint of the board against a floor page (one line of text in the game's own font,
//   served the same way), each round a fresh browser context with empty caches;
// - everything the page loads (the service worker's fetches included), compressed as a static
//   server would send it: the text files with gzip -9 and with brotli, fonts and pictures as they
//   are, since they are compressed already;
// - a click on a tile to the next frame that shows the board changed.
// A goal missed is said beside its figure; the figures are the result, for BENCHMARKS.md.
//   node web/tests/bench.js [ROUNDS] [CLICKS]
import { chromium } from 'playwright-core';
import fsp from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromiumPath, launchArgs, newGame, serve, siteRoot, tileCenters, asRoot } from './harness.js';

const rounds = Number(process.argv[2] ?? 15);
const clicks = Number(process.argv[3] ?? 300);

const GOAL_PAINT = 1.5;
const GOAL_BYTES = 250 * 1024;
const GOAL_FRAME = 16;

function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (sorted.length - 1) * q;
  const lo = Math.floor(at);
  const hi = Math.ceil(at);
  return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - lo);
}
const median = (values) => quantile(values, 0.5);
const ms = (value) => `${value.toFixed(1)} ms`;
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

// The floor: the lightest page that still waits for the same font file before its text shows.
async function floorSite() {
  const dir = await fsp.mkdtemp(path.join(os.tmpdir(), 'fifteen-floor-'));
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

// Runs in the page before anything else: notes the time of the first frame after the one in
// which the target is on screen with its fonts ready (the frame that shows it has then been
// drawn). The board counts once all fifteen tiles show their numbers in the game's face.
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

async function firstPaint(browser, url, target) {
  const context = await browser.newContext({ serviceWorkers: 'block' });
  const page = await context.newPage();
  await page.addInitScript(firstPaintProbe, target);
  await page.goto(url);
  const time = await page.waitForFunction(() => window.__painted, null, { timeout: 30_000 });
  const value = await time.jsonValue();
  await context.close();
  return value;
}

// Every address the page asks for, its own and its worker's, until the worker has cached the
// site; the bytes are the site's files, as a static server would send them.
async function loaded(browser, url) {
  const context = await browser.newContext();
  const asked = new Set();
  context.on('request', (request) => {
    if (request.url().startsWith(url)) asked.add(new URL(request.url()).pathname);
  });
  const page = await context.newPage();
  await page.goto(url);
  await newGame(page);
  await page.waitForFunction(() => navigator.serviceWorker?.controller?.state === 'activated');
  await context.close();
  const rows = [];
  for (const name of asked) {
    const body = await fsp.readFile(path.join(siteRoot, name.endsWith('/') ? `${name}index.html` : name));
    const packed = /\.(woff2|png)$/.test(name);
    const gzip = packed ? body.length : zlib.gzipSync(body, { level: 9 }).length;
    const brotli = packed
      ? body.length
      : zlib.brotliCompressSync(body, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    rows.push({ name, raw: body.length, gzip, brotli });
  }
  return rows;
}

async function clickToFrame(browser, url) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  await page.goto(url);
  await newGame(page);
  // Each click notes its event's time; in the next animation frame after the handlers ran, a
  // message posted runs once that frame's style, layout and paint are done: the board is drawn.
  await page.evaluate(() => {
    window.__frames = [];
    window.__work = [];
    // After the page's own handlers: what the click itself cost.
    window.addEventListener('click', (event) => window.__work.push(performance.now() - event.timeStamp));
    document.addEventListener(
      'click',
      (event) => {
        const before = [...document.querySelectorAll('.tile')].map((t) => t.textContent + t.hidden).join();
        const start = event.timeStamp;
        requestAnimationFrame((frameStart) => {
          const inFrame = performance.now();
          const after = [...document.querySelectorAll('.tile')].map((t) => t.textContent + t.hidden).join();
          const drawn = new MessageChannel();
          drawn.port1.onmessage = () => {
            const now = performance.now();
            window.__frames.push({ took: now - start, late: frameStart - start > 1.5 * (1000 / 60), draw: now - inFrame, changed: before !== after });
          };
          drawn.port2.postMessage(0);
        });
      },
      true,
    );
  });
  const centers = await tileCenters(page);
  for (let i = 0; i < clicks; i++) {
    // The tile next to the blank, to the left or right: it moves on every click.
    const board = await page.evaluate(() =>
      [...Array(16).keys()].map((n) => (document.getElementById(`Button${n + 1}`).hidden ? 0 : 1)),
    );
    const blank = board.indexOf(0);
    const cell = blank % 4 > 0 ? blank - 1 : blank + 1;
    // A pause of a random part of a frame: waiting for the last click's frame would otherwise
    // send every click just after a frame, the worst moment, and measure the frame's phase.
    await page.waitForFunction((n) => window.__frames.length >= n, i);
    await new Promise((resolve) => setTimeout(resolve, Math.random() * 17));
    await page.mouse.click(centers[cell].x, centers[cell].y);
    await page.waitForFunction((n) => window.__frames.length >= n, i + 1, { polling: 2 });
  }
  const { frames, work } = await page.evaluate(() => ({ frames: window.__frames, work: window.__work }));
  await context.close();
  return { frames, work };
}

async function main() {
  const site = await serve();
  const floorDir = await floorSite();
  const floor = await serve(floorDir);
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    chromiumSandbox: !asRoot,
    args: launchArgs,
  });
  try {
    console.log(`=== the web edition in headless chromium ${browser.version()} ===`);
    // Warm the disk cache and the browser once, then alternate so that the machine's load falls
    // on both alike.
    await firstPaint(browser, floor.url, 'line');
    await firstPaint(browser, site.url, 'board');
    const paints = { floor: [], board: [] };
    for (let r = 0; r < rounds; r++) {
      paints.floor.push(await firstPaint(browser, floor.url, 'line'));
      paints.board.push(await firstPaint(browser, site.url, 'board'));
    }
    const ratios = paints.board.map((b, i) => b / paints.floor[i]);
    const ratio = median(paints.board) / median(paints.floor);
    console.log(
      `first paint, ${rounds} rounds, fresh context each: floor median ${ms(median(paints.floor))}` +
        ` (p10 ${ms(quantile(paints.floor, 0.1))}, p90 ${ms(quantile(paints.floor, 0.9))});` +
        ` board median ${ms(median(paints.board))}` +
        ` (p10 ${ms(quantile(paints.board, 0.1))}, p90 ${ms(quantile(paints.board, 0.9))})`,
    );
    console.log(
      `first paint ratio board/floor: ${ratio.toFixed(2)} (per round p10 ${quantile(ratios, 0.1).toFixed(2)},` +
        ` p90 ${quantile(ratios, 0.9).toFixed(2)}); goal <= ${GOAL_PAINT}: ${ratio <= GOAL_PAINT ? 'met' : 'MISSED'}`,
    );

    const rows = await loaded(browser, site.url);
    rows.sort((a, b) => b.gzip - a.gzip);
    for (const row of rows) {
      console.log(`  ${row.name.padEnd(38)} ${kb(row.raw).padStart(9)} raw ${kb(row.gzip).padStart(9)} gzip ${kb(row.brotli).padStart(9)} brotli`);
    }
    const sum = (key) => rows.reduce((total, row) => total + row[key], 0);
    const fonts = rows.filter((row) => row.name.endsWith('.woff2')).reduce((t, row) => t + row.raw, 0);
    console.log(
      `everything loaded, ${rows.length} files: ${kb(sum('raw'))} raw, ${kb(sum('gzip'))} with gzip,` +
        ` ${kb(sum('brotli'))} with brotli (fonts ${kb(fonts)}); goal <= ${kb(GOAL_BYTES)} with gzip:` +
        ` ${sum('gzip') <= GOAL_BYTES ? 'met' : 'MISSED'}`,
    );

    const { frames, work } = await clickToFrame(browser, site.url);
    const unchanged = frames.filter((f) => !f.changed).length;
    const late = frames.filter((f) => f.late).length;
    const took = frames.map((f) => f.took);
    // The page's own part of a click: its handlers, then drawing the frame that shows the move.
    const own = frames.map((f, i) => work[i] + f.draw);
    const p99 = quantile(own, 0.99);
    console.log(
      `click to the drawn board, ${frames.length} clicks at random moments of a frame: median ${ms(median(took))},` +
        ` p90 ${ms(quantile(took, 0.9))}, p99 ${ms(quantile(took, 0.99))}, max ${ms(Math.max(...took))}` +
        ` (a click that lands just after a frame starts waits for the next one: up to 16.7 ms of any page)`,
    );
    console.log(
      `  the page's own part (handlers, then the frame's style, layout and paint): median ${ms(median(own))},` +
        ` p99 ${ms(p99)}; handlers alone median ${ms(median(work))}, p99 ${ms(quantile(work, 0.99))};` +
        ` a frame skipped: ${late} of ${frames.length};` +
        ` board unchanged: ${unchanged}`,
    );
    const rawP99 = quantile(took, 0.99);
    console.log(
      `  goal p99 <= ${GOAL_FRAME} ms: click to drawn board ${ms(rawP99)}, ${rawP99 <= GOAL_FRAME ? 'met' : 'MISSED'};` +
        ` the page's own part ${ms(p99)} with no frame skipped, ${late === 0 && unchanged === 0 && p99 <= GOAL_FRAME ? 'met' : 'MISSED'}`,
    );
  } finally {
    await browser.close();
    await site.stop();
    await floor.stop();
    await fsp.rm(floorDir, { recursive: true, force: true });
  }
}

await main();
