// The browser tests: every *.test.js beside this file, one file at a time (each starts its own
// chromium), printed for a reader looking for a failure: a failing test whole (its name, its
// error, what its file printed), a skipped one with its reason, and one line for all the rest.
// `make test` runs this after building the site; names on the command line pick files:
//   node web/tests/run.js [keyboard clock ...]
import fs from 'node:fs';
import path from 'node:path';
import { run } from 'node:test';
import { fileURLToPath } from 'node:url';
import { inspect } from 'node:util';

const here = path.dirname(fileURLToPath(import.meta.url));
const picked = process.argv.slice(2);
const files = fs
  .readdirSync(here)
  .filter((name) => name.endsWith('.test.js'))
  .filter((name) => picked.length === 0 || picked.some((p) => name.startsWith(p)))
  .sort()
  .map((name) => path.join(here, name));
if (files.length === 0) {
  console.error(`No browser test file in ${here} starts with ${picked.join(' or ')}`);
  process.exit(1);
}

const started = Date.now();
let passed = 0;
let failed = 0;
let skipped = 0;
// A test is one that had no tests inside it; a file and a describe() only group them.
const hadChild = [];
// The names of the groups around the test that runs now, by depth.
const names = [];
// What each file printed, shown only with a failure of that file.
const printed = new Map();
const failures = [];
const shortName = (file) => (file ? path.relative(here, file) : 'web/tests');

for await (const { type, data } of run({ files, concurrency: false })) {
  if (type === 'test:start') {
    if (data.nesting > 0) hadChild[data.nesting - 1] = true;
    hadChild[data.nesting] = false;
    names[data.nesting] = data.name;
  } else if (type === 'test:stdout' || type === 'test:stderr') {
    const key = data.file ?? '';
    printed.set(key, (printed.get(key) ?? '') + data.message);
  } else if (type === 'test:pass' || type === 'test:fail') {
    const leaf = !hadChild[data.nesting];
    const name = [...names.slice(0, data.nesting), data.name].join(' › ');
    const error = data.details?.error;
    if (data.skip !== undefined) {
      skipped++;
      console.log(`Skipped ${shortName(data.file)}: ${name}: ${typeof data.skip === 'string' ? data.skip : 'no reason given'}`);
    } else if (type === 'test:pass') {
      if (leaf) passed++;
    } else if (leaf || (error && error.failureType !== 'subtestsFailed')) {
      // A failing group without a failing test of its own failed in its hooks or its file.
      failed++;
      failures.push({ file: data.file, name, error });
      const cause = error?.cause ?? error;
      // node's own frames say nothing about the game.
      const text = inspect(cause, { depth: 4 }).split('\n').filter((line) => !/^\s+at (?:.*\()?node:[^)]*\)?$/.test(line));
      console.log(`FAILED ${shortName(data.file)}: ${name}`);
      console.log(text.join('\n').replace(/^/gm, '  '));
    }
  }
}

for (const file of new Set(failures.map((f) => f.file ?? ''))) {
  const text = printed.get(file);
  if (text) console.log(`What ${shortName(file)} printed:\n${text.replace(/\n?$/, '\n')}`);
}
const seconds = Math.round((Date.now() - started) / 1000);
const parts = [`${passed} passed`];
if (failed) parts.push(`${failed} failed`);
if (skipped) parts.push(`${skipped} skipped`);
console.log(`Browser tests: ${parts.join(', ')} in ${files.length} files (${seconds} s)`);
process.exitCode = failed > 0 || passed === 0 ? 1 : 0;
