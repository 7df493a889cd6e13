// Frames per second of the browser build (its test page, page-test/) in headless Chromium, as the page's own
// requestAnimationFrame counts them over 5 s with the gas held, on each level asked for.
// A measurement, not a test: it prints one line per level and the lowest. Beside the rate: the
// game's own frames in the same 5 s, the canvas's drawing-buffer size, and the main thread's
// busy time (Chromium's TaskDuration, ScriptDuration), which tell a page that waits on the
// browser's rasteriser from one whose own frame is too long.
//
// Usage: node bench/web/fps.mjs WEB_DIR [--chromium PATH] [--dpr N] [--levels 0:0,1:1,...]
//   WEB_DIR is the web build folder (build-web/, with page-test/ and web-test/ from scripts/test).
import path from 'node:path';
import { game, launch, phonePage, serve, sleep } from '../../tests/web/lib.mjs';

const args = process.argv.slice(2);
const opt = (name, dflt) => (args.indexOf(name) >= 0 ? args[args.indexOf(name) + 1] : dflt);
const dir = args[0];
if (!dir) {
  console.error('usage: fps.mjs WEB_DIR [--chromium PATH] [--dpr N] [--levels M:L,...]');
  process.exit(2);
}
const levels = opt('--levels', '0:0,0:1,1:0,1:1,2:0,2:1').split(',').map((s) => s.split(':').map(Number));
const dpr = Number(opt('--dpr', '3'));
const { srv, url } = await serve(path.join(dir, 'page-test'));
const { browser, close } = await launch(path.join(dir, 'web-test'), opt('--chromium', '/usr/bin/chromium'));
const results = [];
let page;
try {
  page = await phonePage(browser, url, []);
  if (dpr !== 3) {
    await page.setViewport({ width: 844, height: 390, deviceScaleFactor: dpr, isMobile: true, hasTouch: true, isLandscape: true });
    await page.reload({ waitUntil: 'load' });
  }
  const g = game(page);
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const metrics = async () =>
    Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((x) => [x.name, x.value]));
  await g.until('the game', async () => (await g.scene()) === 'First', 60);
  await g.ask('ads fill none');
  await g.tap('ConsentScript/consentDailouge/Yes');
  await g.untilScene('Main_Menu');
  await g.tap('ChooseAvatar_1');
  await g.tap('avatarnameField');
  await page.keyboard.type('Bench');
  await g.tap('UserDPShow');
  await g.untilActive('dailyBonusUIObject');
  await g.tap('GiveBonus_0');
  await g.until('the bonus panel to close', async () => !(await g.locate('dailyBonusUIObject')).active, 10);
  await sleep(1000);
  for (const [m, l] of levels) {
    await g.ask(`pref set-int unlockLevelPref${m} ${l}`);  // the list glides to the newest open level
    await g.tap('PlayButton');
    await g.tap(`ModeSelection_${m}`);
    await g.untilActive('levelselection');
    await sleep(6500);
    await g.tap(`Content_LevelsSelectionOfMode_${m}/#${l}/LevelSelected_${l}`);
    await g.until('the garage', async () => (await g.ask('get vehiclesObject')).activeInHierarchy, 10);
    await g.tap('VehicleSelectionPlay');
    await g.untilScene('Game_Play', 40);
    await g.untilActive('ok_dialogue_btn', 60);
    await g.tap('ok_dialogue_btn');
    const gpc = (await g.ask('get GamePlayController')).components.GamePlayController;
    // A machine that works standing (an excavator loading from where it is) has no pedals: its
    // arm's arrow is held instead.
    let held = 'gas';
    let control = gpc.driving_controls + '/gas';
    try {
      await g.untilActive(control, 5);
    } catch {
      const arrows = (await g.ask('find VerticalPressed_1')).paths || [];
      control = null;
      for (const a of arrows) if ((await g.locate(a)).active) control = a;
      if (!control) throw new Error('neither the gas nor an arm arrow shows');
      held = 'arm arrow';
    }
    const at = await g.point(control);
    const finger = await page.touchscreen.touchStart(at.x, at.y);
    const before = await metrics();
    const framesBefore = await g.frames();
    const fps = await page.evaluate(() => window.swFps(5));
    const framesAfter = await g.frames();
    const after = await metrics();
    await finger.end();
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return `${c.width}x${c.height}`;
    });
    const wall = after.Timestamp - before.Timestamp;
    const busy = (k) => ((after[k] - before[k]) / wall * 100).toFixed(0);
    results.push({ m, l, fps });
    console.log(`mode ${m} level ${l}: ${fps.toFixed(1)} fps (844x390 at pixel ratio ${dpr}, ${held} held); ` +
      `game ${((framesAfter - framesBefore) / wall).toFixed(1)} frames/s, canvas ${canvas}, ` +
      `main thread busy ${busy('TaskDuration')}% (script ${busy('ScriptDuration')}%)`);
    // Back to the menu the quick way: the page again, with the progress it keeps.
    await page.reload({ waitUntil: 'load' });
    await g.until('the game', async () => (await g.scene()) === 'First', 60);
    await g.ask('ads fill none');
    await g.untilScene('Main_Menu', 30);
    await sleep(1000);
  }
} catch (e) {
  const shot = path.join(dir, 'fps-failure.png');
  console.error(`fps: ${e.message}` + (page ? ` (screen in ${shot})` : ''));
  if (page) await page.screenshot({ path: shot }).catch(() => {});
  process.exitCode = 1;
} finally {
  await close();
  srv.kill();
}
const low = results.reduce((a, b) => (b.fps < a.fps ? b : a), results[0]);
if (low) console.log(`lowest: mode ${low.m} level ${low.l}, ${low.fps.toFixed(1)} fps`);
