// The page around the game: the loading bar, the saves kept in IndexedDB, full screen and sound
// on the first touch, and the module settings the game's script reads when it starts.
//
// Saves: the data folder /saves is an IndexedDB-backed folder. Before the game starts it is
// filled from IndexedDB; afterwards it is copied back after every committed write (the game
// calls Module.swSyncSaves) and whenever the page is hidden or closed. A copy asked for while one
// runs is started again when that one ends, so the last write is always covered.
(function () {
  'use strict';
  var canvas = document.getElementById('canvas');
  var loading = document.getElementById('loading');
  var fill = document.getElementById('fill');
  var statusLine = document.getElementById('status');

  var saves = { running: false, again: false, done: 0, failed: 0, ready: false };
  function syncSaves() {
    if (!saves.ready) return;
    if (saves.running) { saves.again = true; return; }
    saves.running = true;
    Module.FS.syncfs(false, function (err) {
      saves.running = false;
      if (err) { saves.failed++; console.error('saves: copy to IndexedDB failed: ' + err); }
      else saves.done++;
      // The player is told (save_guard.js) while the copy fails, and when it works again.
      if (err && window.swSavesFailed) window.swSavesFailed(err);
      else if (!err && window.swSavesStored) window.swSavesStored();
      if (saves.again) { saves.again = false; syncSaves(); }
    });
  }

  function showProgress(fraction, text) {
    fill.style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + '%';
    if (text !== undefined) statusLine.textContent = text;
  }

  function fail(text) {
    document.body.classList.add('failed');
    loading.style.display = 'flex';
    statusLine.textContent = text;
  }

  // Full screen in landscape and the sound wait for a touch, as browsers require; both are
  // tried again on later touches until they hold.
  var firstTouchDone = false;
  function onFirstTouch() {
    var el = document.documentElement;
    if (!document.fullscreenElement && el.requestFullscreen && matchMedia('(pointer: coarse)').matches) {
      el.requestFullscreen({ navigationUI: 'hide' }).then(function () {
        if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
      }).catch(function () {});
    }
    if (Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state === 'suspended')
      Module.SDL2.audioContext.resume();
    if (Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state === 'running') firstTouchDone = true;
    if (firstTouchDone) {
      ['touchend', 'mouseup', 'keydown'].forEach(function (t) { window.removeEventListener(t, onFirstTouch, true); });
    }
  }
  ['touchend', 'mouseup', 'keydown'].forEach(function (t) { window.addEventListener(t, onFirstTouch, true); });

  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') syncSaves();
  });
  window.addEventListener('pagehide', syncSaves);

  // A phone shows its keyboard only for a text box of the page: while one of the game's text
  // fields has the focus, the hidden box takes it, and what is typed there goes to the game.
  // Its keys stop here, so the game's own keyboard handling does not see them twice.
  var typing = document.getElementById('typing');
  function game(fn) { return Module.calledRun ? Module['_' + fn] : null; }
  function followTextFocus() {
    var wanted = game('sw_web_text_wanted') && Module._sw_web_text_wanted();
    if (wanted && document.activeElement !== typing) typing.focus({ preventScroll: true });
    else if (!wanted && document.activeElement === typing) typing.blur();
  }
  ['touchend', 'mouseup'].forEach(function (t) {
    canvas.addEventListener(t, function () { setTimeout(followTextFocus, 80); });
  });
  setInterval(function () { if (document.activeElement === typing) followTextFocus(); }, 250);
  // The box always holds one space, so that a delete on it is an edit the browser reports (an
  // on-screen keyboard sends no key for a delete in an empty box).
  var kSentinel = ' ';
  function resetBox() { typing.value = kSentinel; }
  resetBox();
  typing.addEventListener('focus', resetBox);
  typing.addEventListener('input', function (e) {
    if (e.inputType && e.inputType.indexOf('delete') === 0) {
      if (game('sw_web_key')) Module.ccall('sw_web_key', null, ['string'], ['backspace']);
    } else {
      var text = typing.value.indexOf(kSentinel) === 0 ? typing.value.slice(kSentinel.length) : typing.value;
      if (text && game('sw_web_text')) Module.ccall('sw_web_text', null, ['string'], [text]);
    }
    resetBox();
  });
  typing.addEventListener('keydown', function (e) {
    e.stopPropagation();
    if (e.key === 'Enter') {
      e.preventDefault();
      if (game('sw_web_key')) Module.ccall('sw_web_key', null, ['string'], ['return']);
      typing.blur();
    }
  });
  ['keypress', 'keyup'].forEach(function (t) {
    typing.addEventListener(t, function (e) { e.stopPropagation(); });
  });

  // The phone's back gesture is the game's back key (it closes a page or pauses the level); one
  // history entry of our own takes it, and is put back each time.
  history.pushState({ game: true }, '');
  window.addEventListener('popstate', function () {
    if (game('sw_web_key')) Module.ccall('sw_web_key', null, ['string'], ['escape']);
    history.pushState({ game: true }, '');
  });

  // The browser must not take the touches for scrolling or zooming.
  ['touchstart', 'touchmove'].forEach(function (t) {
    canvas.addEventListener(t, function (e) { e.preventDefault(); }, { passive: false });
  });

  window.Module = {
    canvas: canvas,
    arguments: ['--data-dir', '/saves'],
    swSaves: saves,
    swSyncSaves: syncSaves,
    preRun: [function () {
      var FS = Module.FS;
      FS.mkdir('/saves');
      FS.mount(Module.IDBFS, {}, '/saves');
      Module.addRunDependency('saves');
      showProgress(1, 'Reading saved progress…');
      FS.syncfs(true, function (err) {
        if (err) console.error('saves: reading IndexedDB failed: ' + err);
        saves.ready = true;
        Module.removeRunDependency('saves');
      });
    }],
    postRun: [function () { loading.style.display = 'none'; }],
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); },
    // emscripten reports the data download as "Downloading data... (done/total)".
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (m) showProgress(Number(m[1]) / Number(m[2]), 'Loading… ' + Math.round(Number(m[1]) / Number(m[2]) * 100) + '%');
      else if (text) showProgress(1, text.replace('...', '…'));
    },
    onAbort: function (what) { fail('The game stopped: ' + what); }
  };

  canvas.addEventListener('webglcontextlost', function (e) {
    e.preventDefault();
    fail('The graphics were lost: reload the page to go on.');
  }, false);

  // Frames per second as the browser paces them: swFps(seconds) resolves with the average.
  window.swFps = function (seconds) {
    return new Promise(function (resolve) {
      var frames = 0, start = 0;
      function tick(t) {
        if (!start) start = t;
        else frames++;
        if (t - start >= seconds * 1000) resolve(frames / ((t - start) / 1000));
        else requestAnimationFrame(tick);
      }
      requestAnimationFrame(tick);
    });
  };
})();
