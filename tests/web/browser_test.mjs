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

// ---- the run ----------------------------------------------------------------------------------
const { srv, url } = await serve(pageDir);
const { browser, close } = await launch(modules, chromium);
let code = 1;
let page;
try {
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
    await g.tap('ConsentScript/consentDailouge/Yes');
    await g.untilScene('Main_Menu');
    const audio = await page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext) ? Module.SDL2.audioContext.state : 'none');
    check(audio === 'running', `sound running after the first tap (${audio})`);

    // Avatar and name.
    await g.untilActive('avatarPanel');
    await g.tap('ChooseAvatar_3');
    await g.tap('avatarnameField');
    // A phone's keyboard comes with the page's text box: the tap on the field gives it the focus.
    await g.until('the text box to take the focus', () => page.evaluate(() => document.activeElement.id === 'typing'), 5);
    await page.keyboard.type('Digger Danxx', { delay: 30 });
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('a', { delay: 30 });
    await g.until('the name typed', async () => (await g.locate('avatarnameField')).text === 'Digger Dana', 5);
    await g.tap('UserDPShow');
    await g.until('the badge name', async () => (await g.locate('userDpName')).text === 'Digger Dana', 5);
    check(await page.evaluate(() => document.activeElement.id !== 'typing'), 'the text box lets the focus go with the name field');
    check(true, 'avatar and name chosen by taps and typing on the page\'s text box');

    // Daily bonus.
    await g.untilActive('dailyBonusUIObject');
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
    await g.tap('PlayButton');
    await g.tap('ModeSelection_0');
    await g.untilActive('levelselection');
    await sleep(6500);  // the level list fills, then glides back to the first level
    await g.tap('Content_LevelsSelectionOfMode_0/#0/LevelSelected_0');
    await g.until('the garage', async () => (await g.ask('get vehiclesObject')).activeInHierarchy, 10);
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
