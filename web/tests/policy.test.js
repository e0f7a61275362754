// The site declares what may run and load in its pages (the site's own files only), the game
// plays under it, and a page of the game opened from disk or put in another page's sandboxed
// frame says why it cannot start.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { launch, menu, newGame, open, servedSite, siteRoot, solveByMouse, text, timedGame, waitShown } from './harness.js';

const pages = ['', 'help/rules.html', 'help/author.html', 'help/program.html', 'help/whats_new.html'];

// What each page's policy must say, at least.
const required = {
  '': ["default-src 'none'", "object-src 'none'", "base-uri 'none'"],
  help: ["default-src 'none'", "object-src 'none'", "base-uri 'none'"],
};

describe('the declared policy', () => {
  const site = servedSite();

  test('every page declares it; the game plays under it, and a script put in from outside does not run', async (t) => {
    const { context } = await launch(t);
    for (const address of pages) {
      const { page, console } = await open(context, site.url + address);
      const policy = await page.evaluate(() => document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content ?? null);
      assert.ok(policy, `${address || 'the game'} declares a policy`);
      const directives = policy.split(';').map((d) => d.trim());
      for (const d of required[address ? 'help' : '']) assert.ok(directives.includes(d), `${address || 'the game'}: ${d}`);
      if (!address) {
        // The site's own scripts, its compiled game, and the one script written in the page
        // (loading.js) by its digest: no other inline script.
        const scripts = directives.find((d) => d.startsWith('script-src '));
        assert.match(scripts ?? '', /^script-src 'self' 'wasm-unsafe-eval'( 'sha256-[A-Za-z0-9+/]{43}=')+$/, 'the game: script-src');
        const inline = await page.evaluate(() => [...document.scripts].filter((s) => !s.src).length);
        assert.equal(inline, 1, 'the game: one script written in the page');
      }
      assert.ok(!/\*|https?:|data:|blob:|'unsafe-eval'/.test(policy), `${address || 'the game'} allows only its own files: ${policy}`);

      // Markup put in by a name or a file, were it ever taken as markup, would not run.
      const ran = await page.evaluate(() => new Promise((resolve) => {
        document.addEventListener('securitypolicyviolation', () => resolve(window.injected === true), { once: true });
        const script = document.createElement('script');
        script.textContent = 'window.injected = true;';
        document.head.append(script);
        setTimeout(() => resolve(window.injected === true), 2000);
      }));
      assert.equal(ran, false, `${address || 'the game'}: an inline script is refused`);
      // The refusal itself is reported on the console; nothing else may be refused (a help
      // page's own favicon.ico, which the site has not, is the browser's business).
      const others = console.faults.filter((f) => !/inline script/i.test(f) && (!address || /Content Security Policy/i.test(f)));
      assert.deepEqual(others, [], `${address || 'the game'}: nothing else refused`);
      if (!address) {
        await timedGame(page);
        await solveByMouse(page);
        await waitShown(page, '#Form6');
        await page.fill('#Form6_Edit1', 'Под политикой');
        await page.click('#Form6_Button1');
        await menu(page, 'N1', 'N10');
        await waitShown(page, '#Form2');
        assert.equal(await text(page, '#Form2_Cell_1_1'), 'Под политикой');
        await page.click('#Form2_Button1');
        await newGame(page);
        const late = console.faults.filter((f) => !/inline script/i.test(f));
        assert.deepEqual(late, [], 'the game played under the policy');
      }
      await page.close();
    }
  });

  test('opened from a file on disk, the page says why it cannot start, under its policy too', async (t) => {
    const { context } = await launch(t);
    const page = context.pages()[0] ?? (await context.newPage());
    await page.goto(`file://${siteRoot}/index.html`);
    await page.waitForSelector('#MessageBox', { state: 'visible' });
    assert.match(await text(page, '#MessageBox_Text'), /^Не удалось загрузить игру \(game\.js\)\. Страница открыта из файла на диске/);
  });

  test('in a sandboxed frame the page says why it cannot start', async (t) => {
    const { context } = await launch(t);
    const page = context.pages()[0] ?? (await context.newPage());
    // Another page of the same site puts the game in a frame sandboxed without its own origin.
    await page.route(`${site.url}framing.html`, (route) => route.fulfill({
      contentType: 'text/html; charset=utf-8',
      body: `<!DOCTYPE html><iframe sandbox="allow-scripts" src="${site.url}" width="800" height="600"></iframe>`,
    }));
    await page.goto(`${site.url}framing.html`);
    const frame = await (await page.waitForSelector('iframe')).contentFrame();
    await frame.waitForSelector('#MessageBox', { state: 'visible' });
    assert.equal(
      await frame.evaluate(() => document.getElementById('MessageBox_Text').textContent),
      'Не удалось загрузить игру (game.js). Страница открыта в изолированной рамке (sandbox) ' +
        'другой страницы, и браузер не даёт ей читать файлы игры: откройте игру в отдельной вкладке.',
    );
  });
});
