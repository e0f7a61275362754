// What the offline worker costs a first visit, from chromium's processes and threads: CPU and the
// page renderer's private memory read as web/tests/bench.js reads them, and the warm reload after
// it, for builds of the site side by side (each a folder, or a folder with the worker blocked),
// taken in turn round by round in fresh contexts, so that the machine's load falls on all alike.
// Beside the totals, each process's and each thread's CPU, to say where a difference goes (the
// worker's thread, the page's, the network service, the browser's cache writes): the totals
// move by tens of milliseconds with what else the machine runs, the worker's threads far less.
//   node web/tests/workercost.js ROUNDS NAME=DIR[:block] ...   (a site named peer: the peer's page)
import fs from 'node:fs';
import path from 'node:path';
import { probe, rendererMemory, serve, settle } from './bench.js';
import { launchChromium } from './harness.js';
import { median, quantile } from './stats.js';

const rounds = Number(process.argv[2] ?? 10);
const sites = process.argv.slice(3).map((arg) => {
  const [, name, dir, block] = /^([^=]+)=(.*?)(:block)?$/.exec(arg) ?? [];
  if (!name) throw new Error(`not NAME=DIR[:block]: ${arg}`);
  // The peer's page (named "peer", its folder FIFTEEN_PEER_WEB's) has its own signals.
  return { name, dir: path.resolve(dir), block: Boolean(block), kind: name === 'peer' ? 'peer' : 'ours' };
});
if (sites.length === 0) {
  console.error('usage: node web/tests/workercost.js ROUNDS NAME=DIR[:block] ...');
  process.exit(2);
}

// Each thread's time on a CPU (ns, from the scheduler) by thread id, with its process's type and
// its name less the numbers that tell threads of a pool apart.
async function threadTimes(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  const threads = new Map();
  const processes = new Map();
  for (const p of processInfo) {
    processes.set(p.id, { type: p.type, cpu: p.cpuTime });
    let tids = [];
    try {
      tids = fs.readdirSync(`/proc/${p.id}/task`);
    } catch {
      continue; // the process ended
    }
    for (const tid of tids) {
      try {
        const name = fs.readFileSync(`/proc/${p.id}/task/${tid}/comm`, 'utf8').trim().replace(/\d+/g, '#');
        const ns = Number(fs.readFileSync(`/proc/${p.id}/task/${tid}/schedstat`, 'utf8').split(' ')[0]);
        threads.set(`${p.id}/${tid}`, { key: `${p.type}: ${name}`, ns });
      } catch {
        // the thread ended
      }
    }
  }
  return { processes, threads };
}

// A first visit as the benchmark makes it: to playable, the worker (where allowed) ready, the
// server quiet for 400 ms.
async function visit(browser, cdp, site) {
  const context = await browser.newContext({
    viewport: { width: 800, height: 600 },
    serviceWorkers: site.block ? 'block' : 'allow',
  });
  const page = await context.newPage();
  await page.addInitScript(probe, site.kind);
  // The probe's reports, the latest of each.
  const heard = new Map();
  const waiting = new Map();
  page.on('console', (m) => {
    const [, name, at] = /^bench:(\w+):([\d.]+)$/.exec(m.text()) ?? [];
    if (!name) return;
    heard.set(name, Number(at));
    waiting.get(name)?.();
  });
  const report = (name) => new Promise((resolve) => {
    if (heard.has(name)) resolve(heard.get(name));
    else waiting.set(name, () => resolve(heard.get(name)));
  });
  await settle(site.server, 100);
  const before = await threadTimes(cdp);
  const from = site.server.sent.length;
  await page.goto(site.server.url, { waitUntil: 'commit' });
  await report('playable');
  if (!site.block && site.kind === 'ours') await page.evaluate(() => navigator.serviceWorker?.ready.then(() => true));
  await settle(site.server, 400);
  const after = await threadTimes(cdp);
  const byThread = new Map();
  for (const [id, t] of after.threads) {
    const ms = (t.ns - (before.threads.get(id)?.ns ?? 0)) / 1e6;
    byThread.set(t.key, (byThread.get(t.key) ?? 0) + ms);
  }
  const byProcess = new Map();
  for (const [id, p] of after.processes) {
    const ms = (p.cpu - (before.processes.get(id)?.cpu ?? 0)) * 1000;
    byProcess.set(p.type, (byProcess.get(p.type) ?? 0) + ms);
  }
  const requests = site.server.sent.length - from;
  const memory = rendererMemory(after.processes);
  // The warm reload, as the benchmark takes it: from the navigation to playable.
  heard.clear();
  waiting.clear();
  await page.reload({ waitUntil: 'commit' });
  const reload = (await report('playable')) - (await report('origin'));
  await settle(site.server, 200);
  await context.close();
  return { cpu: [...byProcess.values()].reduce((a, b) => a + b, 0), memory, reload, requests, byProcess, byThread };
}

const browser = await launchChromium();
const cdp = await browser.newBrowserCDPSession();
try {
  for (const site of sites) site.server = await serve(site.dir);
  for (const site of sites) await visit(browser, cdp, site); // warm the disk and the browser
  const runs = new Map(sites.map((s) => [s.name, []]));
  for (let r = 0; r < rounds; r++) {
    const order = r % 2 ? [...sites].reverse() : sites;
    for (const site of order) runs.get(site.name).push(await visit(browser, cdp, site));
  }
  const first = sites[0].name;
  const med = (name, f) => median(runs.get(name).map(f));
  console.log(`${rounds} rounds, medians (CPU of all processes in ms, the renderer's private memory in MB):`);
  for (const { name } of sites) {
    const cpu = med(name, (v) => v.cpu);
    const memory = med(name, (v) => v.memory) / 1024 / 1024;
    console.log(`  ${name.padEnd(14)} CPU ${cpu.toFixed(0).padStart(4)} (${(cpu - med(first, (v) => v.cpu)).toFixed(0).padStart(4)} from ${first})` +
      `  memory ${memory.toFixed(2)} MB (${(memory - med(first, (v) => v.memory) / 1024 / 1024).toFixed(2)})` +
      `  requests ${med(name, (v) => v.requests)}  warm reload ${med(name, (v) => v.reload).toFixed(1)} ms` +
      ` (p25 ${quantile(runs.get(name).map((v) => v.reload), 0.25).toFixed(1)}, p75 ${quantile(runs.get(name).map((v) => v.reload), 0.75).toFixed(1)})`);
  }
  // Where the CPU goes: each process type and each thread whose median differs from the first
  // site's by a millisecond or more in some site.
  const keys = (what) => [...new Set([...runs.values()].flat().flatMap((v) => [...v[what].keys()]))].sort();
  for (const what of ['byProcess', 'byThread']) {
    console.log(what === 'byProcess' ? 'by process (ms):' : 'by thread (ms), where some site differs by 1 ms or more:');
    console.log(`  ${''.padEnd(44)} ${sites.map((s) => s.name.slice(0, 10).padStart(10)).join(' ')}`);
    for (const key of keys(what)) {
      const values = sites.map((s) => med(s.name, (v) => v[what].get(key) ?? 0));
      if (what === 'byThread' && values.every((x) => Math.abs(x - values[0]) < 1)) continue;
      console.log(`  ${key.slice(0, 44).padEnd(44)} ${values.map((x) => x.toFixed(1).padStart(10)).join(' ')}`);
    }
  }
} finally {
  await browser.close();
  for (const site of sites) await site.server?.stop();
}
