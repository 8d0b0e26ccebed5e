// The player's page: picks and drops files, sends each piece of work to the Worker, which
// runs the talvenrode command on them, and shows what the command says. The page itself
// only lays out the command's answers: list --json's figures as tables, map --svg's
// picture inline, and the words of patch info, apply and create as they are.
'use strict';

const WORKER_SOURCE = '@WORKER@';

const PROGRAM = 'talvenrode: ';
const $ = (id) => document.getElementById(id);

// ---- The Worker ----------------------------------------------------------------------

const worker = new Worker(URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' })));
const pending = new Map();
let nextId = 1;
let busy = false;

worker.onmessage = (event) => {
  const message = event.data;
  if ('ready' in message) {
    if (message.ready) {
      window.talvenrodeReady = performance.now();
      setBusy(false, 'Ready: pick a D88 file, or drop one on the page.');
    } else {
      say('The page cannot start here: ' + message.failed, 'error');
    }
    return;
  }
  const request = pending.get(message.id);
  if (!request) return;
  if ('progress' in message) {
    $('status-text').textContent = message.progress + '…';
    return;
  }
  pending.delete(message.id);
  if ('failed' in message) {
    request.reject(new Error(message.failed));
  } else {
    window.talvenrodeWorkMs = message.result.ms;  // what the benchmark reads
    request.resolve(message.result);
  }
};

/// Sends `op` with `data` to the Worker; the answer, once the work is done.
function ask(op, data) {
  const id = nextId++;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    worker.postMessage({ id, op, ...data });
  });
}

// ---- What the page says --------------------------------------------------------------

/// Puts `text` in the live region, which a screen reader announces.
function say(text, kind) {
  const status = $('status-text');
  status.textContent = text;
  status.className = kind || '';
}

const controls = ['dump', 'patch', 'original', 'modified'];

function setBusy(on, text) {
  busy = on;
  $('progress').hidden = !on;
  for (const id of controls) $(id).disabled = on;
  updateButtons();
  if (text) say(text);
}

function updateButtons() {
  $('apply').disabled = busy || !state.dump || !state.patch;
  $('relocate').disabled = busy || !state.dump || !state.patch;
  $('create').disabled = busy || !state.original || !state.modified;
}

/// The command's messages on standard error, one element each, without its name; those
/// that are not warnings are errors where the command failed, else notes.
function showMessages(container, lines, failed) {
  container.replaceChildren();
  for (const line of lines) {
    const text = line.startsWith(PROGRAM) ? line.slice(PROGRAM.length) : line;
    const p = document.createElement('p');
    p.className = 'message ' + (text.startsWith('warning: ') ? 'warning' : failed ? 'error' : 'note');
    p.textContent = text;
    container.append(p);
  }
}

function linesOf(err) {
  return err.split('\n').filter((line) => line);
}

function count(n, one, many) {
  return grouped(n) + ' ' + (n === 1 ? one : many);
}

/// A number as the command line writes it: 1,234,567.
function grouped(n) {
  return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

let downloads = {};

/// Offers `bytes` for download as `name` from the link `id`.
function offer(id, bytes, name, label) {
  if (downloads[id]) URL.revokeObjectURL(downloads[id]);
  downloads[id] = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = $(id);
  link.href = downloads[id];
  link.download = name;
  link.textContent = label;
  link.hidden = false;
}

function withdraw(id) {
  if (downloads[id]) URL.revokeObjectURL(downloads[id]);
  delete downloads[id];
  $(id).hidden = true;
  $(id).removeAttribute('href');
}

// ---- The files -----------------------------------------------------------------------

const state = { dump: null, patch: null, original: null, modified: null };

async function read(file) {
  return { name: file.name, bytes: await file.arrayBuffer() };
}

/// "game (patched).d88" for "game.d88".
function patchedName(name) {
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  return stem + ' (patched)' + (dot > 0 ? name.slice(dot) : '.d88');
}

/// "game.bps" for "game.d88".
function patchName(name) {
  const dot = name.lastIndexOf('.');
  return (dot > 0 ? name.slice(0, dot) : name) + '.bps';
}

async function work(text, job) {
  setBusy(true, text);
  try {
    await job();
  } catch (error) {
    say('Something went wrong in the page: ' + error.message, 'error');
  } finally {
    window.talvenrodeDone = (window.talvenrodeDone || 0) + 1;  // what the browser test waits for
    busy = false;
    $('progress').hidden = true;
    for (const id of controls) $(id).disabled = false;
    updateButtons();
  }
}

// ---- 1. Open a dump ------------------------------------------------------------------

function imageHeading(image) {
  const what = image.game_disk
    ? 'disk ' + image.disk_number + ' of the game, ' + count(image.files.length, 'file', 'files')
    : 'not a disk of the game (' + image.why + ')';
  return 'Image ' + image.index + ' “' + image.name + '”: ' + what;
}

const COLUMNS = [
  ['slot', 'slot'], ['name', 'name'], ['track', 'track'], ['offset', 'offset'],
  ['size', 'size'], ['room', 'room'], ['grow_room', '--grow room'], ['readable', 'readable'],
  ['state', 'state'], ['crc32', 'CRC-32'],
];

// A D88 file of many disks would freeze the page while its tables are laid out: only
// those of a few images are shown at once, the others when their summary is opened.
const SHOWN_AT_ONCE = 4;

/// An image: its heading as a summary, which shows its table of files when opened.
function imageDetails(image, open) {
  const details = document.createElement('details');
  details.className = 'image';
  const summary = document.createElement('summary');
  summary.textContent = imageHeading(image);
  details.append(summary);
  const fill = () => {
    if (details.childElementCount === 1) details.append(imageTable(image));
  };
  details.addEventListener('toggle', () => { if (details.open) fill(); });
  if (open) {
    fill();
    details.open = true;
  }
  return details;
}

function imageTable(image) {
  const wrap = document.createElement('div');
  wrap.className = 'table';
  const table = document.createElement('table');
  const caption = table.createCaption();
  caption.textContent = imageHeading(image);
  caption.className = 'visually-hidden';
  const facts = document.createElement('p');
  facts.textContent = 'At offset ' + grouped(image.offset) + ', ' + count(image.size, 'byte', 'bytes') +
    ', media 0x' + image.media.toString(16).padStart(2, '0');
  if (image.files.length) {
    const head = table.createTHead().insertRow();
    for (const [, label] of COLUMNS) {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = label;
      head.append(th);
    }
    const body = table.createTBody();
    for (const file of image.files) {
      const row = body.insertRow();
      for (const [key] of COLUMNS) {
        const value = file[key];
        row.insertCell().textContent =
          value === null ? '-' : typeof value === 'number' && key !== 'slot' && key !== 'track' ? grouped(value) : String(value);
      }
    }
  }
  wrap.append(facts, table);
  return wrap;
}

function showMap(svgText) {
  const map = $('map');
  map.replaceChildren();
  if (!svgText) return;
  const svg = new DOMParser().parseFromString(svgText, 'image/svg+xml').documentElement;
  if (svg.nodeName !== 'svg') return;
  svg.setAttribute('role', 'img');
  svg.setAttribute('aria-label', 'The disk map: where each file lies, what is free and what is damaged');
  map.append(document.importNode(svg, true));
}

async function openDump(file) {
  state.dump = null;
  // What was applied to the dump before is not what applies to this one.
  $('apply-result').hidden = true;
  withdraw('apply-download');
  await work('Opening ' + file.name, async () => {
    const dump = await read(file);
    const { list, map } = await ask('open', { dump });
    $('listing').hidden = false;
    // map repeats what list says of the input; its notes of images without a map are new.
    const said = linesOf(list.err);
    showMessages($('list-messages'),
      [...said, ...linesOf(map.err).filter((line) => !said.includes(line))], list.status !== 0);
    const images = $('images');
    images.replaceChildren();
    withdraw('map-download');
    if (list.status !== 0) {
      showMap('');
      say(file.name + ' cannot be opened: ' + firstLine(list.err), 'error');
      return;
    }
    const document_ = JSON.parse(list.out);
    const few = document_.images.length <= SHOWN_AT_ONCE;
    for (const image of document_.images) images.append(imageDetails(image, few));
    // The map too is drawn at once for a few images, else when its summary is opened.
    const details = $('map-details');
    details.open = false;
    details.ontoggle = () => { if (details.open && !$('map').firstChild) showMap(map.status === 0 ? map.out : ''); };
    if (few) {
      showMap(map.status === 0 ? map.out : '');
      details.open = true;
    } else {
      showMap('');
    }
    if (map.status === 0) {
      offer('map-download', new TextEncoder().encode(map.out), patchName(file.name).replace(/\.bps$/, '.svg'),
        'Download the map (SVG)');
    }
    state.dump = dump;
    const games = document_.images.filter((image) => image.game_disk).length;
    say('Opened ' + file.name + ': ' + count(document_.images.length, 'image', 'images') + ', ' +
      count(games, 'disk', 'disks') + ' of the game.');
  });
}

function firstLine(err) {
  const line = err.split('\n').find((l) => l && !l.startsWith(PROGRAM + 'warning: ')) || err.split('\n')[0] || '';
  return line.startsWith(PROGRAM) ? line.slice(PROGRAM.length) : line;
}

// ---- 2. Apply a patch ----------------------------------------------------------------

async function pickPatch(file) {
  state.patch = null;
  $('apply-result').hidden = true;
  withdraw('apply-download');
  await work('Reading ' + file.name, async () => {
    const patch = await read(file);
    const { info } = await ask('info', { patch });
    const shown = $('patch-info');
    shown.hidden = false;
    shown.textContent = info.out + info.err.split('\n').map((l) => l.replace(PROGRAM, '')).join('\n');
    if (info.status !== 0) {
      say(file.name + ' cannot be used: ' + firstLine(info.err), 'error');
      return;
    }
    state.patch = patch;
    say(info.out.split('\n')[0] + (state.dump ? '. Ready to apply.' : '. Now open your dump.'));
  });
}

// How patch apply ends the line of a file it would write over what the dump holds, where
// --relocate would place the file anew instead.
const RELOCATABLE = '; --relocate places it in free space instead';

/// Whether `--relocate` mends every refusal in `err`: each of its errors (but the last,
/// which says that nothing was written) names it.
function relocateMends(err) {
  const errors = linesOf(err).filter((line) => !line.startsWith(PROGRAM + 'warning: ')).slice(0, -1);
  return errors.length > 0 && errors.every((line) => line.endsWith(RELOCATABLE));
}

/// Applies the patch as `patch apply` does, or as `patch apply --relocate` does.
async function applyPatch(relocate) {
  const output = patchedName(state.dump.name);
  withdraw('apply-download');
  $('relocate-offer').hidden = true;
  const how = relocate ? ' with --relocate' : '';
  await work('Applying ' + state.patch.name + ' to ' + state.dump.name + how, async () => {
    const { apply, bytes } = await ask('apply', { dump: state.dump, patch: state.patch, output, relocate });
    $('apply-result').hidden = false;
    const messages = $('apply-messages');
    showMessages(messages, linesOf(apply.err), apply.status !== 0);
    const advice = $('apply-advice');
    if (apply.status === 0 && bytes) {
      advice.hidden = true;
      // What was written: where each file placed anew went, and where the patch puts it.
      if (relocate) {
        for (const line of linesOf(apply.out)) {
          const p = document.createElement('p');
          p.className = 'message';
          p.textContent = line;
          messages.append(p);
        }
      }
      offer('apply-download', bytes, output, 'Download ' + output);
      const warned = apply.err.includes(PROGRAM + 'warning: ');
      say('Patched' + how + ': ' + apply.out.trim().split('\n').pop() +
        (warned ? ' (with warnings, shown below).' : '.'));
    } else if (!relocate && relocateMends(apply.err)) {
      advice.hidden = true;
      $('relocate-offer').hidden = false;
      say('Not patched: ' + firstLine(apply.err) + '. Below, the page offers to apply it with ' +
        'those files placed anew in free space, and says the risk.', 'error');
    } else {
      advice.hidden = false;
      advice.textContent = 'Nothing was written. Check that the dump is the one the patch is for ' +
        '(the patch\'s notes, or whoever made it, say which), or ask for a patch made from a dump ' +
        'like yours; the lines above say where yours differs.';
      say('Not patched' + how + ': ' + firstLine(apply.err), 'error');
    }
  });
}

// ---- 3. Make a patch -----------------------------------------------------------------

async function createPatch() {
  const output = patchName(state.modified.name);
  withdraw('create-download');
  await work('Making a patch from ' + state.original.name + ' to ' + state.modified.name, async () => {
    const [original, modified] = [await read(state.original), await read(state.modified)];
    const { create, bytes } = await ask('create', { original, modified, output });
    $('create-result').hidden = false;
    const messages = $('create-messages');
    showMessages(messages, linesOf(create.err), create.status !== 0);
    for (const line of create.out.split('\n')) {
      if (!line) continue;
      const p = document.createElement('p');
      p.className = 'message';
      p.textContent = line;
      messages.append(p);
    }
    if (create.status === 0 && bytes) {
      offer('create-download', bytes, output, 'Download ' + output);
      say('Made ' + output + '.');
    } else {
      say('No patch made: ' + firstLine(create.err), 'error');
    }
  });
}

// ---- Controls ------------------------------------------------------------------------

$('dump').addEventListener('change', (e) => { if (e.target.files[0]) openDump(e.target.files[0]); });
$('patch').addEventListener('change', (e) => { if (e.target.files[0]) pickPatch(e.target.files[0]); });
$('original').addEventListener('change', (e) => { state.original = e.target.files[0] || null; updateButtons(); });
$('modified').addEventListener('change', (e) => { state.modified = e.target.files[0] || null; updateButtons(); });
$('apply').addEventListener('click', () => { if (!busy && state.dump && state.patch) applyPatch(false); });
$('relocate').addEventListener('click', () => { if (!busy && state.dump && state.patch) applyPatch(true); });
$('create').addEventListener('click', () => { if (!busy && state.original && state.modified) createPatch(); });

/// A file dropped anywhere but on a file input: a .bps is the patch, anything else the dump.
function dropped(file) {
  const input = $(/\.bps$/i.test(file.name) ? 'patch' : 'dump');
  const transfer = new DataTransfer();
  transfer.items.add(file);
  input.files = transfer.files;
  input.dispatchEvent(new Event('change'));
}

// A file input takes a file dropped on it itself.
const onInput = (e) => e.target instanceof HTMLInputElement && e.target.type === 'file';
document.addEventListener('dragover', (e) => { if (!onInput(e)) e.preventDefault(); });
document.addEventListener('drop', async (e) => {
  if (onInput(e)) return;
  e.preventDefault();
  if (busy) return;
  const files = [...e.dataTransfer.files];
  const patch = files.find((f) => /\.bps$/i.test(f.name));
  const dump = files.find((f) => !/\.bps$/i.test(f.name));
  if (dump) dropped(dump);
  if (patch) {
    while (busy) await new Promise((r) => setTimeout(r, 50));
    dropped(patch);
  }
});
