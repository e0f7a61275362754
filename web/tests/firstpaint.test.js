// The main window is in its place from the first frame that shows it: no layout shift while the
// page loads (below 0.01, as the browser scores it), on a fast start and on a slow phone on a
// slow connection, and every frame that shows the window shows it at the same place, active.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { watch } from './harness.js';
import { browserAndSite, onScreen } from './screens.js';

// Runs before the page's own scripts: adds up the layout shifts, and notes for every frame
// where the main window is drawn and how its title bar looks.
const probe = () => {
  window.shifts = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      if (!entry.hadRecentInput) {
        window.shifts.push({
          value: entry.value,
          sources: (entry.sources ?? []).map((s) => s.node?.id || s.node?.nodeName || '?'),
        });
      }
    }
  }).observe({ type: 'layout-shift', buffered: true });
  window.frames_ = [];
  const frame = () => {
    const w = document.getElementById('Form1');
    if (w && w.checkVisibility({ visibilityProperty: true })) {
      const box = w.getBoundingClientRect();
      const title = getComputedStyle(document.getElementById('Form1_Title'));
      window.frames_.push({
        box: [box.left, box.top, box.width, box.height].map(Math.round).join(','),
        title: title.backgroundColor,
      });
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
};

const conditions = [
  { name: 'a phone on a fast connection', slow: false },
  // A slow phone (the processor at a quarter of this machine's) on a slow 3G connection (400 ms
  // to answer, 400 kbit/s): there the page before this change scored 0.18.
  { name: 'a slow phone on a slow connection', slow: true },
];

describe('the first paint', () => {
  const shared = browserAndSite();

  for (const c of conditions) {
    test(`the main window does not move while the page loads: ${c.name}`, async (t) => {
      const context = await onScreen(t, shared.browser, { width: 412, height: 823, scale: 2.6, touch: true });
      const page = await context.newPage();
      const console = watch(page);
      await page.addInitScript(probe);
      if (c.slow) {
        const cdp = await context.newCDPSession(page);
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions', {
          offline: false,
          latency: 400,
          downloadThroughput: (400 * 1024) / 8,
          uploadThroughput: (750 * 1024) / 8,
        });
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
      }
      await page.goto(shared.site.url);
      // Loaded: the compiled game has arrived, the faces are in, and some frames have been
      // drawn since.
      await page.waitForFunction(() => document.fonts.status === 'loaded' &&
        performance.getEntriesByType('resource').some((e) => e.name.endsWith('/fifteen.wasm')));
      await page.evaluate(() => new Promise((resolve) => {
        let left = 30;
        const next = () => (--left === 0 ? resolve() : requestAnimationFrame(next));
        requestAnimationFrame(next);
      }));
      const { shifts, frames } = await page.evaluate(() => ({ shifts: window.shifts, frames: window.frames_ }));
      const total = shifts.reduce((sum, s) => sum + s.value, 0);
      assert.ok(total < 0.01, `layout shift ${total.toFixed(4)}: ${JSON.stringify(shifts)}`);
      assert.ok(frames.length > 0, 'no frame showed the main window');
      const places = [...new Set(frames.map((f) => f.box))];
      assert.equal(places.length, 1, `the main window was drawn at ${places.join(' then ')}`);
      const looks = [...new Set(frames.map((f) => f.title))];
      assert.equal(looks.length, 1, `the main window's title bar was drawn ${looks.join(' then ')}`);
      console.check();
    });
  }
});
