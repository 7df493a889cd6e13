// The web build played in headless Chromium as a player on a phone plays it: a landscape phone
// viewport (844 x 390 CSS pixels at a pixel ratio of 3) with touch, every step by a tap on the
// canvas. The game only tells where its controls are (sw_web_locate) and answers read-only driver
// questions (sw_web_ask); the touches go through the page like a finger's.
//
// Usage: node browser_test.mjs PAGE_DIR --modules DIR [--chromium PATH] [--shots DIR]
//   --modules: the folder whose node_modules holds puppeteer-core (scripts/test installs it in the
//   web build folder, never in the source tree).
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { game, hueSat, launch, phonePage, screenshot as shoot, serve, share, sleep } from './lib.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const pageDir = args[0];
if (!pageDir) {
  console.error('usage: browser_test.mjs PAGE_DIR --modules DIR [--chromium PATH] [--shots DIR]');
  process.exit(2);
}
const opt = (name, dflt) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : dflt;
};
const chromium = opt('--chromium', '/usr/bin/chromium');
const shotsDir = opt('--shots', '');
const modules = opt('--modules', here);
const screenshot = (page, name) => shoot(page, name, shotsDir);

const failures = [];
let passed = 0;
function check(ok, what) {
  if (ok) passed++;
  else failures.push(what);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

// Bytes the page itself took from the network (not from its service worker or a cache), by CDP.
async function countBytes(page) {
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  const fromWorker = new Set();
  const counted = { bytes: 0, requests: 0 };
  cdp.on('Network.responseReceived', (e) => { if (e.response.fromServiceWorker || e.response.fromDiskCache) fromWorker.add(e.requestId); });
  cdp.on('Network.loadingFinished', (e) => {
    if (fromWorker.has(e.requestId)) return;
    counted.bytes += e.encodedDataLength;
    counted.requests++;
  });
  return { cdp, counted };
}
const firstFrame = (page, seconds = 60) => page.waitForFunction(() => window.swLoading && window.swLoading.full, { timeout: seconds * 1000 });

// ---- the release page: loading, installing, a second visit, offline ----------------------------
async function releasePage(browser) {
  const releaseDir = path.join(path.dirname(path.resolve(pageDir)), 'page');
  const { srv: rsrv, url: rurl } = await serve(releaseDir);
  try {
    const page = await browser.newPage();
    const messages = [];
    page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
    await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true });
    const first = await countBytes(page);
    await page.goto(rurl, { waitUntil: 'load' });
    await firstFrame(page);
    const bar = await page.evaluate(() => window.swLoading.beforeFirstFrame);
    check(bar >= 0.85 && bar < 1, `the bar counted the download and stayed short of full until the first frame (${(bar * 100).toFixed(1)} %)`);
    await sleep(1500);
    check(first.counted.bytes <= 2.5e6, `first visit: ${(first.counted.bytes / 1e6).toFixed(2)} MB transferred in ${first.counted.requests} requests (at most 2.5 MB)`);
    const hooks = await page.evaluate(() => ['_sw_web_ask', '_sw_web_locate', '_sw_web_controls', '_sw_web_state'].filter((f) => typeof Module[f] !== 'undefined'));
    check(hooks.length === 0, `the release page has no test hooks${hooks.length ? ': ' + hooks.join(', ') : ''}`);
    const installErrors = await first.cdp.send('Page.getInstallabilityErrors').then((r) => r.installabilityErrors.map((e) => e.errorId), (e) => ['cannot ask: ' + e.message]);
    check(installErrors.length === 0, `installable (manifest, icons, service worker)${installErrors.length ? ': ' + installErrors.join(', ') : ''}`);
    const noisy = messages.filter((m) => m.type === 'warning' || m.type === 'error' || /Ignored attempt to cancel/.test(m.text));
    check(noisy.length === 0, `a quiet console on the first start${noisy.length ? ': ' + noisy.slice(0, 3).map((m) => m.type + ' ' + m.text).join(' | ') : ''}`);
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    await sleep(500);

    const again = await browser.newPage();
    await again.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true });
    const second = await countBytes(again);
    await page.close();
    await again.goto(rurl, { waitUntil: 'load' });
    await firstFrame(again);
    await sleep(500);
    check(second.counted.bytes === 0, `second visit: ${second.counted.bytes} bytes from the network (${second.counted.requests} requests)`);
    await again.setOfflineMode(true);
    await again.reload({ waitUntil: 'load' });
    await firstFrame(again);
    const running = await again.evaluate(() => Module.calledRun === true);
    check(running, 'an offline reload starts the game');
    await again.close();
  } finally {
    rsrv.kill();
  }
}

// Every control on screen at four shapes of screen (and once with cut-outs): each one a thumb can
// reach is at least 48 CSS px on both sides, and every one lies inside the safe area.
const shapes = [
  { name: '4:3', width: 1024, height: 768 },
  { name: '16:9', width: 844, height: 475 },
  { name: '2340x1080', width: 2340, height: 1080, dpr: 1 },
  { name: '2.16:1', width: 844, height: 390 },
];
async function walkShapes(page, g, where, notch = false) {
  const phone = { deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };
  const list = notch ? [shapes[shapes.length - 1]] : shapes;
  if (notch) {
    await page.evaluate(() => {
      const st = document.createElement('style');
      st.id = 'test-notch';
      st.textContent = '#safe { padding: 0 44px 21px 44px !important; }';
      document.head.appendChild(st);
    });
  }
  for (const s of list) {
    await page.setViewport({ width: s.width, height: s.height, ...phone, deviceScaleFactor: s.dpr || 3 });
    await sleep(700);
    const f0 = await g.frames();
    await g.until('frames at the new shape', async () => (await g.frames()) > f0 + 6, 10);
    const r = await g.controls();
    const css = await page.evaluate(() => { const b = document.getElementById('canvas').getBoundingClientRect(); return { w: b.width, h: b.height }; });
    const small = [], outside = [];
    const sa = r.safe, ex = 0.6 / css.w, ey = 0.6 / css.h;
    for (const c of r.controls) {
      const t = c.target, b = c.box;
      if (c.reachable && (t.w * css.w < 47.5 || t.h * css.h < 47.5)) small.push(`${c.path} ${(t.w * css.w).toFixed(0)}x${(t.h * css.h).toFixed(0)}`);
      if (b.x < sa.x - ex || b.y < sa.y - ey || b.x + b.w > sa.x + sa.w + ex || b.y + b.h > sa.y + sa.h + ey)
        outside.push(`${c.path} at ${(b.x * css.w).toFixed(0)},${(b.y * css.h).toFixed(0)} ${(b.w * css.w).toFixed(0)}x${(b.h * css.h).toFixed(0)}`);
    }
    const reach = r.controls.filter((c) => c.reachable).length;
    check(r.controls.length > 0 && !small.length && !outside.length,
      `${where} at ${s.name}${notch ? ' with cut-outs' : ''}: ${r.controls.length} controls (${reach} reachable) >= 48 CSS px and in the safe area` +
      (small.length ? `; small: ${small.slice(0, 4).join(', ')}` : '') + (outside.length ? `; outside: ${outside.slice(0, 4).join(', ')}` : ''));
    if (shotsDir) await shoot(page, `walk-${where.replace(/\W+/g, '_')}-${s.name.replace(':', 'x')}${notch ? '-notch' : ''}`, shotsDir);
  }
  if (notch) await page.evaluate(() => document.getElementById('test-notch').remove());
  await page.setViewport({ width: 844, height: 390, ...phone });
  await sleep(700);
}

// ---- the run ----------------------------------------------------------------------------------
const { srv, url } = await serve(pageDir);
const { browser, close } = await launch(modules, chromium);
let code = 1;
let page;
try {
  await releasePage(browser);

  const logs = [];
  page = await phonePage(browser, url, logs);
  const g = game(page);
  await g.until('the game to start', async () => (await g.scene()) === 'First', 60);
  // The ads have their own tests; here they would cover the screens the player taps through.
  await g.ask('ads fill none');

  {
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const gl = document.createElement('canvas').getContext('webgl2');
      const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
      const renderer = gl ? String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER)) : '';
      return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight, dpr: devicePixelRatio, renderer };
    });
    // The drawing buffer is the CSS size times the pixel ratio times the quality level's render
    // scale; a browser drawing WebGL in software (as here without a GPU) gets the CSS size.
    const software = /swiftshader|llvmpipe|softpipe|software|basic render/i.test(canvas.renderer);
    const aspect = Math.abs(canvas.w / canvas.h - canvas.cssW / canvas.cssH) < 0.01;
    check(software ? canvas.w === canvas.cssW && canvas.h === canvas.cssH
                   : aspect && canvas.w <= canvas.cssW * canvas.dpr && canvas.h <= 720,
      `canvas ${software ? 'at its CSS size (software WebGL)' : 'at CSS size x pixel ratio x render scale'}: ${JSON.stringify(canvas)}`);
    const dev = await g.ask('device');
    check(JSON.stringify(dev).includes('2532') && JSON.stringify(dev).includes('1170'), `device facts from the browser: ${JSON.stringify(dev)}`);
    const hidden = await page.evaluate(() => getComputedStyle(document.getElementById('rotate')).display);
    check(hidden === 'none', 'no turn-your-phone notice in landscape');

    // Consent, by touch; the first touch also starts the sound.
    await g.untilActive('ConsentScript/consentDailouge', 30);
    await g.point('ConsentScript/consentDailouge/Yes');
    await walkShapes(page, g, 'consent');
    await g.tap('ConsentScript/consentDailouge/Yes');
    await g.untilScene('Main_Menu');
    const audio = await page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext) ? Module.SDL2.audioContext.state : 'none');
    check(audio === 'running', `sound running after the first tap (${audio})`);
    await sleep(1500);
    const out = await page.evaluate(() => window.swAudio);
    check(out.path === 'worklet' && out.buffers > 10 && out.loudest > 0.001,
      `the game's sound plays through an AudioWorklet: ${out.path}, ${out.buffers} buffers, loudest sample ${out.loudest.toFixed(3)}`);

    // Avatar and name.
    await g.untilActive('avatarPanel');
    await g.point('ChooseAvatar_3');
    await walkShapes(page, g, 'avatar');
    await g.tap('ChooseAvatar_3');
    // A phone's keyboard comes with the page's text box, focused inside the tap's own handler:
    // by the time the touch end reaches the document, the box has the focus.
    await page.evaluate(() => {
      window.swFocusAtTouchEnd = null;
      document.addEventListener('touchend', () => { window.swFocusAtTouchEnd = document.activeElement.id; }, { once: true });
    });
    await g.tap('avatarnameField');
    check(await page.evaluate(() => window.swFocusAtTouchEnd === 'typing'), 'the text box takes the focus inside the tap on the name field');
    await g.until('the text box to take the focus', () => page.evaluate(() => document.activeElement.id === 'typing'), 5);
    // A composing keyboard, word by word as Android's does: only what it commits is typed.
    const ime = await page.createCDPSession();
    for (const word of ['Digger', ' ', 'Dana']) {
      for (let i = 1; i <= word.length; i++)
        await ime.send('Input.imeSetComposition', { text: word.slice(0, i), selectionStart: i, selectionEnd: i });
      await ime.send('Input.insertText', { text: word });
      await sleep(60);
    }
    await page.keyboard.type('x', { delay: 30 });
    await page.keyboard.press('Backspace');
    const composed = await g.until('the name typed', async () => {
      const t = (await g.locate('avatarnameField')).text;
      return t === 'Digger Dana' ? t : null;
    }, 5).catch(async () => (await g.locate('avatarnameField')).text);
    check(composed === 'Digger Dana', `a composed name comes out as typed: ${JSON.stringify(composed)}`);
    await g.tap('UserDPShow');
    await g.until('the badge name', async () => (await g.locate('userDpName')).text === 'Digger Dana', 5);
    check(await page.evaluate(() => document.activeElement.id !== 'typing'), 'the text box lets the focus go with the name field');
    check(true, 'avatar and name chosen by taps and typing on the page\'s text box');

    // Daily bonus.
    await g.untilActive('dailyBonusUIObject');
    await g.point('GiveBonus_0');
    await walkShapes(page, g, 'daily bonus');
    const amount = Number((await g.locate('GiveBonus_0/Amount/Text')).text);
    await g.tap('GiveBonus_0');
    const coins = 100 + amount;
    await g.until('the coins counted up', async () => (await g.locate('coinText_0')).text === String(coins), 10);
    check(true, `daily bonus claimed: ${coins} coins`);
    const stored = await g.ask('pref get Coin');
    check(stored.value === coins, `coins stored: ${JSON.stringify(stored)}`);

    // The menu's PLAY label sits on its button.
    await g.until('the bonus panel to close', async () => !(await g.locate('dailyBonusUIObject')).active, 10);
    await sleep(600);
    const play = await g.locate('PlayButton');
    const label = await g.locate('PlayButton/Label');
    check(label.text === 'PLAY', `PLAY label: ${label.text}`);
    const lx = label.x + label.w / 2, ly = label.y + label.h / 2;
    check(lx > play.x && lx < play.x + play.w && ly > play.y && ly < play.y + play.h, 'label centred within its button');
    // The dark letters on the yellow button: plenty across its middle, none along its ends. The
    // button's shine sweeps over one end at a time, so the plain face shows on at least one.
    const menuShot = await screenshot(page, 'menu');
    const dark = (r, gg, b) => 0.3 * r + 0.59 * gg + 0.11 * b < 110;
    const yellow = (r, gg, b) => r > 180 && gg > 120 && b < 90;
    const middle = share(menuShot, { x: play.x + play.w * 0.25, y: play.y + play.h * 0.3, w: play.w * 0.5, h: play.h * 0.4 }, dark);
    const ends = [0.03, 0.85].map((at) => ({ x: play.x + play.w * at, y: play.y + play.h * 0.3, w: play.w * 0.12, h: play.h * 0.4 }));
    const end = Math.max(...ends.map((b) => share(menuShot, b, dark)));
    const face = Math.max(...ends.map((b) => share(menuShot, b, yellow)));
    check(middle > 0.05 && end < 0.01 && face > 0.8,
      `PLAY drawn on its button: letters ${(middle * 100).toFixed(1)}% of its middle, ${(end * 100).toFixed(1)}% of its ends, button face ${(face * 100).toFixed(0)}%`);

    // Mode, level and vehicle by taps.
    await walkShapes(page, g, 'menu');
    await walkShapes(page, g, 'menu', true);
    await g.tap('PlayButton');
    await g.point('ModeSelection_0');
    await walkShapes(page, g, 'mode selection');
    await g.tap('ModeSelection_0');
    await g.untilActive('levelselection');
    await sleep(6500);  // the level list fills, then glides back to the first level
    await walkShapes(page, g, 'level selection');
    await g.tap('Content_LevelsSelectionOfMode_0/#0/LevelSelected_0');
    await g.until('the garage', async () => (await g.ask('get vehiclesObject')).activeInHierarchy, 10);
    await g.point('VehicleSelectionPlay');
    await walkShapes(page, g, 'garage');
    await g.tap('customizationpanel_0/ChangeVehicleShader_2');
    const paint = (await g.ask('get customizationpanel_0/ChangeVehicleShader_2')).color;
    await g.tap('VehicleSelectionPlay');
    await g.untilScene('Game_Play', 30);
    check(true, 'mode, level and vehicle chosen by taps: Game_Play');

    // The objective's OK.
    await g.untilActive('ok_dialogue_btn', 40);
    await g.tap('ok_dialogue_btn');
    const gpc = (await g.ask('get GamePlayController')).components.GamePlayController;
    await g.untilActive(gpc.driving_controls + '/gas');
    check(true, 'objective OK tapped; driving controls shown');
    {
      // Two thumbs: steering on the left half, the pedals and the arm pads on the right.
      const at = async (p) => (await g.point(p)).rect;
      const left = await at(gpc.driving_controls + '/left'), right = await at(gpc.driving_controls + '/right');
      const gasR = await at(gpc.driving_controls + '/gas'), brakeR = await at(gpc.driving_controls + '/brake');
      const arm = await at(gpc.vehicle_Controls[0] + '/VerticalPressed_1');
      const mid = (r) => r.x + r.w / 2;
      check(mid(left) < 0.5 && mid(right) < 0.5 && mid(gasR) > 0.5 && mid(brakeR) > 0.5 && mid(arm) > 0.5 && arm.y + arm.h < gasR.y,
        'steering under the left thumb; pedals and, above them, the arm pads under the right');
    }
    await walkShapes(page, g, 'level');
    await walkShapes(page, g, 'level', true);

    // Gas with one finger while an arm arrow is held with another.
    const vehicle = gpc.current_vehicle;
    const hand = vehicle + '/Escavator_Base/Escavator_Arm/Escavator_ForeArm/Escavator_Hand';
    await sleep(800);
    const before = (await g.ask('get ' + vehicle)).position;
    const handBefore = (await g.ask('get ' + hand)).localEuler;
    const gas = await g.point(gpc.driving_controls + '/gas');
    const arrow = await g.point(gpc.vehicle_Controls[0] + '/VerticalPressed_-1');
    const f1 = await page.touchscreen.touchStart(gas.x, gas.y);
    await sleep(150);
    const f2 = await page.touchscreen.touchStart(arrow.x, arrow.y);
    const fps = await page.evaluate(() => window.swFps(2));
    const both = await g.ask('get ' + gpc.driving_controls + '/gas');
    await f2.end();
    await f1.end();
    await sleep(200);
    const after = (await g.ask('get ' + vehicle)).position;
    const handAfter = (await g.ask('get ' + hand)).localEuler;
    const moved = Math.hypot(after[0] - before[0], after[2] - before[2]);
    check(moved > 1, `gas held drives the machine (${moved.toFixed(2)} m)`);
    check(Math.abs(handAfter[0] - handBefore[0]) > 3, `the arm arrow held at the same time moves the hand (${handBefore[0].toFixed(1)} -> ${handAfter[0].toFixed(1)})`);
    console.log(`fps with two fingers down: ${fps.toFixed(1)}`);
    void both;

    // The vehicle's paint near the centre of the screen.
    const playShot = await screenshot(page, 'play');
    const [ph, ps] = hueSat(paint[0] * 255, paint[1] * 255, paint[2] * 255);
    const centre = { x: 0.3, y: 0.25, w: 0.4, h: 0.5 };
    const painted = share(playShot, centre, (r, gg, b) => {
      const [h, s] = hueSat(r, gg, b);
      const dh = Math.min(Math.abs(h - ph), 360 - Math.abs(h - ph));
      return s > Math.min(0.35, ps * 0.6) && dh < 12;
    });
    check(painted > 0.02, `paint (hue ${ph.toFixed(0)}) near the centre: ${(painted * 100).toFixed(1)}%`);

    // Leaving the screen pauses the level and silences it; the pause panel is up on return.
    {
      const pausePanel = gpc.pause_panel;
      const panelUp = async () => (await g.ask('get ' + pausePanel)).activeInHierarchy === true;
      const audioState = () => page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext) ? Module.SDL2.audioContext.state : 'none');
      const resume = async () => {
        await g.tap('Game_Resume');
        await g.until('the level to run again', async () => !(await panelUp()), 5);
      };
      check(!(await panelUp()), 'no pause panel while driving');
      const other = await browser.newPage();
      await other.bringToFront();
      await sleep(1500);
      const hidden = await page.evaluate(() => document.visibilityState);
      const silentWhileAway = await audioState();
      await page.bringToFront();
      await other.close();
      await sleep(800);
      check(hidden === 'hidden' && await panelUp(), `a hidden tab pauses the level (page ${hidden}; pause panel up on return)`);
      check(silentWhileAway !== 'running', `no sound while the tab is hidden (${silentWhileAway})`);
      await resume();

      // Turned upright with the gas held: the notice shows, the level pauses, the machine stays.
      const gasAt = await g.point(gpc.driving_controls + '/gas');
      const finger = await page.touchscreen.touchStart(gasAt.x, gasAt.y);
      await sleep(400);
      await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: false });
      await sleep(600);
      const still = (await g.ask('get ' + vehicle)).position;
      await sleep(2000);
      const later = (await g.ask('get ' + vehicle)).position;
      const notice = await page.evaluate(() => getComputedStyle(document.getElementById('rotate')).display);
      const upright = { panel: await panelUp(), audio: await audioState() };
      await finger.end().catch(() => {});
      await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true });
      await sleep(800);
      const drift = Math.hypot(later[0] - still[0], later[2] - still[2]);
      check(notice === 'flex' && upright.panel && drift < 0.05 && upright.audio !== 'running',
        `upright: notice ${notice}, pause panel ${upright.panel}, sound ${upright.audio}, machine moved ${drift.toFixed(3)} m in 2 s`);
      check(await panelUp(), 'the pause panel is up on turning back');
      await resume();
    }

    // Reload: the progress is kept in IndexedDB.
    await page.reload({ waitUntil: 'load' });
    await g.until('the game to start again', async () => (await g.scene()) === 'First', 60);
    await g.ask('ads fill none');
    await g.untilScene('Main_Menu', 30);
    await sleep(300);
    check((await g.locate('coinText_0')).text === String(coins), `coins kept over a reload (${(await g.locate('coinText_0')).text})`);
    check((await g.locate('userDpName')).text === 'Digger Dana', 'name kept over a reload');
    check(!(await g.locate('avatarPanel')).active, 'no avatar panel once a profile is kept');
    check(!(await g.locate('ConsentScript/consentDailouge')).active, 'no consent question once answered');
    const errors = logs.filter((l) => /page error|abort|exception/i.test(l));
    check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.slice(0, 3).join(' | ') : ''}`);
    code = failures.length ? 1 : 0;
  }
} catch (e) {
  failures.push(String(e && e.stack || e));
  console.log('FAIL ' + (e && e.message || e));
  if (page && shotsDir) await screenshot(page, 'failure').catch(() => {});
  code = 1;
} finally {
  await close();
  srv.kill();
}
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(code);
