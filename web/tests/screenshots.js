// Pictures of the web edition's windows for the README, taken in headless chromium beside the
// desktop's (docs/screenshots/form*.png): each window by itself, as the player sees it, and the
// whole screen of a phone.
//   node web/tests/screenshots.js OUT_DIR
import path from 'node:path';
import { championsFile, launch, menu, open, serve, solveByMouse, storeFile, timedGame, waitShown } from './harness.js';

const out = path.resolve(process.argv[2] ?? 'docs/screenshots');
const table = [
  ['Аня', '00:41'],
  ['Борис', '01:02'],
  ['Вера', '01:15'],
  ['Глеб', '02:07'],
  ['Дарья', '03:30'],
];
const fastest = Array.from({ length: 10 }, (_, i) => [`Чемпион ${i + 1}`, '00:00']);

const hooks = [];
const t = { after: (f) => hooks.push(f) };
const site = await serve();
try {
  const { context } = await launch(t, { viewport: { width: 640, height: 480 } });
  const { page } = await open(context, site.url);
  const shoot = async (id, name) => {
    await waitShown(page, `#${id}`);
    await page.evaluate(() => document.fonts.ready);
    await page.locator(`#${id}`).screenshot({ path: path.join(out, `web_${name}.png`) });
  };
  await shoot('Form1', 'form1_start');
  await timedGame(page, 4);
  await page.waitForFunction(() => /\d/.test(document.getElementById('Label5').textContent));
  await shoot('Form1', 'form1_timed');
  await menu(page, 'N7', 'N8');
  await shoot('Form4', 'form4_timed');
  await page.click('#Form4_Button1');

  await storeFile(page, championsFile(table));
  await page.reload();
  await menu(page, 'N1', 'N10');
  await shoot('Form2', 'form2');
  await page.click('#Form2_Button2');
  await shoot('Form3', 'form3');
  await page.click('#Form3_Button2');
  await page.click('#Form2_Button1');

  await storeFile(page, Buffer.alloc(0));
  await page.reload();
  await timedGame(page);
  await solveByMouse(page);
  await waitShown(page, '#Form6');
  await page.keyboard.type('Иван');
  await shoot('Form6', 'form6_name');
  await page.click('#Form6_Button1');
  await waitShown(page, '#Form1');
  await shoot('Form1', 'form1');

  await storeFile(page, championsFile(fastest));
  await page.reload();
  await timedGame(page);
  await solveByMouse(page);
  await shoot('Form5', 'form5');

  // The whole screen of a 360×640 phone (drawn at twice its pixels): a timed game, then
  // «Чемпионы» over it, the desktop of windows scaled to the phone's width.
  const phone = await launch(t, {
    viewport: { width: 360, height: 640 },
    deviceScaleFactor: 2,
    isMobile: true,
    hasTouch: true,
  });
  const { page: onPhone } = await open(phone.context, site.url);
  await storeFile(onPhone, championsFile(table));
  await onPhone.reload();
  await timedGame(onPhone, 4);
  await onPhone.waitForFunction(() => /\d/.test(document.getElementById('Label5').textContent));
  await onPhone.evaluate(() => document.fonts.ready);
  await onPhone.screenshot({ path: path.join(out, 'web_phone_timed.png') });
  await menu(onPhone, 'N1', 'N10');
  await waitShown(onPhone, '#Form2');
  await onPhone.screenshot({ path: path.join(out, 'web_phone_champions.png') });
  console.log(`web screenshots in ${out}`);
} finally {
  for (const f of hooks) await f();
  await site.stop();
}
