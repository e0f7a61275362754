// The cost of a save of the champions file in headless chromium: `count` saves one after another
// in one tab of a fresh profile on disk (a context of its own would keep its storage in memory),
// each one change of the stored file through the page's own store, from its call to its commit:
// the file read, a table of ten champions written back. FIFTEEN_WEB_DIR measures another build.
//   node web/tests/bench_saves.js [SAVES]
import { chromium } from 'playwright-core';
import fsp from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { chromiumOptions, serve } from './harness.js';
import { ms, quantile } from './stats.js';

const count = Number(process.argv[2] ?? 300);

const site = await serve();
const profile = await fsp.mkdtemp(path.join(os.tmpdir(), 'fifteen-bench-profile-'));
const context = await chromium.launchPersistentContext(profile, chromiumOptions());
try {
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(site.url);
  await page.waitForFunction(() => document.getElementById('Button1')?.textContent.trim() !== '');
  const took = await page.evaluate(async (n) => {
    const line = (i) => `Игрок ${i}\r\n0${i}:00\r\n`;
    const text = Array.from({ length: 10 }, (_, i) => line(i)).join('');
    const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);
    const times = [];
    for (let i = 0; i < n; i++) {
      const start = performance.now();
      await ChampionsFile.transaction(() => {
        ChampionsFile.read();
        ChampionsFile.write(bytes);
      });
      times.push(performance.now() - start);
    }
    return times;
  }, count);
  console.log(
    `a save, ${took.length} one after another in one tab, chromium ${context.browser()?.version() ?? ''}:` +
      ` median ${ms(quantile(took, 0.5))}, p99 ${ms(quantile(took, 0.99))}, max ${ms(Math.max(...took))}`,
  );
} finally {
  await context.close();
  await site.stop();
  await fsp.rm(profile, { recursive: true, force: true });
}
