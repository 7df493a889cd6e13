// What the browser tests and the frame-rate bench share: the page's server, Chromium on a
// landscape phone viewport, and the game as the page shows it (where a control is, what the line
// driver would answer, a tap on the canvas).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- the page server -------------------------------------------------------------------------
export function serve(pageDir) {
  return new Promise((resolve, reject) => {
    const srv = spawn('python3', [path.join(root, 'scripts', 'web_serve.py'), '--port', '0', '--root', pageDir, '--quiet'],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    srv.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:\d+\//.exec(out);
      if (m) resolve({ srv, url: m[0] });
    });
    srv.on('exit', (code) => reject(new Error(`server exited with ${code}`)));
  });
}

// ---- the game, through the page ---------------------------------------------------------------
export function game(page) {
  const call = (fn, arg) => page.evaluate((f, a) => {
    if (!window.Module || !Module.calledRun) return { ok: false, error: 'not running' };
    const p = Module.ccall(f, 'number', ['string'], [a]);
    const s = Module.UTF8ToString(p);
    Module._free(p);
    return JSON.parse(s);
  }, fn, arg);
  const g = {
    locate: (p) => call('sw_web_locate', p),
    ask: (line) => call('sw_web_ask', line),
    scene: async () => (await call('sw_web_state', '')).scene,
    controls: () => page.evaluate(() => {
      const p = Module._sw_web_controls();
      const s = Module.UTF8ToString(p);
      Module._free(p);
      return JSON.parse(s);
    }),
    frames: async () => (await call('sw_web_state', '')).frames,
    async until(what, fn, seconds = 20) {
      const end = Date.now() + seconds * 1000;
      let last;
      while (Date.now() < end) {
        last = await fn();
        if (last) return last;
        await sleep(50);
      }
      throw new Error(`timed out waiting for ${what}`);
    },
    untilActive: (p, seconds) => g.until(`${p} to show`, async () => {
      const r = await g.locate(p);
      return r.ok && r.active ? r : null;
    }, seconds),
    untilScene: (name, seconds) => g.until(`scene ${name}`, async () => (await g.scene()) === name, seconds),
    // The centre of an object in the page's CSS pixels, once it shows and has stopped moving
    // (panels slide and pop in; a finger waits for them as a player's eye does). Still means the
    // same place over frames the game drew: on a loaded machine a frame can take longer than the
    // pause between two looks, and a card caught twice at the start of its slide would be tapped
    // where it no longer is.
    async point(p) {
      let r = await g.untilActive(p);
      let since = await g.frames();
      for (let i = 0; i < 60; i++) {
        await sleep(100);
        const again = await g.locate(p);
        const now = await g.frames();
        if (!(again.ok && again.active)) continue;
        const same = ['x', 'y', 'w', 'h'].every((k) => Math.abs(again[k] - r[k]) < 1e-4);
        if (!same) {
          r = again;
          since = now;
        } else if (now - since >= 3) {
          break;
        }
      }
      const box = await page.evaluate(() => {
        const b = document.getElementById('canvas').getBoundingClientRect();
        return { x: b.left, y: b.top, w: b.width, h: b.height };
      });
      return { x: box.x + (r.x + r.w / 2) * box.w, y: box.y + (r.y + r.h / 2) * box.h, rect: r, box };
    },
    async tap(p) {
      const at = await g.point(p);
      await page.touchscreen.tap(at.x, at.y);
      await sleep(120);
      return at;
    },
  };
  return g;
}

// Pixels of a screenshot (RGBA, device pixels) through the page's own decoder.
export async function screenshot(page, name, shotsDir) {
  const png = await page.screenshot({ type: 'png' });
  if (shotsDir) {
    mkdirSync(shotsDir, { recursive: true });
    writeFileSync(path.join(shotsDir, `${name}.png`), png);
  }
  const b64 = Buffer.from(png).toString('base64');
  return page.evaluate(async (data) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const d = ctx.getImageData(0, 0, c.width, c.height);
    return { w: c.width, h: c.height, px: Array.from(d.data) };
  }, b64);
}

// Share of the pixels in a box (fractions of the shot) that pass the test.
export function share(shot, box, test) {
  const x0 = Math.max(0, Math.floor(box.x * shot.w)), x1 = Math.min(shot.w, Math.ceil((box.x + box.w) * shot.w));
  const y0 = Math.max(0, Math.floor(box.y * shot.h)), y1 = Math.min(shot.h, Math.ceil((box.y + box.h) * shot.h));
  let n = 0, hit = 0;
  for (let y = y0; y < y1; y += 2)
    for (let x = x0; x < x1; x += 2) {
      const i = (y * shot.w + x) * 4;
      n++;
      if (test(shot.px[i], shot.px[i + 1], shot.px[i + 2])) hit++;
    }
  return n ? hit / n : 0;
}

export function hueSat(r, g, b) {
  const mx = Math.max(r, g, b), mn = Math.min(r, g, b), d = mx - mn;
  if (d === 0) return [0, 0];
  let h;
  if (mx === r) h = ((g - b) / d) % 6;
  else if (mx === g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  return [(h * 60 + 360) % 360, d / mx];
}


// Chromium with its own profile folder (IndexedDB lives there across reloads) on a phone held
// sideways: 844 x 390 CSS pixels at a pixel ratio of 3, touch only.
// WebGL2 goes through ANGLE onto the machine's own EGL (Mesa's llvmpipe without a GPU): three
// times the frame rate of Chromium's SwiftShader here. SW_CHROMIUM_GL names other flags, e.g.
// "--enable-unsafe-swiftshader --use-angle=swiftshader".
const gl = (process.env.SW_CHROMIUM_GL || '--use-gl=angle --use-angle=gl-egl').split(' ').filter(Boolean);

export async function launch(modules, chromium) {
  const puppeteer = createRequire(path.join(path.resolve(modules), 'package.json'))('puppeteer-core');
  const profile = mkdtempSync(path.join(tmpdir(), 'sw-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: [...gl, '--no-sandbox', '--ignore-gpu-blocklist',
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding', '--mute-audio'],
  });
  const close = async () => {
    await browser.close().catch(() => {});
    rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

export async function phonePage(browser, url, logs) {
  const page = await browser.newPage();
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push('page error: ' + e.message));
  await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true });
  await page.goto(url, { waitUntil: 'load' });
  return page;
}
