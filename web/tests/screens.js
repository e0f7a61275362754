// The screens the web edition is tried on, and one chromium for all of them: each screen is a
// fresh browser context (its own storage), in Chromium's device emulation, with touch where the
// device has it.
import { after, before } from 'node:test';
import { launchChromium, readBoard, serve, waitShown, WAIT } from './harness.js';
import { solve } from './solver.js';

// CSS pixels. The zoomed laptops: 1366×768 at 200 % is 683 px wide, and after the browser's
// own bars 325 px high (as measured); at 300 % it is 455×205.
export const screens = [
  { name: 'phone 360×640', width: 360, height: 640, scale: 3, touch: true },
  { name: 'phone 390×844', width: 390, height: 844, scale: 3, touch: true },
  { name: 'small phone 320×480', width: 320, height: 480, scale: 2, touch: true },
  { name: 'phone sideways 640×360', width: 640, height: 360, scale: 3, touch: true },
  { name: 'tablet 768×1024', width: 768, height: 1024, scale: 2, touch: true },
  { name: 'tablet sideways 1024×768', width: 1024, height: 768, scale: 2, touch: true },
  { name: 'laptop 1366×768 at 200 %', width: 683, height: 325, scale: 2, touch: false },
  { name: 'laptop 1366×768 at 300 %', width: 455, height: 205, scale: 3, touch: false },
  { name: '4K screen', width: 3840, height: 2160, scale: 1, touch: false },
];

// The desktop's own screen, as the page is drawn where nothing is scaled or touched.
export const desktop = { name: 'desktop 800×600', width: 800, height: 600, scale: 1, touch: false };

export async function startBrowser() {
  const browser = await launchChromium();
  return browser;
}

// One chromium and one served site for the tests of a `describe`: started before its first test,
// stopped after its last, and found as `browser` and `site` of what this returns once it runs.
export function browserAndSite() {
  const shared = {};
  before(async () => {
    shared.browser = await startBrowser();
    shared.site = await serve();
  });
  after(async () => {
    await shared.browser?.close();
    await shared.site?.stop();
  });
  return shared;
}

// A context of `browser` that is the screen, closed when the test `t` ends.
export async function onScreen(t, browser, screen, options = {}) {
  const context = await browser.newContext({
    viewport: { width: screen.width, height: screen.height },
    deviceScaleFactor: screen.scale,
    isMobile: screen.touch,
    hasTouch: screen.touch,
    serviceWorkers: 'block',
    ...options,
  });
  context.setDefaultTimeout(WAIT);
  t.after(() => context.close());
  return context;
}

// A tap of the element's centre (or a click, on a screen without touch).
export async function press(page, selector, touch) {
  const box = await page.locator(selector).boundingBox();
  if (!box) throw new Error(`${selector} is not on the screen`);
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  if (touch) await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
}

// The shown board played to its end by clicks on its tiles (quicker than moving a pointer: the
// pointer's own paths are tried elsewhere).
export async function solveQuickly(page) {
  const clicks = solve(await readBoard(page));
  await page.evaluate((cells) => {
    for (const cell of cells) document.getElementById(`Button${cell + 1}`).click();
  }, clicks);
  return clicks.length;
}

// Where each open window, the file bar and every control of the open windows stand on the
// screen, and whether that control is what a tap at its centre reaches.
export async function layoutOf(page) {
  return page.evaluate(() => {
    const rect = (el) => {
      const b = el.getBoundingClientRect();
      return { left: b.left, top: b.top, right: b.right, bottom: b.bottom, width: b.width, height: b.height };
    };
    const open = [...document.querySelectorAll('.window')].filter((w) => !w.hidden);
    const controls = [];
    for (const w of open) {
      for (const el of w.querySelectorAll('button, input, .tile, table')) {
        if (!el.checkVisibility() || el.closest('[hidden]')) continue;
        if (el.matches('.title .close') || el.closest('.items, .combo-list')) continue;
        const r = rect(el);
        const x = (r.left + r.right) / 2;
        const y = (r.top + r.bottom) / 2;
        const hit = document.elementFromPoint(x, y);
        controls.push({
          id: el.id || el.closest('[id]').id,
          window: w.id,
          ...r,
          reached: Boolean(hit && (hit === el || el.contains(hit) || hit.contains(el) ||
            (el.type === 'radio' && hit.closest('label') === el.closest('label')))),
        });
      }
    }
    const scroller = document.scrollingElement;
    return {
      screen: { width: document.documentElement.clientWidth, height: window.innerHeight },
      scrollWidth: scroller.scrollWidth,
      scrollHeight: scroller.scrollHeight,
      zoom: window.visualViewport ? window.visualViewport.scale : 1,
      windows: Object.fromEntries(open.map((w) => [w.id, rect(w)])),
      fileBar: rect(document.getElementById('FileBar')),
      controls,
    };
  });
}

export const inside = (r, screen) =>
  r.left >= -0.5 && r.top >= -0.5 && r.right <= screen.width + 0.5 && r.bottom <= screen.height + 0.5;
export const overlap = (a, b) =>
  Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 &&
  Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;

export { waitShown };
