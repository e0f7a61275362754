// Every character the windows show is drawn in the game's own face for that place, none by a
// stand-in font: the texts of all six windows and the menu, the messages, and champions' names
// made of every letter and mark windows-1251 holds.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { championsFile, launch, menu, newGame, open, serve, storeFile, waitShown } from './harness.js';

// Each text element of the page whose own face (the first of its font families) lacks a
// character of its text. A text drawn twice, once with a wide stand-in behind the face and once
// with a narrow one, measures the same only if the face drew every character itself.
function missingGlyphs() {
  const canvas = document.createElement('canvas').getContext('2d');
  const missing = [];
  const faces = new Set();
  for (const element of document.querySelectorAll('body *')) {
    const own = [...element.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.data).join('');
    const text = (own + (element.matches('input[type=text]') ? element.value : '')).trim();
    if (!text) continue;
    const style = getComputedStyle(element);
    const face = style.fontFamily.split(',')[0].trim().replace(/^"|"$/g, '');
    faces.add(`${face} ${style.fontWeight}`);
    for (const ch of new Set(text)) {
      if (ch.trim() === '') continue;
      const widths = ['monospace', 'serif'].map((standIn) => {
        canvas.font = `${style.fontStyle} ${style.fontWeight} 40px "${face}", ${standIn}`;
        return canvas.measureText(ch.repeat(8)).width;
      });
      if (widths[0] !== widths[1]) missing.push(`${element.id || element.tagName} (${face} ${style.fontWeight}): ${ch} U+${ch.codePointAt(0).toString(16)}`);
    }
  }
  return { missing, faces: [...faces].sort() };
}

test('the game\'s faces draw every character of its windows, messages and any champion\'s name', async (t) => {
  // Every printable character of windows-1251, in names of up to 24.
  const all = new TextDecoder('windows-1251').decode(Uint8Array.from({ length: 224 }, (_, i) => i + 32));
  const letters = [...all].filter((c) => c.trim() !== '' && c !== '\u0098' && c !== '\u007f' && c !== '\u00ad');
  const names = Array.from({ length: 10 }, (_, i) => letters.slice(i * 24, i * 24 + 24).join('')).filter(Boolean);

  const site = await serve();
  t.after(() => site.stop());
  const { context } = await launch(t);
  const { page, console } = await open(context, site.url);
  await storeFile(page, championsFile(names.map((n) => [n, '00:01'])));
  await page.reload();
  await newGame(page);
  // A refused move writes the message line.
  const board = await page.evaluate(() => [...Array(16).keys()].map((i) => document.getElementById(`Button${i + 1}`).hidden));
  const far = board.findIndex((hidden, cell) => !hidden && Math.abs((cell % 4) - (board.indexOf(true) % 4)) + Math.abs(Math.floor(cell / 4) - Math.floor(board.indexOf(true) / 4)) > 1);
  await page.click(`#Button${far + 1}`);
  await menu(page, 'N1', 'N10');
  await waitShown(page, '#Form2');

  await page.evaluate(() => Promise.all([...document.fonts].map((f) => f.load())));
  assert.deepEqual(await page.evaluate(() => [...document.fonts].filter((f) => f.status !== 'loaded').map((f) => f.family)), [], 'every face loads');
  const { missing, faces } = await page.evaluate(missingGlyphs);
  assert.deepEqual(missing, []);
  for (const face of ['Fifteen Sans 400', 'Fifteen Sans 700', 'Fifteen Serif 700', 'Fifteen Round 400', 'DejaVu Sans 400']) {
    assert.ok(faces.includes(face), `${face} draws something (the page uses ${faces.join(', ')})`);
  }
  console.check();
});
