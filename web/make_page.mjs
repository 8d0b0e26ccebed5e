// Makes the page one HTML file: page.html with page.css as its style and page.js as its
// script, in which the Worker's source, module.js then worker.js, is a string; and a
// Content-Security-Policy that lets the page run just that script and style, make its
// Worker from a Blob, compile the module, and load or send nothing else.
//   node make_page.mjs SOURCE_DIR module.js OUT.html
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [sourceDir, modulePath, outPath] = process.argv.slice(2);
const read = (path) => readFileSync(path, 'utf8');

/// `text` as a JavaScript string literal that cannot end an inline script or open a comment.
const literal = (text) => JSON.stringify(text).replace(/</g, '\\u003c');
const hash = (text) => "'sha256-" + createHash('sha256').update(text, 'utf8').digest('base64') + "'";
/// `text` in `template` at `marker`, which must be there once, taken as it is.
function put(template, marker, text) {
  const parts = template.split(marker);
  if (parts.length !== 2) throw new Error(marker + ' is not in the template exactly once');
  return parts[0] + text + parts[1];
}

const worker = read(modulePath) + '\n' + read(join(sourceDir, 'worker.js'));
const script = put(read(join(sourceDir, 'page.js')), "'@WORKER@'", literal(worker));
const style = read(join(sourceDir, 'page.css'));
const csp = [
  "default-src 'none'",
  'script-src ' + hash(script) + " 'wasm-unsafe-eval'",
  'style-src ' + hash(style),
  'worker-src blob:',
  "connect-src 'none'",
  "img-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');
let page = read(join(sourceDir, 'page.html'));
page = put(page, '@CSP@', csp);
page = put(page, '@STYLE@', style);
page = put(page, '@SCRIPT@', script);
writeFileSync(outPath, page);
