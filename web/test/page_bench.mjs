// The page's figures on the benchmark's 64-disk workload with every file edited, against
// the native talvenrode command in the same run: the page's apply and its opening (list
// --json and map --svg made in the Worker, without the browser's layout of them), its
// size, and the time from opening it to ready to take a file. Prints a Markdown table.
//   node page_bench.mjs TALVENRODE PAGE.html WORKLOAD_TOOL WORK_DIR [RUNS]
import { spawnSync } from 'node:child_process';
import { mkdirSync, rmSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch } from './browser.mjs';

const [talvenrode, pagePath, workloadTool, workDir] = process.argv.slice(2, 6).map((p) => resolve(p));
const runs = Number(process.argv[6] || 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const seconds = (ms) => (ms / 1000).toFixed(3) + ' s';

function run(program, args, cwd = workDir) {
  const began = performance.now();
  const result = spawnSync(program, args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
  if (result.status !== 0) throw new Error(program + ' ' + args.join(' ') + ': ' + result.stderr);
  return performance.now() - began;
}

rmSync(workDir, { recursive: true, force: true });
mkdirSync(workDir, { recursive: true });
run(workloadTool, [workDir]);
run(talvenrode, ['extract', 'input.d88', '-C', 'edited']);
run(workloadTool, ['--edit', join(workDir, 'edited')]);
run(talvenrode, ['insert', 'input.d88', '-C', 'edited', '-o', 'modified.d88']);
run(talvenrode, ['patch', 'create', 'input.d88', 'modified.d88', '-o', 'every-file.bps']);

const browser = await launch(join(workDir, 'profile'));
const page = await browser.newPage();
const url = pathToFileURL(pagePath).href;
const native = { apply: [], open: [] };
const web = { apply: [], open: [], openShown: [], applyShown: [], ready: [] };

async function andWait(act) {
  const done = await page.evaluate(() => window.talvenrodeDone || 0);
  const began = performance.now();
  await act();
  await page.waitForFunction((n) => (window.talvenrodeDone || 0) > n, { timeout: 600000 }, done);
  return { wall: performance.now() - began, work: await page.evaluate(() => window.talvenrodeWorkMs) };
}

for (let i = 0; i < runs; ++i) {
  native.apply.push(run(talvenrode, ['patch', 'apply', 'input.d88', 'every-file.bps', '-o', 'out.d88']));
  native.open.push(run(talvenrode, ['list', '--json', 'input.d88']) +
                   run(talvenrode, ['map', '--svg', 'map.svg', 'input.d88']));
  await page.goto(url);
  await page.waitForFunction(() => window.talvenrodeReady !== undefined, { timeout: 60000 });
  web.ready.push(await page.evaluate(() => window.talvenrodeReady));
  const opened = await andWait(async () => (await page.$('#dump')).uploadFile(join(workDir, 'input.d88')));
  web.open.push(opened.work);
  web.openShown.push(opened.wall);
  await andWait(async () => (await page.$('#patch')).uploadFile(join(workDir, 'every-file.bps')));
  const applied = await andWait(() => page.click('#apply'));
  web.apply.push(applied.work);
  web.applyShown.push(applied.wall);
  const said = await page.$eval('#status-text', (e) => e.textContent);
  if (!said.startsWith('Patched: ')) throw new Error('the page did not patch: ' + said);
}
await browser.close();

const ratio = (a, b) => (median(a) / median(b)).toFixed(2);
const size = statSync(pagePath).size;
console.log(`| | page | native talvenrode | ratio | target |
|---|---|---|---|---|
| apply, every file edited (median of ${runs}) | ${seconds(median(web.apply))} (${seconds(median(web.applyShown))} with the page's own work) | ${seconds(median(native.apply))} | **${ratio(web.apply, native.apply)}** | ≤ 3 |
| open: list and the map's SVG made | ${seconds(median(web.open))} (${seconds(median(web.openShown))} shown, with the tables and the map laid out) | ${seconds(median(native.open))} (list --json + map --svg) | **${ratio(web.open, native.open)}** | ≤ 3 |
| the page's files | ${size.toLocaleString('en-US')} bytes, one file | | | ≤ 2 MB |
| opening the page to ready to take a file | ${seconds(median(web.ready))} | | | |`);
