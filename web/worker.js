// The page's Worker: each request runs the talvenrode commands (module.js, which the page
// puts before this script) in a fresh instance of the module, so that the memory one D88
// file took is given back before the next is read; the next instance is started as soon
// as a request is done, so that a request does not wait for it. The files are handed to
// the module as bytes under their own names, which the commands' messages then use; the
// module has no file system.
'use strict';

const decoder = new TextDecoder();

/// A new instance of the module, started.
function instance() {
  return createTalvenrode({ print() {}, printErr() {} });
}

/// `text` as a C string in the module's memory, which the caller frees.
function cString(module, text) {
  const size = module.lengthBytesUTF8(text) + 1;
  const pointer = module._malloc(size);
  module.stringToUTF8(text, pointer, size);
  return pointer;
}

/// Hands `file` ({name, bytes}) to the module as file `which` (0: the dump or a patch's
/// original, 1: the patch or the modified D88 file), which the commands call by its name.
function hand(module, which, file) {
  const name = cString(module, file.name);
  const at = module._talvenrode_page_file(which, name, file.bytes.byteLength);
  module._free(name);
  module.HEAPU8.set(new Uint8Array(file.bytes), at);
}

/// Runs the module's command `name` with `args` (numbers or strings): its exit status,
/// standard output as bytes, standard error as text, the file it wrote (or null), and how
/// long it took.
function run(module, name, ...args) {
  const strings = [];
  const values = args.map((arg) => {
    if (typeof arg !== 'string') return arg;
    strings.push(cString(module, arg));
    return strings[strings.length - 1];
  });
  const began = performance.now();
  const status = module['_talvenrode_page_' + name](...values);
  const ms = performance.now() - began;
  strings.forEach((pointer) => module._free(pointer));
  const output = (which) => {
    const at = module._talvenrode_page_output(which);
    return module.HEAPU8.slice(at, at + module._talvenrode_page_output_size(which));
  };
  const file = output(2);
  return { status, out: output(0), err: decoder.decode(output(1)), file: file.length ? file : null, ms };
}

function text(result) {
  return { status: result.status, out: decoder.decode(result.out), err: result.err, ms: result.ms };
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
    hand(module, 0, data.dump);
    progress('Listing ' + data.dump.name);
    const list = text(run(module, 'list'));
    progress('Drawing the map of ' + data.dump.name);
    const map = text(run(module, 'map'));
    return { list, map };
  },
  // What `patch info` says of the patch.
  async info(data, progress) {
    const module = await start();
    progress('Reading ' + data.patch.name);
    hand(module, 0, data.patch);
    return { info: text(run(module, 'info')) };
  },
  // `patch apply DUMP PATCH -o OUTPUT`, with `--relocate` if asked, and the file it wrote.
  async apply(data, progress) {
    const module = await start();
    progress('Reading ' + data.dump.name + ' and ' + data.patch.name);
    hand(module, 0, data.dump);
    hand(module, 1, data.patch);
    progress('Applying ' + data.patch.name);
    const result = run(module, 'apply', data.output, data.relocate ? 1 : 0);
    return { apply: text(result), bytes: result.status === 0 ? result.file : null };
  },
  // `patch create ORIGINAL MODIFIED -o OUTPUT`, and the patch it wrote.
  async create(data, progress) {
    const module = await start();
    progress('Reading ' + data.original.name + ' and ' + data.modified.name);
    hand(module, 0, data.original);
    hand(module, 1, data.modified);
    progress('Making the patch');
    const result = run(module, 'create', data.output);
    return { create: text(result), bytes: result.status === 0 ? result.file : null };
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
