// The browser test of the player's page: Debian's chromium, headless, driven through its
// DevTools protocol by puppeteer-core, over the page opened from disk. What the page
// shows and offers for download is compared with what the talvenrode command says and
// writes on the same files, byte for byte.
//   TALVENRODE=build/toolkit/talvenrode TALVENRODE_PAGE=build-web/web/talvenrode.html
//   TALVENRODE_SAMPLE=build/sample/sample.d88
//   TALVENRODE_FIXTURES=build/web/test/talvenrode-page-fixtures node --test page_test.mjs
// CHROMIUM names the browser (else chromium on PATH); TALVENRODE_SCREENSHOT, a PNG to
// write of the page after a patch was carried over.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launch } from './browser.mjs';

/// The file the environment variable `name` names; it must be there.
const env = (name) => {
  if (!process.env[name]) throw new Error(name + ' is not set');
  const path = resolve(process.env[name]);
  if (!existsSync(path)) throw new Error(name + ': ' + path + ' is not there; build it first');
  return path;
};
const talvenrodePath = env('TALVENRODE');
const pageUrl = pathToFileURL(env('TALVENRODE_PAGE')).href;
const work = mkdtempSync(join(tmpdir(), 'talvenrode-page-'));
const PROGRAM = 'talvenrode: ';

/// Runs the command in the work directory, as a player would on the same files.
function talvenrode(...args) {
  const run = spawnSync(talvenrodePath, args, { cwd: work, maxBuffer: 1 << 30 });
  return { status: run.status, out: run.stdout, err: run.stderr.toString() };
}
const lines = (err) => err.split('\n').filter((l) => l).map((l) => l.replace(PROGRAM, ''));
const file = (name) => join(work, name);

let browser;
let page;
let cdp;
const requests = [];
let downloadCount = 0;

/// Loads the page afresh and waits until it is ready to take a file.
async function load() {
  await page.goto(pageUrl);
  await page.waitForFunction(() => window.talvenrodeReady !== undefined, { timeout: 30000 });
}

/// Does `act` and waits until the page has done the work it started.
async function andWait(act) {
  const done = await page.evaluate(() => window.talvenrodeDone || 0);
  await act();
  await page.waitForFunction((n) => (window.talvenrodeDone || 0) > n, { timeout: 120000 }, done);
}

/// Chooses the file `name` in the input `id`, even if it was chosen there before, and
/// waits for the work that starts, if `works`.
async function choose(id, name, works = true) {
  const input = await page.$('#' + id);
  await input.evaluate((e) => { e.value = ''; });
  if (works) await andWait(() => input.uploadFile(file(name)));
  else await input.uploadFile(file(name));
}

/// Clicks the link `id` (or presses Enter on it, `byKey`) and returns the file it downloads.
async function download(id, byKey = false) {
  const dir = join(work, 'downloads-' + ++downloadCount);
  mkdirSync(dir);
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
  const name = await page.$eval('#' + id, (a) => a.download);
  if (byKey) await page.keyboard.press('Enter');
  else await page.click('#' + id);
  for (let i = 0; i < 600; ++i) {
    const there = readdirSync(dir);
    if (there.length === 1 && there[0] === name) return { name, bytes: readFileSync(join(dir, name)) };
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('no download of ' + name + ' in ' + dir + ': ' + readdirSync(dir));
}

const messages = (id) => page.$$eval('#' + id + ' p', (ps) => ps.map((p) => p.textContent));
const shown = (id) => page.$eval('#' + id, (e) => !e.hidden);

/// Presses Tab until the control `id` has the focus.
async function tabTo(id) {
  for (let i = 0; i < 50; ++i) {
    await page.keyboard.press('Tab');
    if (await page.evaluate(() => document.activeElement?.id) === id) return;
  }
  throw new Error('Tab does not reach #' + id);
}

before(async () => {
  const fixtures = spawnSync(env('TALVENRODE_FIXTURES'), [work]);
  assert.equal(fixtures.status, 0, fixtures.stderr.toString());
  copyFileSync(env('TALVENRODE_SAMPLE'), file('sample.d88'));
  copyFileSync(file('six.d88'), file('-six.d88'));
  browser = await launch(join(work, 'profile'));
  page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 900 });
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => { throw error; });
  cdp = await page.createCDPSession();
  await load();
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

describe('open a dump', () => {
  // A name that starts with "-" is a file's, not an option.
  // Of five images, the tables and the map are shown when their summaries are opened.
  for (const name of ['sample.d88', 'six.d88', '-six.d88', 'five.d88']) {
    test(name + ': the list\'s figures and the map are what list --json and map --svg say', async () => {
      await choose('dump', name);
      const closed = await page.$$eval('#images details:not([open]), #map-details:not([open])', (d) => d.length);
      assert.equal(closed, name === 'five.d88' ? 6 : 0);
      for (const summary of await page.$$('#images summary, #map-details summary')) {
        if (await summary.evaluate((s) => s.parentElement.open)) continue;
        await summary.focus();
        await page.keyboard.press('Enter');
      }
      await page.waitForFunction(() => document.querySelectorAll('details:not([open])').length === 0);
      const argument = name.startsWith('-') ? './' + name : name;
      const expected = JSON.parse(talvenrode('list', '--json', argument).out);
      // A details element fills itself on its toggle event, which comes as a task of its own.
      await page.waitForFunction((n) => document.querySelectorAll('#images table').length === n,
        {}, expected.images.length);
      const images = await page.$$eval('#images table', (tables) => tables.map((table) => ({
        caption: table.caption.textContent,
        rows: [...table.tBodies].flatMap((b) => [...b.rows].map((r) => [...r.cells].map((c) => c.textContent))),
      })));
      assert.equal(images.length, expected.images.length);
      expected.images.forEach((image, i) => {
        const what = image.game_disk
          ? 'disk ' + image.disk_number + ' of the game'
          : 'not a disk of the game (' + image.why + ')';
        const caption = 'Image ' + image.index + ' “' + image.name + '”: ' + what;
        assert.equal(images[i].caption.slice(0, caption.length), caption);
        const keys = ['slot', 'name', 'track', 'offset', 'size', 'room', 'grow_room', 'readable', 'state', 'crc32'];
        assert.deepEqual(images[i].rows.map((row) => row.map((cell) => cell.replaceAll(',', ''))),
          image.files.map((f) => keys.map((k) => (f[k] === null ? '-' : String(f[k])))));
      });
      const map = talvenrode('map', '--svg', '-', argument);
      assert.deepEqual(await messages('list-messages'), lines(map.err));
      assert.deepEqual((await download('map-download')).bytes, map.out);
      const titles = (map.out.toString().match(/<title>/g) || []).length;
      await page.waitForFunction((n) => document.querySelectorAll('#map svg title').length === n,
        {}, titles);
    });
  }
});

describe('apply a patch', () => {
  before(async () => {
    assert.equal(talvenrode('patch', 'create', 'six.d88', 'six-translated.d88', '-o', 'six.bps').status, 0);
    await choose('patch', 'six.bps');
  });
  test('the patch is first shown as patch info shows it', async () => {
    const info = talvenrode('patch', 'info', 'six.bps');
    assert.equal(await page.$eval('#patch-info', (e) => e.textContent), info.out.toString());
  });
  const cases = [
    { dump: 'six.d88', why: 'the patch\'s own source' },
    { dump: 'six-protected.d88', why: 'another write-protect flag, with its warning' },
    { dump: 'six-other.d88', why: 'a file the patch does not change differs' },
    { dump: 'six-refused.d88', why: 'a file the patch changes differs: refused' },
  ];
  for (const { dump, why } of cases) {
    test(dump + ': ' + why, async () => {
      const output = dump.replace('.d88', ' (patched).d88');
      rmSync(file(output), { force: true });
      const expected = talvenrode('patch', 'apply', dump, 'six.bps', '-o', output);
      await choose('dump', dump);
      assert.equal(await shown('apply-download'), false, 'what was patched before is not offered');
      await andWait(() => page.click('#apply'));
      assert.deepEqual(await messages('apply-messages'), lines(expected.err));
      if (expected.status === 0) {
        assert.ok(expected.err === '' || dump !== 'six.d88');
        const got = await download('apply-download');
        assert.equal(got.name, output);
        assert.deepEqual(got.bytes, readFileSync(file(output)));
        if (process.env.TALVENRODE_SCREENSHOT && dump === 'six-protected.d88') {
          const section = await page.$('section[aria-labelledby="apply-heading"]');
          await section.screenshot({ path: process.env.TALVENRODE_SCREENSHOT });
        }
      } else {
        assert.equal(await shown('apply-download'), false, 'a refused dump offers no download');
        assert.equal(await shown('apply-advice'), true);
        assert.match(await page.$eval('#status-text', (e) => e.textContent), /^Not patched: /);
      }
    });
  }
});

describe('apply with --relocate', () => {
  // The patch moves file 3 to track 5, where these dumps hold a save area.
  before(async () => {
    assert.equal(talvenrode('patch', 'create', 'six.d88', 'six-moved.d88', '-o', 'six-moved.bps').status, 0);
    await choose('patch', 'six-moved.bps');
  });
  /// Applies the patch to `dump` by the button, and checks that it is refused as patch
  /// apply refuses it, with nothing to download; whether the page offers --relocate.
  const refused = async (dump) => {
    const expected = talvenrode('patch', 'apply', dump, 'six-moved.bps', '-o', dump.replace('.d88', ' (patched).d88'));
    assert.equal(expected.status, 1);
    await choose('dump', dump);
    await andWait(() => page.click('#apply'));
    assert.deepEqual(await messages('apply-messages'), lines(expected.err));
    assert.equal(await shown('apply-download'), false, 'a refused dump offers no download');
    assert.match(await page.$eval('#status-text', (e) => e.textContent), /^Not patched: /);
    return { relocatable: expected.err.includes('; --relocate places it in free space instead'),
      offered: await shown('relocate-offer') };
  };
  test('six-saved-other.d88: a refusal that --relocate does not mend offers no --relocate', async () => {
    assert.deepEqual(await refused('six-saved-other.d88'), { relocatable: true, offered: false });
    assert.equal(await shown('apply-advice'), true);
  });
  test('six-saved.d88: refused, then applied with --relocate by keyboard, as patch apply --relocate writes', async () => {
    assert.deepEqual(await refused('six-saved.d88'), { relocatable: true, offered: true });
    assert.equal(await shown('apply-advice'), false);
    // The risk, in the README's words.
    const readme = readFileSync(new URL('../../README.md', import.meta.url), 'utf8').replace(/\s+/g, ' ');
    const risk = readme.match(/The catalogue entry points to the new place, [^.]*\./)[0];
    assert.ok((await page.$eval('#relocate-risk', (e) => e.textContent)).replace(/\s+/g, ' ').includes(risk));
    const output = 'six-saved (patched).d88';
    rmSync(file(output), { force: true });
    const expected = talvenrode('patch', 'apply', 'six-saved.d88', 'six-moved.bps', '-o', output, '--relocate');
    assert.equal(expected.status, 0, expected.err);
    await page.focus('#apply');
    await tabTo('relocate');
    await andWait(() => page.keyboard.press('Enter'));
    assert.deepEqual(await messages('apply-messages'), [...lines(expected.err), ...lines(expected.out.toString())]);
    assert.equal(await shown('relocate-offer'), false);
    await tabTo('apply-download');
    const got = await download('apply-download', true);
    assert.equal(got.name, output);
    assert.deepEqual(got.bytes, readFileSync(file(output)));
  });
});

test('make a patch: the .bps is what patch create writes', async () => {
  const expected = talvenrode('patch', 'create', 'six.d88', 'six-translated.d88', '-o', 'six-translated.bps');
  assert.equal(expected.status, 0);
  await choose('original', 'six.d88', false);
  await choose('modified', 'six-translated.d88', false);
  await andWait(() => page.click('#create'));
  const got = await download('create-download');
  assert.equal(got.name, 'six-translated.bps');
  assert.deepEqual(got.bytes, readFileSync(file('six-translated.bps')));
  assert.deepEqual(await messages('create-messages'), [...lines(expected.err), ...lines(expected.out.toString())]);
});

test('by keyboard alone: Tab and Enter through the apply path', async () => {
  await load();
  const pick = async (id, name) => {
    await tabTo(id);
    await andWait(async () => {
      // Now and then headless chromium lets a key press on a file input pass without
      // opening the chooser; the player would press it again, and so does the test.
      for (let tries = 1; ; ++tries) {
        try {
          const [chooser] = await Promise.all([
            page.waitForFileChooser({ timeout: 5000 }), page.keyboard.press('Enter')]);
          await chooser.accept([file(name)]);
          return;
        } catch (error) {
          if (tries === 3) throw error;
        }
      }
    });
  };
  await pick('dump', 'six-protected.d88');
  await pick('patch', 'six.bps');
  await tabTo('apply');
  await andWait(() => page.keyboard.press('Enter'));
  await tabTo('apply-download');
  const got = await download('apply-download', true);
  talvenrode('patch', 'apply', 'six-protected.d88', 'six.bps', '-o', 'keyboard.d88');
  assert.deepEqual(got.bytes, readFileSync(file('keyboard.d88')));
  const labelled = await page.$$eval('input, button', (controls) =>
    controls.filter((c) => !(c.labels?.length || c.textContent.trim())).map((c) => c.id));
  assert.deepEqual(labelled, [], 'every control has a label');
});

test('a dump and a patch dropped on the page together are taken as such', async () => {
  await load();
  const files = ['six.bps', 'six-other.d88'].map((name) => [name, readFileSync(file(name)).toString('base64')]);
  const done = await page.evaluate(() => window.talvenrodeDone || 0);
  await page.evaluate((files) => {
    const transfer = new DataTransfer();
    for (const [name, base64] of files) {
      transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
    }
    document.querySelector('main').dispatchEvent(
      new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files);
  await page.waitForFunction((n) => (window.talvenrodeDone || 0) >= n + 2, { timeout: 60000 }, done);
  assert.equal(await page.$eval('#dump', (e) => e.files[0]?.name), 'six-other.d88');
  assert.equal(await page.$eval('#patch', (e) => e.files[0]?.name), 'six.bps');
  assert.equal(await page.$$eval('#images table', (t) => t.length), 2);
  assert.equal(await page.$eval('#patch-info', (e) => e.textContent), talvenrode('patch', 'info', 'six.bps').out.toString());
  assert.equal(await page.$eval('#apply', (e) => e.disabled), false);
});

test('readable at 320 px wide, in the light and the dark scheme', async () => {
  const background = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  await page.setViewport({ width: 320, height: 640 });
  try {
    const seen = [];
    for (const scheme of ['light', 'dark']) {
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
      await choose('dump', 'sample.d88');
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 320), scheme);
      seen.push(await background());
      // The map keeps its own colours: its background is drawn white in either scheme.
      assert.equal(await page.$eval('#map svg rect', (r) => r.getAttribute('fill')), '#FFFFFF');
    }
    assert.notEqual(seen[0], seen[1]);
  } finally {
    await page.emulateMediaFeatures([]);
    await page.setViewport({ width: 1000, height: 900 });
  }
});

test('no request leaves the page, and its policy refuses one', async () => {
  const refused = await page.evaluate(() => fetch('https://example.org/').then(() => false, () => true));
  assert.equal(refused, true);
  const others = requests.filter((url) => url !== pageUrl && !url.startsWith('blob:') && !url.startsWith('data:'));
  assert.deepEqual(others, []);
  assert.ok(requests.includes(pageUrl));
});
