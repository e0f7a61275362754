// Where a first visit's time goes on the way to playable, from Chromium's own trace: the
// renderer's main thread (the page's parsing, each script's evaluation, style and layout, the
// frames), the WebAssembly's compile and instantiation, and each file's request and arrival, in
// milliseconds from the navigation, beside the benchmark's two signals (web/tests/bench.js: the
// same server, the same probe). One page's timeline is printed; with ROUNDS > 1, the medians of
// the main thread's time in each kind of work before the board is drawn and before playable.
//   node web/tests/trace.js [ours|peer|floor|DIR] [ROUNDS] [TRACE.json]
// (ours is build/web or FIFTEEN_WEB_DIR, the peer FIFTEEN_PEER_WEB; TRACE.json keeps the last
// round's trace for chromium's own viewer; TRACE_FONTS=1 lists the system fonts the renderer
// looked up, each a synchronous call to the browser, with the work each was part of: "call" with
// no file is the probe's.)
import fsp from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { floorSite, probe, serve } from './bench.js';
import { launchChromium, siteRoot } from './harness.js';
import { median } from './stats.js';

const which = process.argv[2] ?? 'ours';
// TRACE_RELOAD=1: the warm reload after a first visit (its worker installed) is traced instead.
const reload = Boolean(process.env.TRACE_RELOAD);
const rounds = Number(process.argv[3] ?? 1);
const keep = process.argv[4] ?? null;

const categories = [
  'devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink', 'blink.user_timing',
  'loading', 'v8', 'v8.wasm', 'disabled-by-default-v8.wasm.detailed', 'toplevel', 'netlog',
  // The script's stack at each forced style and layout. Taking it costs the page: about 1.3 ms
  // inside the first forced style of ours; TRACE_STACKS=0 leaves it out, for truer medians.
  ...(process.env.TRACE_STACKS === '0' ? [] : ['disabled-by-default-devtools.timeline.stack']),
  // TRACE_FONTS=1: also the engine's font look-ups, each system font asked for by its family.
  ...(process.env.TRACE_FONTS ? ['fonts', 'blink.fonts'] : []),
];

// What a main-thread event is, in the terms of the page's start.
function kindOf(e) {
  const url = e.args?.data?.url ?? e.args?.data?.scriptName ?? e.args?.fileName ?? '';
  const file = url ? url.replace(/^.*\//, '') || 'index.html' : '';
  switch (e.name) {
    case 'ParseHTML': return 'parse html';
    case 'EvaluateScript': return `script ${file}`;
    case 'v8.compileModule': return `compile module ${file}`;
    case 'v8.evaluateModule': return `evaluate module ${file}`;
    case 'CompileScript':
    case 'v8.compile': return `compile ${file}`;
    case 'UpdateLayoutTree':
    case 'RecalculateStyles': return 'style';
    case 'Layout': return 'layout';
    case 'PrePaint': case 'Paint': case 'Layerize': case 'UpdateLayer': case 'Commit':
    case 'CompositeLayers': case 'PaintImage': return 'paint';
    case 'FunctionCall': return `call ${file}`;
    case 'TimerFire': return 'timer';
    case 'FireAnimationFrame': return 'animation frame';
    case 'RunMicrotasks': case 'v8.runMicrotasks': return 'microtasks';
    case 'ParseAuthorStyleSheet': return 'parse style sheet';
    default: return e.name;
  }
}

async function traceOnce(browser, server, kind, file) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  await page.addInitScript(probe, kind);
  const signals = {};
  let tracing = false;
  const heard = new Promise((resolve) => {
    page.on('console', (m) => {
      const match = /^bench:(\w+):([\d.]+)$/.exec(m.text());
      if (match) {
        signals[match[1]] = Number(match[2]);
        if (match[1] === 'playable' && tracing) resolve();
      }
    });
  });
  if (reload) {
    await page.goto(server.url);
    await page.evaluate(() => navigator.serviceWorker?.ready.then(() => true));
    await new Promise((r) => setTimeout(r, 500));
  }
  await browser.startTracing(page, { path: file, categories });
  tracing = true;
  if (reload) await page.reload({ waitUntil: 'commit' });
  else await page.goto(server.url, { waitUntil: 'commit' });
  await Promise.race([heard, new Promise((r) => setTimeout(r, 10_000))]);
  await new Promise((r) => setTimeout(r, 300));
  await browser.stopTracing();
  await context.close();
  const events = JSON.parse(await fsp.readFile(file, 'utf8')).traceEvents;
  // The renderer of the page: the main thread whose navigation started at the probe's origin.
  const start = events.filter((e) => e.name === 'navigationStart' && e.args?.data?.isLoadingMainFrame &&
    /^http/.test(e.args.data.documentLoaderURL ?? '')).pop();
  if (!start) throw new Error('no navigationStart in the trace');
  const at = (ts) => (ts - start.ts) / 1000;
  const main = events.filter((e) => e.pid === start.pid && e.tid === start.tid && e.ph === 'X');
  const wasm = events.filter((e) => e.pid === start.pid && /wasm/i.test(e.name) && (e.ph === 'X' || e.ph === 'B'));
  const net = events.filter((e) => e.name === 'ResourceSendRequest' || e.name === 'ResourceFinish' ||
    e.name === 'ResourceReceiveResponse');
  const urls = new Map();
  for (const e of net) {
    const d = e.args?.data ?? {};
    if (e.name === 'ResourceSendRequest') urls.set(d.requestId, { url: d.url, sent: at(e.ts) });
    const r = urls.get(d.requestId);
    if (!r) continue;
    if (e.name === 'ResourceReceiveResponse') r.response = at(e.ts);
    if (e.name === 'ResourceFinish') r.done = at(e.ts);
  }
  // A system font asked for: its family, and the outermost work of the page it was part of.
  const fonts = events.filter((e) => e.pid === start.pid && e.tid === start.tid &&
    e.name === 'FontDataManager::onMatchFamilyStyle').map((e) => {
    const within = main.filter((o) => o.ts <= e.ts && o.ts + (o.dur ?? 0) >= e.ts + (e.dur ?? 0) &&
      /^(Layout|UpdateLayoutTree|FunctionCall|EvaluateScript|v8\.evaluateModule|FireAnimationFrame|ParseHTML)$/.test(o.name));
    const inner = within.sort((a, b) => a.dur - b.dur)[0];
    const stack = inner?.args?.beginData?.stackTrace ?? inner?.args?.data?.stackTrace ?? [];
    const where = stack[0] ? `  (${stack[0].functionName || '(top)'}@${(stack[0].url ?? '').replace(/^.*\//, '')}:${stack[0].lineNumber}:${stack[0].columnNumber})` : '';
    return { family: e.args?.family_name, from: at(e.ts), dur: (e.dur ?? 0) / 1000, in: inner ? kindOf(inner) + where : '?' };
  });
  const origin = signals.origin;
  return {
    board: signals.board - origin,
    playable: signals.playable - origin,
    main: main.map((e) => ({
      kind: kindOf(e), from: at(e.ts), to: at(e.ts + (e.dur ?? 0)), ts: e.ts, dur: e.dur ?? 0,
      // Where a script forced style or layout: its innermost frame of the page's own code.
      from_: (e.args?.beginData?.stackTrace ?? e.args?.data?.stackTrace ?? [])
        .slice(0, 3).map((f) => `${f.functionName || '(top)'}@${(f.url ?? '').replace(/^.*\//, '')}:${f.lineNumber}:${f.columnNumber}`).join(' < '),
    })),
    wasm: wasm.map((e) => ({ name: e.name, from: at(e.ts), to: at(e.ts + (e.dur ?? 0)), tid: e.tid })),
    requests: [...urls.values()],
    fonts,
  };
}

// Main-thread time by kind within [0, until], counting only the outermost events of interest,
// so that nothing is counted twice (a script's own style and layout go to style and layout).
function byKind(main, until) {
  const leaves = new Set(['style', 'layout', 'paint', 'parse html', 'parse style sheet']);
  const sums = new Map();
  const events = main.filter((e) => e.from < until && e.dur > 0).sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  // Leaves first: style, layout, paint, parsing; the scripts' time less the leaves inside them.
  const isScript = (k) => /^(script|evaluate module|compile|call|timer|animation frame|microtasks)/.test(k);
  const add = (k, v) => sums.set(k, (sums.get(k) ?? 0) + v);
  const outerScripts = [];
  for (const e of events) {
    if (!isScript(e.kind)) continue;
    if (outerScripts.some((o) => e.ts >= o.ts && e.ts + e.dur <= o.ts + o.dur)) continue;
    outerScripts.push(e);
  }
  const outerLeaves = [];
  for (const e of events) {
    if (!leaves.has(e.kind)) continue;
    if (outerLeaves.some((o) => e.ts >= o.ts && e.ts + e.dur <= o.ts + o.dur)) continue;
    outerLeaves.push(e);
    add(e.kind, Math.min(e.to, until) - e.from);
  }
  for (const s of outerScripts) {
    const inner = outerLeaves.filter((l) => l.ts >= s.ts && l.ts + l.dur <= s.ts + s.dur)
      .reduce((t, l) => t + l.dur, 0);
    add(s.kind, (Math.min(s.to, until) - s.from) - inner / 1000);
  }
  return sums;
}

async function main() {
  let root;
  let kind = 'ours';
  let floorDir = null;
  if (which === 'ours') root = siteRoot;
  else if (which === 'peer') {
    root = path.resolve(process.env.FIFTEEN_PEER_WEB ?? 'build/bench/peer-web');
    kind = 'peer';
    await fsp.copyFile(path.join(root, 'fifteen.html'), path.join(root, 'index.html')).catch(() => {});
  } else if (which === 'floor') {
    floorDir = await floorSite();
    root = floorDir;
    kind = 'floor';
  } else root = path.resolve(which);
  const server = await serve(root);
  const browser = await launchChromium();
  const dir = await fsp.mkdtemp(path.join(os.tmpdir(), 'fifteen-trace-'));
  try {
    const file = path.join(dir, 'trace.json');
    await traceOnce(browser, server, kind, file);  // warm the disk and the browser
    const runs = [];
    for (let r = 0; r < rounds; r++) runs.push(await traceOnce(browser, server, kind, file));
    if (keep) await fsp.copyFile(file, keep);
    const last = runs[runs.length - 1];
    const f = (v) => v.toFixed(1).padStart(6);
    console.log(`=== ${which}: board drawn ${f(last.board)} ms, playable ${f(last.playable)} ms (the last round) ===`);
    console.log('requests (sent, response, done):');
    for (const r of last.requests) {
      console.log(`  ${f(r.sent)} ${f(r.response ?? NaN)} ${f(r.done ?? NaN)}  ${r.url.replace(/^https?:\/\/[^/]+\//, '') || 'index.html'}`);
    }
    console.log('main thread until playable (events of 0.2 ms or more, nested ones indented):');
    const shown = last.main.filter((e) => e.from <= last.playable + 2 && e.dur >= (Number(process.env.TRACE_MIN_US) || 200) && e.kind !== 'RunTask' &&
      e.kind !== 'ThreadControllerImpl::RunTask' && !/^(ScheduledAction|Task)/.test(e.kind))
      .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    const stack = [];
    for (const e of shown) {
      while (stack.length && e.ts >= stack[stack.length - 1].ts + stack[stack.length - 1].dur) stack.pop();
      console.log(`  ${f(e.from)} ${f(e.to - e.from)}  ${'  '.repeat(stack.length)}${e.kind}${e.from_ ? `  (${e.from_})` : ''}`);
      stack.push(e);
    }
    console.log('WebAssembly (any thread of the renderer):');
    for (const w of last.wasm.filter((e) => e.from <= last.playable + 2)) {
      console.log(`  ${f(w.from)} ${f(w.to - w.from)}  ${w.name}${w.tid === last.main[0]?.tid ? '' : ` (thread ${w.tid})`}`);
    }
    if (process.env.TRACE_FONTS) {
      console.log('system fonts looked up on the main thread (at, ms, family, in):');
      for (const x of last.fonts) console.log(`  ${f(x.from)} ${f(x.dur)}  "${x.family}"  ${x.in}`);
    }
    if (rounds > 1) {
      const med = (key) => median(runs.map((r) => r[key]));
      console.log(`medians of ${rounds} rounds: board drawn ${f(med('board'))} ms, playable ${f(med('playable'))} ms`);
      for (const [label, key] of [['before the board is drawn', 'board'], ['before playable', 'playable']]) {
        const sums = runs.map((r) => byKind(r.main, r[key]));
        const kinds = [...new Set(sums.flatMap((s) => [...s.keys()]))];
        const rows = kinds.map((k) => [k, median(sums.map((s) => s.get(k) ?? 0))]).filter(([, v]) => v >= 0.2)
          .sort((a, b) => b[1] - a[1]);
        console.log(`main thread ${label} (median ms of each kind):`);
        for (const [k, v] of rows) console.log(`  ${f(v)}  ${k}`);
      }
    }
  } finally {
    await browser.close();
    await server.stop();
    await fsp.rm(dir, { recursive: true, force: true });
    if (floorDir) await fsp.rm(floorDir, { recursive: true, force: true });
  }
}

await main();
