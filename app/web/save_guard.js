// What keeps the one save of this browser whole: one tab plays it at a time, and the player hears
// when it cannot be stored.
//
// One tab per save: two tabs on one IndexedDB save each copy their own folder over the other's,
// and what one of them stored is gone. So the game's script is loaded only once this tab holds
// the save: through the Web Locks API where the browser has it, else through a heartbeat in
// localStorage (the tab playing writes the time every second; one silent for a few seconds has
// gone). A second tab says that the game is already open in another tab and offers to play there
// instead: the first tab then stops its frames, copies its saves to IndexedDB one last time, lets
// go, and says so; only then does the second one read the saves and start.
//
// Saves that cannot be stored (the browser's storage full or refused): the page says so, offers
// to try again, and asks before the page is left while progress is unsaved.
//
// Rules: loaded after page.js (it uses window.Module and its swSaves/swSyncSaves) and instead of a
// script tag for siteworks.js. window.swTab tells the tests how the tab stands.
(function () {
  'use strict';
  var kLock = 'siteworks-save';
  var kOwner = 'siteworks-tab-owner';       // heartbeat: {id, at} of the tab playing
  var kTakeOver = 'siteworks-tab-take-over'; // {from, at}: a tab asks the one playing to stop
  var kBeatMs = 1000;
  var kSilentMs = 3500;
  var kReleaseWaitMs = 10000;  // a playing tab that does not answer is overruled after this
  var me = Math.random().toString(36).slice(2) + Date.now().toString(36);
  var locks = navigator.locks && navigator.locks.request ? navigator.locks : null;
  var state = 'waiting';  // waiting | playing | stopped
  var letGo = null;       // ends this tab's hold on the save
  var beat = 0;
  var queued = null;      // this tab's one request waiting in the lock's queue

  // ---- the message over the page ------------------------------------------------------------
  var box = document.createElement('div');
  box.id = 'tabnote';
  box.setAttribute('role', 'alert');
  box.style.cssText = 'position:fixed;inset:0;display:none;flex-direction:column;align-items:center;' +
    'justify-content:center;gap:20px;padding:24px;background:#1c2430;color:#f2f2f2;text-align:center;' +
    'font:18px "DejaVu Sans",sans-serif;z-index:10';
  var text = document.createElement('div');
  text.id = 'tabnote-text';
  var button = document.createElement('button');
  button.id = 'tabnote-play';
  button.textContent = 'Play here instead';
  button.style.cssText = 'font:inherit;padding:12px 28px;border:0;border-radius:8px;background:#ffc83d;color:#1c2430';
  box.appendChild(text);
  box.appendChild(button);
  document.body.appendChild(box);
  function show(words) {
    text.textContent = words;
    box.style.display = 'flex';
    button.disabled = false;
  }
  function hide() { box.style.display = 'none'; }

  // ---- starting and stopping this tab's game --------------------------------------------------
  function start() {
    if (state === 'playing') return;
    state = 'playing';
    hide();
    // page.js runs the game's script once its counted download is in.
    if (window.swStartGame) return window.swStartGame();
    var s = document.createElement('script');
    s.src = 'siteworks.js';
    s.async = true;
    document.body.appendChild(s);
  }

  // Every write the game committed is in its folder; one last copy puts it in IndexedDB.
  function lastCopy(done) {
    var M = window.Module;
    if (!M || !M.calledRun || !M.swSaves || !M.swSaves.ready) return done();
    M.swSyncSaves();
    var until = Date.now() + kReleaseWaitMs;
    (function wait() {
      if ((!M.swSaves.running && !M.swSaves.again) || Date.now() > until) return done();
      setTimeout(wait, 20);
    })();
  }

  function stop(why) {
    if (state !== 'playing') return;
    state = 'stopped';
    var M = window.Module;
    try { if (M && M.pauseMainLoop) M.pauseMainLoop(); } catch (e) {}
    try { if (M && M.SDL2 && M.SDL2.audioContext) M.SDL2.audioContext.suspend(); } catch (e) {}
    show(why);
    lastCopy(function () {
      // From now on this tab's folder is out of date: no later copy (the page hidden or closed)
      // may put it over what the other tab stores.
      if (M && M.swSaves) M.swSaves.ready = false;
      if (letGo) { var f = letGo; letGo = null; f(); }
    });
  }

  // ---- holding the save: Web Locks ---------------------------------------------------------------
  function holdWithLocks(mode) {
    var opts = mode === 'now' ? { ifAvailable: true } : mode === 'steal' ? { steal: true } : {};
    if (mode === 'queue') {
      if (queued) return queued;
    }
    var asked = locks.request(kLock, opts, function (lock) {
      // Granted to a tab that has stopped or already plays: let go at once.
      if (!lock || state !== 'waiting') return false;
      return new Promise(function (resolve) {
        letGo = resolve;
        start();
      });
    }).catch(function () {
      // Taken from us (a tab that waited long enough overruled this one).
      stop('Site Works was opened in another tab, so this one has stopped. Your progress is saved.');
    }).then(function (held) { return held !== false; });
    if (mode === 'queue') queued = asked;
    return asked;
  }

  // ---- holding the save: the heartbeat -------------------------------------------------------
  function owner() {
    try { return JSON.parse(localStorage.getItem(kOwner) || 'null'); } catch (e) { return null; }
  }
  function beating() {
    localStorage.setItem(kOwner, JSON.stringify({ id: me, at: Date.now() }));
  }
  function claim(then) {
    var o = owner();
    if (o && o.id !== me && Date.now() - o.at < kSilentMs) return then(false);
    beating();
    setTimeout(function () {  // two tabs claiming at once: the later write wins, the other waits
      var now = owner();
      if (!now || now.id !== me || state !== 'waiting') return then(false);
      clearInterval(beat);
      beat = setInterval(beating, kBeatMs);
      letGo = function () {
        clearInterval(beat);
        var o2 = owner();
        if (o2 && o2.id === me) localStorage.removeItem(kOwner);
      };
      start();
      then(true);
    }, 250);
  }
  // One waiting loop per tab, however often it is asked for.
  var waitingLoop = false;
  function waitWithHeartbeat() {
    if (waitingLoop) return;
    waitingLoop = true;
    (function again() {
      claim(function (held) {
        if (!held && state === 'waiting') return setTimeout(again, 500);
        waitingLoop = false;
      });
    })();
  }

  // ---- asking the playing tab to stop ----------------------------------------------------------
  window.addEventListener('storage', function (e) {
    if (e.key !== kTakeOver || !e.newValue || state !== 'playing') return;
    var ask = null;
    try { ask = JSON.parse(e.newValue); } catch (err) {}
    if (ask && ask.from !== me)
      stop('Site Works was opened in another tab, so this one has stopped. Your progress is saved.');
  });

  function takeOver() {
    button.disabled = true;
    text.textContent = 'Closing the game in the other tab…';
    state = 'waiting';
    localStorage.setItem(kTakeOver, JSON.stringify({ from: me, at: Date.now() }));
    if (locks) {
      // Queued behind the other tab's hold, granted once it has made its last copy; a tab that
      // does not answer in time is overruled.
      var overrule = setTimeout(function () { if (state === 'waiting') holdWithLocks('steal'); }, kReleaseWaitMs);
      holdWithLocks('queue').then(function () { clearTimeout(overrule); });
    } else {
      waitWithHeartbeat();
    }
  }
  button.addEventListener('click', function () {
    if (state !== 'stopped') return takeOver();
    // This page's game has stopped for good: a fresh page takes the save back.
    try { sessionStorage.setItem(kTakeOver, '1'); } catch (e) {}
    location.reload();
  });

  window.addEventListener('pagehide', function () {
    if (letGo && state === 'playing') { var f = letGo; letGo = null; f(); }
  });

  // ---- the first look: is the save free? -------------------------------------------------------
  var busy = 'Site Works is already open in another tab.';
  var again = false;
  try { again = sessionStorage.getItem(kTakeOver) === '1'; sessionStorage.removeItem(kTakeOver); } catch (e) {}
  if (again) {
    show(busy);
    takeOver();
  } else if (locks) {
    // A reload can find the old page still letting go: a moment's grace before saying it is busy.
    var tries = 0;
    (function tryNow() {
      holdWithLocks('now').then(function (held) {
        if (held || state !== 'waiting') return;
        if (++tries < 6) return setTimeout(tryNow, 250);
        show(busy);
        holdWithLocks('queue');  // starts by itself once the other tab closes
      });
    })();
  } else {
    claim(function (held) {
      if (held) return;
      show(busy);
      waitWithHeartbeat();
    });
  }

  // ---- saves the browser would not store ---------------------------------------------------
  var saveNote = document.createElement('div');
  saveNote.id = 'savenote';
  saveNote.setAttribute('role', 'alert');
  saveNote.style.cssText = 'position:fixed;left:0;right:0;top:0;display:none;align-items:center;justify-content:center;' +
    'gap:16px;padding:10px 16px;background:rgba(140,20,15,0.94);color:#fff;font:16px "DejaVu Sans",sans-serif;z-index:9';
  var saveText = document.createElement('span');
  var retry = document.createElement('button');
  retry.textContent = 'Try again';
  retry.style.cssText = 'font:inherit;padding:6px 16px;border:0;border-radius:6px;background:#ffc83d;color:#1c2430';
  saveNote.appendChild(saveText);
  saveNote.appendChild(retry);
  document.body.appendChild(saveNote);
  var unsaved = false;
  window.swSavesFailed = function (err) {
    unsaved = true;
    var why = err && err.name && err.name !== 'Error' ? err.name : (err && err.message) || String(err);
    saveText.textContent = "Progress can't be saved: the browser would not store it (" + why +
      '). Free some space or allow this site more storage, then try again.';
    saveNote.style.display = 'flex';
  };
  window.swSavesStored = function () {
    unsaved = false;
    saveNote.style.display = 'none';
  };
  retry.addEventListener('click', function () { if (window.Module && Module.swSyncSaves) Module.swSyncSaves(); });
  window.addEventListener('beforeunload', function (e) {
    if (!unsaved) return;
    e.preventDefault();
    e.returnValue = "Progress can't be saved yet.";
  });

  window.swTab = {
    state: function () { return state; },
    how: locks ? 'locks' : 'heartbeat',
  };
})();
