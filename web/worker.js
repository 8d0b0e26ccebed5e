// The page's Worker: each request runs the talvenrode command (module.js, which the page
// puts before this script) in a fresh instance of the module, so that the memory one D88
// file took is given back before the next is read; the next instance is started as soon
// as a request is done, so that a request does not wait for it. The files go into the module's file
// system in memory under their own names, which the command's messages then use.
'use strict';

const decoder = new TextDecoder();

/// A new instance of the module, started; its working directory /work, empty.
async function instance() {
  const module = await createTalvenrode({ print() {}, printErr() {} });
  module.FS.mkdir('/work');
  module.FS.chdir('/work');
  return module;
}

/// Puts `file` ({name, bytes}) into the working directory, or into `folder` below it, and
/// returns the argument that names it to the command: never an option, never "-".
function place(module, file, folder) {
  let path = file.name;
  if (folder) {
    module.FS.mkdir(folder);
    path = folder + '/' + path;
  }
  module.FS.writeFile(path, new Uint8Array(file.bytes));
  return path.startsWith('-') ? './' + path : path;
}

/// Runs `talvenrode ...args`; its exit status, standard output as bytes, standard error
/// as text, and how long it took.
function run(module, args) {
  const all = ['talvenrode', ...args];
  const pointers = all.map((arg) => {
    const size = module.lengthBytesUTF8(arg) + 1;
    const pointer = module._malloc(size);
    module.stringToUTF8(arg, pointer, size);
    return pointer;
  });
  const argv = module._malloc(4 * pointers.length);
  pointers.forEach((pointer, i) => { module.HEAPU32[(argv >> 2) + i] = pointer; });
  const began = performance.now();
  const status = module._talvenrode_page_run(all.length, argv);
  const ms = performance.now() - began;
  pointers.forEach((pointer) => module._free(pointer));
  module._free(argv);
  const output = (which) => {
    const at = module._talvenrode_page_output(which);
    return module.HEAPU8.slice(at, at + module._talvenrode_page_output_size(which));
  };
  return { status, out: output(0), err: decoder.decode(output(1)), ms };
}

function text(result) {
  return { status: result.status, out: decoder.decode(result.out), err: result.err, ms: result.ms };
}

/// The file the command wrote, as bytes, or null if it wrote none.
function written(module, path) {
  try {
    return module.FS.readFile(path);
  } catch (error) {
    return null;
  }
}

let spare = instance();

/// The instance for the next request, never used before.
function start() {
  const next = spare || instance();
  spare = null;
  return next;
}

const requests = {
  // What `list --json` and `map --svg -` say of the dump.
  async open(data, progress) {
    const module = await start();
    progress('Reading ' + data.dump.name);
    const dump = place(module, data.dump);
    progress('Listing ' + data.dump.name);
    const list = text(run(module, ['list', '--json', dump]));
    progress('Drawing the map of ' + data.dump.name);
    const map = text(run(module, ['map', '--svg', '-', dump]));
    return { list, map };
  },
  // What `patch info` says of the patch.
  async info(data, progress) {
    const module = await start();
    progress('Reading ' + data.patch.name);
    return { info: text(run(module, ['patch', 'info', place(module, data.patch)])) };
  },
  // `patch apply DUMP PATCH -o OUTPUT`, with `--relocate` if asked, and the file it wrote.
  async apply(data, progress) {
    const module = await start();
    progress('Reading ' + data.dump.name + ' and ' + data.patch.name);
    const dump = place(module, data.dump);
    const patch = place(module, data.patch, data.patch.name === data.dump.name ? 'patch' : '');
    progress('Applying ' + data.patch.name);
    const relocate = data.relocate ? ['--relocate'] : [];
    const apply = text(run(module, ['patch', 'apply', dump, patch, '-o', data.output, ...relocate]));
    const bytes = apply.status === 0 ? written(module, data.output) : null;
    return { apply, bytes };
  },
  // `patch create ORIGINAL MODIFIED -o OUTPUT`, and the patch it wrote.
  async create(data, progress) {
    const module = await start();
    progress('Reading ' + data.original.name + ' and ' + data.modified.name);
    const same = data.original.name === data.modified.name;
    const original = place(module, data.original, same ? 'original' : '');
    const modified = place(module, data.modified, same ? 'modified' : '');
    progress('Making the patch');
    const create = text(run(module, ['patch', 'create', original, modified, '-o', data.output]));
    const bytes = create.status === 0 ? written(module, data.output) : null;
    return { create, bytes };
  },
};

onmessage = async (event) => {
  const { id, op } = event.data;
  const progress = (what) => postMessage({ id, progress: what });
  try {
    const began = performance.now();
    const result = await requests[op](event.data, progress);
    result.ms = performance.now() - began;
    postMessage({ id, result }, result.bytes ? [result.bytes.buffer] : []);
  } catch (error) {
    postMessage({ id, failed: String(error && error.message ? error.message : error) });
  }
  spare = instance();
};

spare.then(
  () => postMessage({ ready: true }),
  (error) => postMessage({ ready: false, failed: String(error) }));
