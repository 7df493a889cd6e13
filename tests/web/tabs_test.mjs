// One save, two tabs: two pages of one browser profile open the game. The second must not start
// a game of its own; it says the game is open in another tab and offers to play there instead;
// taking over stops the first tab's game (its frames, after one last copy of its saves) and the
// second one starts on everything the first had stored. Once with the Web Locks API and once
// without it (the heartbeat in localStorage).
//
// Usage: node tabs_test.mjs PAGE_DIR --modules DIR [--chromium PATH] [--shots DIR]
import { game, launch, serve, sleep } from './lib.mjs';

const args = process.argv.slice(2);
const pageDir = args[0];
if (!pageDir) {
  console.error('usage: tabs_test.mjs PAGE_DIR --modules DIR [--chromium PATH] [--shots DIR]');
  process.exit(2);
}
const opt = (name, dflt) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : dflt;
};
const chromium = opt('--chromium', '/usr/bin/chromium');
const shotsDir = opt('--shots', '');
const modules = opt('--modules', '.');

const failures = [];
let passed = 0;
function check(ok, what) {
  if (ok) passed++;
  else failures.push(what);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

async function open(browser, url, logs, withoutLocks) {
  const page = await browser.newPage();
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push('page error: ' + e.message));
  if (withoutLocks) await page.evaluateOnNewDocument(() => Object.defineProperty(navigator, 'locks', { value: undefined }));
  await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true });
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

const note = (page) => page.evaluate(() => {
  const b = document.getElementById('tabnote');
  return { shown: !!b && getComputedStyle(b).display !== 'none', text: b ? document.getElementById('tabnote-text').textContent : '' };
});
const tab = (page) => page.evaluate(() => ({ state: window.swTab && swTab.state(), how: window.swTab && swTab.how,
  started: !!(window.Module && Module.calledRun), copies: window.Module && Module.swSaves ? Module.swSaves.done : 0 }));
async function shot(page, name) {
  if (!shotsDir) return;
  const { mkdirSync } = await import('node:fs');
  mkdirSync(shotsDir, { recursive: true });
  await page.screenshot({ path: `${shotsDir}/${name}.png` });
}
async function copied(page, g, since) {
  await g.until('the saves to reach IndexedDB', async () => (await tab(page)).copies > since, 20);
}

const { srv, url } = await serve(pageDir);
let code = 1;
try {
  for (const how of ['locks', 'heartbeat']) {
    const { browser, close } = await launch(modules, chromium);
    try {
      const logs = [];
      const a = await open(browser, url, logs, how === 'heartbeat');
      const ga = game(a);
      await ga.until(`the first tab's game (${how})`, async () => (await ga.scene()) === 'First', 90);
      check((await tab(a)).how === how, `${how}: the tab holds the save by ${(await tab(a)).how}`);
      // The browser refusing the copy to IndexedDB (its storage full): the page says so and offers
      // to try again; once the copy works the message goes.
      if (how === 'locks') {
        await a.evaluate(() => {
          window.swRealSyncfs = Module.FS.syncfs;
          Module.FS.syncfs = (populate, cb) => setTimeout(() => cb(new Error('QuotaExceededError')), 0);
        });
        await ga.ask('pref set-int Coin 1234');
        const saveNote = () => a.evaluate(() => {
          const n = document.getElementById('savenote');
          return { shown: getComputedStyle(n).display !== 'none', text: n.textContent };
        });
        await ga.until('the page to say the save failed', async () => (await saveNote()).shown, 10);
        const told = await saveNote();
        check(/^Progress can't be saved: the browser would not store it/.test(told.text), `${how}: the page says "${told.text}"`);
        await shot(a, 'tabs-save-refused');
        await a.evaluate(() => { Module.FS.syncfs = window.swRealSyncfs; });
        await a.click('#savenote button');
        await ga.until('the message to go once the copy works', async () => !(await saveNote()).shown, 10);
        check(true, `${how}: "Try again" copies the saves and the message goes`);
      }
      const before = (await tab(a)).copies;
      check((await ga.ask('pref set-int Coin 4321')).ok === true, `${how}: a write in the first tab is acknowledged`);
      await copied(a, ga, before);

      const b = await open(browser, url, logs, how === 'heartbeat');
      const gb = game(b);
      await gb.until('the second tab to say so', async () => (await note(b)).shown, 20);
      await sleep(1500);
      const waiting = await tab(b);
      check(!waiting.started && waiting.state === 'waiting', `${how}: the second tab starts no game (${JSON.stringify(waiting)})`);
      check((await note(b)).text === 'Site Works is already open in another tab.', `${how}: the second tab says "${(await note(b)).text}"`);
      check((await tab(a)).state === 'playing', `${how}: the first tab plays on meanwhile`);
      await shot(b, `tabs-${how}-second`);

      await b.click('#tabnote-play');
      await ga.until('the first tab to stop', async () => (await tab(a)).state === 'stopped', 20);
      const stopped = await note(a);
      check(stopped.shown && /opened in another tab, so this one has stopped/.test(stopped.text),
        `${how}: the first tab says "${stopped.text}"`);
      await gb.until('the second tab\'s game', async () => (await gb.scene()) === 'First', 90);
      const coins = (await gb.ask('pref get Coin')).value;
      check(coins === 4321, `${how}: the second tab starts on what the first stored (${coins} coins)`);
      await shot(a, `tabs-${how}-first-stopped`);

      // The first tab's game is still: nothing of it can write over the second's saves.
      const f0 = await ga.frames();
      await sleep(800);
      check((await ga.frames()) === f0, `${how}: the first tab draws no more frames`);
      const since = (await tab(b)).copies;
      check((await gb.ask('pref set-int Coin 5555')).ok === true, `${how}: the second tab writes`);
      await copied(b, gb, since);
      // The stopped tab takes the save back: a fresh page of its own, on the second tab's saves.
      // A tap that reloads the page: pressed from the page's own timer, so the test does not wait
      // on a click whose page goes away under it.
      await a.evaluate(() => setTimeout(() => document.getElementById('tabnote-play').click(), 0));
      await sleep(500);
      await gb.until('the second tab to stop', async () => (await tab(b)).state === 'stopped', 30);
      await ga.until('the first tab\'s game again', async () => (await ga.scene().catch(() => '')) === 'First', 90);
      check((await ga.ask('pref get Coin')).value === 5555, `${how}: taken back, the first tab has the second's write`);
      // A tab that stopped never copies its old folder again, not even as it closes.
      await b.close({ runBeforeUnload: false });
      await sleep(500);
      await a.reload({ waitUntil: 'load' });
      await ga.until('the first tab after a reload', async () => (await ga.scene()) === 'First', 90);
      check((await ga.ask('pref get Coin')).value === 5555, `${how}: the write stays after the stopped tab closed`);
      const errors = logs.filter((l) => /page error|abort|exception/i.test(l));
      check(errors.length === 0, `${how}: no page errors${errors.length ? ': ' + errors.slice(0, 3).join(' | ') : ''}`);
    } finally {
      await close();
    }
  }
  code = failures.length ? 1 : 0;
} catch (e) {
  failures.push(String(e && e.stack || e));
  console.log('FAIL ' + (e && e.message || e));
  code = 1;
} finally {
  srv.kill();
}
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(code);
