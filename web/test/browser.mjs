// Debian's chromium, headless, as the page's test and benchmark start it: the browser on
// PATH (or CHROMIUM), with a profile of its own and none of its own network traffic.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      if (existsSync(join(dir, name))) return join(dir, name);
    }
  }
  throw new Error('no chromium on PATH; name one with CHROMIUM');
}

export function launch(profile) {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');  // chromium will not start as root without it
  return puppeteer.launch({ executablePath: findChromium(), headless: true, args, userDataDir: profile });
}
