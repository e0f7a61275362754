// Every window on every screen: phones upright and sideways, tablets, laptops zoomed to 200 and
// 300 % and a 4K screen, each in Chromium's device emulation (touch where the device has it).
// In every state of the game the open windows stand wholly on the screen, clear of the file
// bar, the page is no wider or taller than the screen (a phone would zoom a wider one out), and
// every control of the window in front is what a tap at its centre reaches.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { championsFile, menu, readBoard, storeFile, tileCenters, timedGame, waitShown, waitText, watch } from './harness.js';
import { browserAndSite, inside, layoutOf, onScreen, overlap, press, screens, solveQuickly } from './screens.js';

// The window in front is the active one; the others are reached by a tap that raises them.
async function checkLayout(page, screen, state) {
  const at = await layoutOf(page);
  const where = `${screen.name}, ${state}`;
  assert.ok(at.scrollWidth <= at.screen.width, `${where}: the page is ${at.scrollWidth} px wide on a ${at.screen.width} px screen`);
  assert.ok(at.scrollHeight <= at.screen.height, `${where}: the page is ${at.scrollHeight} px high on a ${at.screen.height} px screen`);
  assert.equal(at.zoom, 1, `${where}: the browser zoomed the page`);
  assert.ok(inside(at.fileBar, at.screen), `${where}: the file bar is off the screen: ${JSON.stringify(at.fileBar)}`);
  for (const [id, r] of Object.entries(at.windows)) {
    assert.ok(inside(r, at.screen), `${where}: ${id} is not wholly on the screen: ${JSON.stringify(r)}`);
    assert.ok(!overlap(r, at.fileBar), `${where}: the file bar covers ${id}`);
  }
  const front = await page.evaluate(() => document.querySelector('.window.active')?.id);
  const unreached = at.controls.filter((c) => c.window === front && !c.reached).map((c) => c.id);
  assert.deepEqual(unreached, [], `${where}: a tap does not reach these controls of ${front}`);
  return at;
}

// The screens run three at a time, each in a context of its own in the one browser.
// A menu's list or the list of time limits, open: wholly on the screen, and its first and last
// entries are what a tap reaches.
async function checkOpened(page, screen, selector) {
  await waitShown(page, selector);
  const at = await page.evaluate((s) => {
    const list = document.querySelector(s);
    const box = list.getBoundingClientRect();
    const entries = [list.firstElementChild, list.lastElementChild].map((e) => {
      e.scrollIntoView({ block: 'nearest' });
      const r = e.getBoundingClientRect();
      const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      return hit === e || e.contains(hit);
    });
    return { box: { left: box.left, top: box.top, right: box.right, bottom: box.bottom }, entries,
      screen: { width: document.documentElement.clientWidth, height: window.innerHeight } };
  }, selector);
  assert.ok(inside(at.box, at.screen), `${screen.name}: ${selector} is not wholly on the screen: ${JSON.stringify(at.box)}`);
  assert.deepEqual(at.entries, [true, true], `${screen.name}: a tap does not reach the ends of ${selector}`);
}

describe('every window on every screen', { concurrency: 3 }, () => {
  const shared = browserAndSite();

  for (const screen of screens) {
    test(screen.name, async (t) => {
      const context = await onScreen(t, shared.browser, screen);
      const page = await context.newPage();
      const console = watch(page);
      await page.goto(shared.site.url);
      await waitShown(page, '#Form1');
      const start = await checkLayout(page, screen, 'the main window at the start');

      // The windows are scaled only where the largest of them would not fit, never enlarged.
      const tile = start.controls.find((c) => c.id === 'Button1');
      const fits = screen.width >= 420 && screen.height >= 440;
      if (fits) assert.equal(tile.width, 41, `${screen.name}: the tiles keep their 41 px`);
      else assert.ok(tile.width < 41, `${screen.name}: the windows are drawn smaller`);

      // The rightmost menu and the list of time limits open wholly on the screen.
      await page.click('#N4');
      await checkOpened(page, screen, '#N4_List');
      await page.keyboard.press('Escape');

      await timedGame(page);
      await checkLayout(page, screen, 'a timed game');
      await menu(page, 'N7', 'N8');
      await waitShown(page, '#Form4_ComboBox1');
      await checkLayout(page, screen, 'the settings');
      await page.click('#Form4_ComboBox1_Open');
      await checkOpened(page, screen, '#Form4_ComboBox1_List');
      await page.click('#Form4_ComboBox1_Item0');
      await page.click('#Form4_Button1');
      await waitShown(page, '#Form4', false);

      await menu(page, 'N1', 'N10');
      await waitShown(page, '#Form2');
      await checkLayout(page, screen, 'the champions');
      await page.click('#Form2_Button2');
      await waitShown(page, '#Form3');
      await checkLayout(page, screen, 'the clearing question over the champions');
      // The question stands where the design puts it, (273, 190) on the desktop, or as near as
      // the desktop allows.
      const question = await page.evaluate(() => {
        const desk = document.getElementById('Desktop');
        const w = document.getElementById('Form3');
        return {
          left: w.offsetLeft,
          top: w.offsetTop,
          wantLeft: Math.min(273, desk.offsetWidth - w.offsetWidth),
          wantTop: Math.min(190, desk.offsetHeight - w.offsetHeight),
        };
      });
      assert.deepEqual([question.left, question.top], [question.wantLeft, question.wantTop],
        `${screen.name}: the clearing question moved more than it had to`);
      await page.click('#Form3_Button2');
      await page.click('#Form2_Button1');

      await solveQuickly(page);
      await waitShown(page, '#Form6');
      await checkLayout(page, screen, 'the name entry');
      await page.fill('#Form6_Edit1', 'Аня');
      await page.click('#Form6_Button1');
      await waitShown(page, '#Form1');

      await storeFile(page, championsFile(Array.from({ length: 10 }, (_, i) => [`Ч${i}`, '00:00'])));
      await page.reload();
      await timedGame(page);
      await solveQuickly(page);
      await waitShown(page, '#Form5');
      await checkLayout(page, screen, 'a result too slow for the table');

      // A message: text dropped on the page, which is no file.
      await page.evaluate(() => {
        const data = new DataTransfer();
        data.setData('text/plain', 'не файл');
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
      });
      await waitShown(page, '#MessageBox');
      await checkLayout(page, screen, 'a message');
      console.check();
    });
  }
});

describe('a phone in the hand', () => {
  const shared = browserAndSite();
  const phone = screens[0];
  const touch = async (cdp, type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });

  test('taps move tiles at once, a double tap zooms nothing, a window thrown off the screen comes back, and a tap right after a fast drag counts', async (t) => {
    const context = await onScreen(t, shared.browser, phone);
    const page = await context.newPage();
    const console = watch(page);
    await page.goto(shared.site.url);
    await waitShown(page, '#Form1');
    await press(page, '#N1', true);
    await press(page, '#N2', true);
    await waitText(page, '#Label2', '0');

    // A tile beside the blank, tapped twice quickly: two moves (there and back), each click
    // straight after its tap, and no zoom.
    const board = await readBoard(page);
    const blank = board.indexOf(0);
    const beside = blank % 4 > 0 ? blank - 1 : blank + 1;
    await page.evaluate(() => {
      window.taps = [];
      document.addEventListener('touchend', () => window.taps.push(['up', performance.now()]), true);
      document.addEventListener('click', () => window.taps.push(['click', performance.now()]), true);
    });
    // The second tap lands on the blank's cell, where the first one's tile has come.
    const centres = await tileCenters(page);
    await page.touchscreen.tap(centres[beside].x, centres[beside].y);
    await page.touchscreen.tap(centres[blank].x, centres[blank].y);
    await waitText(page, '#Label2', '2', 'the move counter after two quick taps');
    const taps = await page.evaluate(() => window.taps);
    const ups = taps.filter(([k]) => k === 'up').map(([, at]) => at);
    const clicks = taps.filter(([k]) => k === 'click').map(([, at]) => at);
    assert.equal(clicks.length, 2, `two taps, two clicks: ${JSON.stringify(taps)}`);
    // A browser that waits for a second tap holds the click back 300 ms.
    for (let i = 0; i < 2; i++) assert.ok(clicks[i] - ups[i] < 250, `a click came ${clicks[i] - ups[i]} ms after its tap`);
    assert.equal(await page.evaluate(() => visualViewport.scale), 1, 'a double tap zoomed the page');

    // Чемпионы dragged by its title far past the screen's left and bottom edges: enough of its
    // title bar stays on the screen to take it back.
    await menu(page, 'N1', 'N10');
    await waitShown(page, '#Form2');
    const cdp = await context.newCDPSession(page);
    const title = await page.locator('#Form2_Title').boundingBox();
    const from = { x: title.x + title.width / 2, y: title.y + 10 };
    await touch(cdp, 'touchStart', [from]);
    for (let i = 1; i <= 12; i++) await touch(cdp, 'touchMove', [{ x: from.x - i * 60, y: from.y + i * 60 }]);
    await touch(cdp, 'touchEnd', []);
    const thrown = await page.locator('#Form2_Title').boundingBox();
    const seen = Math.min(thrown.x + thrown.width, phone.width) - Math.max(thrown.x, 0);
    assert.ok(seen >= 50, `only ${seen} px of the title bar are left on the screen`);
    assert.ok(thrown.y >= 0 && thrown.y + thrown.height <= phone.height, 'the title bar left the screen');
    const hanging = await layoutOf(page);
    assert.ok(hanging.scrollWidth <= phone.width && hanging.scrollHeight <= phone.height,
      `a window hanging off the screen made the page ${hanging.scrollWidth}×${hanging.scrollHeight}`);

    // Taken back by the part still seen, lifted while moving fast (a fling, were it a scroll),
    // as near the left edge as a finger puts it: a window let go that near the edges is put
    // wholly on the screen. The next tap must still count.
    const grip = { x: Math.max(thrown.x, 0) + 20, y: thrown.y + 10 };
    const dx = (10 - thrown.x) / 10;
    const dy = (150 - thrown.y) / 10;
    await touch(cdp, 'touchStart', [grip]);
    for (let i = 1; i <= 10; i++) await touch(cdp, 'touchMove', [{ x: grip.x + i * dx, y: grip.y + i * dy }]);
    await touch(cdp, 'touchEnd', []);
    const at = await layoutOf(page);
    assert.ok(inside(at.windows.Form2, at.screen), `Чемпионы is not back on the screen: ${JSON.stringify(at.windows.Form2)}`);
    await page.evaluate(() => {
      window.closings = 0;
      document.getElementById('Form2_Button1').addEventListener('click', () => window.closings++);
    });
    await press(page, '#Form2_Button1', true);
    await waitShown(page, '#Form2', false);
    assert.equal(await page.evaluate(() => window.closings), 1);
    console.check();
  });

  test('the name entry stays above the on-screen keyboard, upright and sideways, and a turned phone keeps every window on the screen', async (t) => {
    const context = await onScreen(t, shared.browser, phone);
    const page = await context.newPage();
    const console = watch(page);
    await page.goto(shared.site.url);
    // The keyboard is emulated in the page: the visual viewport reports the keyboard's height
    // less (260 px upright, 200 px sideways, as a phone's keyboard takes) and says it was
    // resized; Chromium's emulation has no keyboard of its own.
    const keyboard = async (height) => page.evaluate((k) => {
      if (k === 0) delete VisualViewport.prototype.height;
      else {
        const seen = window.innerHeight - k;
        Object.defineProperty(VisualViewport.prototype, 'height', { get: () => seen, configurable: true });
      }
      window.visualViewport.dispatchEvent(new Event('resize'));
    }, height);
    for (const [turn, size, height, name] of [
      ['upright', { width: phone.width, height: phone.height }, 260, 'Вера'],
      ['sideways', { width: phone.height, height: phone.width }, 200, 'Глеб'],
    ]) {
      await page.setViewportSize(size);
      await timedGame(page);
      await solveQuickly(page);
      await waitShown(page, '#Form6');
      await press(page, '#Form6_Edit1', true);
      await keyboard(height);
      const above = size.height - height;
      for (const id of ['Form6', 'Form6_Edit1', 'Form6_Button1']) {
        const box = await page.locator(`#${id}`).boundingBox();
        assert.ok(box.y >= 0 && box.y + box.height <= above, `${turn}: ${id} is under the keyboard: ${box.y}–${box.y + box.height}, the keyboard from ${above}`);
      }
      await keyboard(0);
      // A browser that makes the page itself shorter for the keyboard: the window typed in
      // moves above it, and the windows keep their scale.
      const drawnAt = () => page.evaluate(() => {
        const w = document.getElementById('Form6');
        return w.getBoundingClientRect().width / w.offsetWidth;
      });
      const scale = await drawnAt();
      await page.setViewportSize({ width: size.width, height: above });
      for (const id of ['Form6', 'Form6_Button1']) {
        const box = await page.locator(`#${id}`).boundingBox();
        assert.ok(box.y >= 0 && box.y + box.height <= above + 0.5, `${turn}, the page shortened: ${id} is under the keyboard: ${box.y}–${box.y + box.height}`);
      }
      assert.equal(await drawnAt(), scale, `${turn}: the windows shrank for the keyboard`);
      await page.setViewportSize(size);
      await page.keyboard.type(name);
      await press(page, '#Form6_Button1', true);
      await waitShown(page, '#Form1');
    }
    await page.setViewportSize({ width: phone.width, height: phone.height });

    // The champions and the question open upright, then the phone is turned.
    await menu(page, 'N1', 'N10');
    await page.click('#Form2_Button2');
    await waitShown(page, '#Form3');
    await page.setViewportSize({ width: phone.height, height: phone.width });
    await page.waitForFunction(() => document.getElementById('Desktop').getBoundingClientRect().bottom <= window.innerHeight);
    const at = await layoutOf(page);
    for (const [id, r] of Object.entries(at.windows)) {
      assert.ok(inside(r, at.screen), `turned: ${id} is not on the screen: ${JSON.stringify(r)}`);
      assert.ok(!overlap(r, at.fileBar), `turned: the file bar covers ${id}`);
    }
    assert.ok(at.scrollWidth <= at.screen.width);
    console.check();
  });
});
