// The page around the game: loading it (every byte counted), the saves kept in IndexedDB, full
// screen and sound on a touch, leaving and coming back, the phone's keyboard, the safe area, and
// the module settings the game's script reads when it starts.
//
// Loading: scripts/web names the game's files by their content and writes their names and sizes
// into window.swFiles (index.html); the page fetches all three itself, counting bytes as they
// arrive, and hands them to the game's script. The bar stops short of full until the game has
// drawn its first frame. A service worker (sw.js) keeps every file for the next visit and for an
// offline reload.
//
// Saves: the data folder /saves is an IndexedDB-backed folder. Before the game starts it is
// filled from IndexedDB; afterwards it is copied back after every committed write (the game
// calls Module.swSyncSaves) and whenever the page is hidden or closed. A copy asked for while one
// runs is started again when that one ends, so the last write is always covered.
//
// Leaving: a hidden page, a window without the focus and a phone held upright all count as
// away; the game hears it once per change (it pauses the level), and the sound stops until the
// player is back.
//
// Console: the game's lines go to console.debug (errors to console.error); ?debug shows them all.
(function () {
  'use strict';
  var canvas = document.getElementById('canvas');
  var loading = document.getElementById('loading');
  var fill = document.getElementById('fill');
  var statusLine = document.getElementById('status');
  var debug = /[?&]debug(=|&|$)/.test(location.search);
  var files = window.swFiles || { js: 'siteworks.js', wasm: 'siteworks.wasm', data: 'siteworks.data', sizes: {} };

  function game(fn) { return Module.calledRun && Module['_' + fn] ? Module['_' + fn] : null; }

  // ---- saves ---------------------------------------------------------------------------------
  var saves = { running: false, again: false, done: 0, failed: 0, ready: false, persistAsked: false };
  function syncSaves() {
    if (!saves.ready) return;
    if (saves.running) { saves.again = true; return; }
    saves.running = true;
    Module.FS.syncfs(false, function (err) {
      saves.running = false;
      if (err) { saves.failed++; console.error('saves: copy to IndexedDB failed: ' + err); }
      else { saves.done++; askToKeepSaves(); }
      // The player is told (save_guard.js) while the copy fails, and when it works again.
      if (err && window.swSavesFailed) window.swSavesFailed(err);
      else if (!err && window.swSavesStored) window.swSavesStored();
      if (saves.again) { saves.again = false; syncSaves(); }
    });
  }
  // Once there is progress to lose, the browser is asked not to evict it under storage pressure.
  function askToKeepSaves() {
    if (saves.persistAsked || !navigator.storage || !navigator.storage.persist) return;
    var kept = [];
    try { kept = Module.FS.readdir('/saves').filter(function (n) { return n !== '.' && n !== '..'; }); } catch (e) {}
    if (!kept.length) return;
    saves.persistAsked = true;
    navigator.storage.persisted().then(function (already) {
      return already || navigator.storage.persist();
    }).then(function (granted) { saves.persisted = !!granted; }).catch(function () {});
  }

  // ---- the loading bar -----------------------------------------------------------------------
  // Downloads fill the bar up to kDownloaded; starting the game takes it to kStarting; only the
  // first frame fills it.
  var kDownloaded = 0.9, kStarting = 0.96;
  var shown = { fraction: 0, max: 0, full: false };
  function showProgress(fraction, text) {
    fraction = Math.max(0, Math.min(1, fraction));
    if (fraction >= 1 && !shown.full) fraction = kStarting;
    shown.fraction = fraction;
    shown.max = Math.max(shown.max, fraction);
    fill.style.width = (fraction * 100).toFixed(1) + '%';
    if (text !== undefined) statusLine.textContent = text;
  }
  function fail(text) {
    document.body.classList.add('failed');
    loading.style.display = 'flex';
    statusLine.textContent = text;
  }
  window.swLoading = shown;

  var got = { js: 0, wasm: 0, data: 0 };
  function expected(name) { return Number(files.sizes && files.sizes[name]) || 0; }
  function downloadProgress() {
    var total = 0, done = 0;
    ['js', 'wasm', 'data'].forEach(function (k) {
      total += expected(k) || got[k] || 1;
      done += got[k];
    });
    var f = Math.min(1, done / total);
    showProgress(f * kDownloaded, 'Loading… ' + Math.floor(f * 100) + '%');
  }
  // A file's bytes as they arrive (decompressed, as the sizes are written).
  function fetchCounted(key, url) {
    return fetch(url).then(function (r) {
      if (!r.ok) throw new Error(url + ': ' + r.status);
      if (!r.body || !r.body.getReader) return r.arrayBuffer().then(function (b) { got[key] = b.byteLength; downloadProgress(); return b; });
      var reader = r.body.getReader(), parts = [];
      function pump() {
        return reader.read().then(function (step) {
          if (step.done) {
            var out = new Uint8Array(got[key]), at = 0;
            parts.forEach(function (p) { out.set(p, at); at += p.byteLength; });
            return out.buffer;
          }
          parts.push(step.value);
          got[key] += step.value.byteLength;
          downloadProgress();
          return pump();
        });
      }
      return pump();
    });
  }

  // ---- full screen, landscape and sound on a touch ---------------------------------------------
  // Browsers allow them only inside a player's gesture, so every tap asks again for what is not
  // in force (after the player left full screen, or came back to the page).
  function onGesture() {
    var el = document.documentElement;
    if (!document.fullscreenElement && el.requestFullscreen && matchMedia('(pointer: coarse)').matches) {
      el.requestFullscreen({ navigationUI: 'hide' }).then(function () {
        if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
      }).catch(function () {});
    } else if (document.fullscreenElement && screen.orientation && screen.orientation.lock &&
               !/landscape/.test(screen.orientation.type || '')) {
      screen.orientation.lock('landscape').catch(function () {});
    }
    if (!away.now) resumeSound();
  }
  ['touchend', 'mouseup', 'keydown'].forEach(function (t) { window.addEventListener(t, onGesture, true); });

  function audioContext() { return Module.SDL2 && Module.SDL2.audioContext; }
  function resumeSound() {
    if (window.swTab && window.swTab.state() === 'stopped') return;  // another tab plays this save
    var ctx = audioContext();
    if (ctx && ctx.state === 'suspended') ctx.resume().catch(function () {});
  }
  function stopSound() {
    var ctx = audioContext();
    if (ctx && ctx.state === 'running') ctx.suspend().catch(function () {});
  }

  // ---- sound through an AudioWorklet ---------------------------------------------------------
  // SDL plays through a ScriptProcessorNode, which browsers have deprecated (its callback runs on
  // the page's own thread and stutters with it). Where the browser has AudioWorklet, SDL gets a
  // stand-in with the same face: the game still fills each buffer on the page's thread, in a
  // message from a worklet that plays them on the audio thread and asks for the next one while
  // three are not yet queued. Without AudioWorklet (or if it fails to start) the real node plays.
  var kOutProcessor = [
    'class SwOut extends AudioWorkletProcessor {',
    '  constructor() { super(); this.queue = []; this.at = 0; this.asked = 0;',
    '    this.port.onmessage = (e) => { this.queue.push(e.data); this.asked = Math.max(0, this.asked - 1); }; }',
    '  process(inputs, outputs) {',
    '    const out = outputs[0], n = out[0].length;',
    '    for (let i = 0; i < n;) {',
    '      const b = this.queue[0];',
    '      if (!b) { for (const ch of out) ch.fill(0, i); break; }',
    '      const take = Math.min(n - i, b[0].length - this.at);',
    '      for (let c = 0; c < out.length; c++) out[c].set(b[Math.min(c, b.length - 1)].subarray(this.at, this.at + take), i);',
    '      i += take; this.at += take;',
    '      if (this.at >= b[0].length) { this.queue.shift(); this.at = 0; }',
    '    }',
    '    while (this.queue.length + this.asked < 3) { this.asked++; this.port.postMessage(0); }',
    '    return true;',
    '  }',
    '}',
    "registerProcessor('sw-out', SwOut);"
  ].join('\n');
  var audioOut = { path: 'script processor', buffers: 0, loudest: 0 };
  window.swAudio = audioOut;
  var Context = window.AudioContext || window.webkitAudioContext;
  if (Context && window.AudioWorkletNode && Context.prototype.createScriptProcessor) {
    var realProcessor = Context.prototype.createScriptProcessor;
    var processorUrl = URL.createObjectURL(new Blob([kOutProcessor], { type: 'text/javascript' }));
    Context.prototype.createScriptProcessor = function (size, inputs, channels) {
      var ctx = this, node = null, target = null;
      var stand = {
        onaudioprocess: null,
        connect: function (dest) { target = dest; if (node) node.connect(dest); },
        disconnect: function () { target = null; if (node) node.disconnect(); }
      };
      function fillOne() {
        var data = [];
        for (var c = 0; c < channels; c++) data.push(new Float32Array(size));
        var buffer = { numberOfChannels: channels, length: size, sampleRate: ctx.sampleRate,
                       getChannelData: function (c) { return data[c]; } };
        if (stand.onaudioprocess) stand.onaudioprocess({ outputBuffer: buffer });
        if (audioOut.buffers++ % 16 === 0) {
          var m = 0;
          for (var i = 0; i < size; i += 7) m = Math.max(m, Math.abs(data[0][i]));
          audioOut.loudest = Math.max(audioOut.loudest, m);
        }
        node.port.postMessage(data, data.map(function (d) { return d.buffer; }));
      }
      ctx.audioWorklet.addModule(processorUrl).then(function () {
        node = new AudioWorkletNode(ctx, 'sw-out', { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [channels] });
        node.port.onmessage = fillOne;
        if (target) node.connect(target);
        audioOut.path = 'worklet';
      }).catch(function (e) {
        console.debug('audio worklet: ' + e + '; playing through a script processor');
        node = realProcessor.call(ctx, size, inputs, channels);
        node.onaudioprocess = function (ev) { if (stand.onaudioprocess) stand.onaudioprocess(ev); };
        if (target) node.connect(target);
      });
      return stand;
    };
  }

  // ---- leaving and coming back ---------------------------------------------------------------
  var portraitPhone = matchMedia('(orientation: portrait) and (pointer: coarse)');
  var away = { now: false, focused: true, changes: 0 };
  function checkAway() {
    var now = document.visibilityState === 'hidden' || !away.focused || portraitPhone.matches;
    if (now === away.now) return;
    away.now = now;
    away.changes++;
    if (game('sw_web_leave')) Module._sw_web_leave(now ? 1 : 0);
    if (now) stopSound();
    else resumeSound();
  }
  window.swAway = away;
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') syncSaves();
    checkAway();
  });
  window.addEventListener('pagehide', syncSaves);
  window.addEventListener('blur', function () { away.focused = false; checkAway(); });
  window.addEventListener('focus', function () { away.focused = true; checkAway(); });
  if (portraitPhone.addEventListener) portraitPhone.addEventListener('change', checkAway);

  // ---- the safe area and the size of a CSS pixel -----------------------------------------------
  var safeProbe = document.getElementById('safe');
  function sendLayout() {
    if (!game('sw_web_layout')) return;
    var s = getComputedStyle(safeProbe), box = canvas.getBoundingClientRect();
    Module._sw_web_layout(parseFloat(s.paddingLeft) || 0, parseFloat(s.paddingTop) || 0,
                          parseFloat(s.paddingRight) || 0, parseFloat(s.paddingBottom) || 0, box.width);
  }
  window.addEventListener('resize', sendLayout);
  // The canvas's drawing buffer follows the render scale, which the game changes by itself.
  setInterval(sendLayout, 500);

  // ---- the phone's keyboard --------------------------------------------------------------------
  // A phone shows its keyboard only for a text box of the page, and only when the box is focused
  // inside the tap's own handler: a tap that lands on one of the game's text fields focuses the
  // hidden box at once. What is typed there goes to the game; its keys stop here, so the game's
  // own keyboard handling does not see them twice.
  var typing = document.getElementById('typing');
  function fieldWanted() { return game('sw_web_text_wanted') && Module._sw_web_text_wanted(); }
  function followTextFocus() {
    var wanted = fieldWanted();
    if (wanted && document.activeElement !== typing) typing.focus({ preventScroll: true });
    else if (!wanted && document.activeElement === typing) typing.blur();
    keepFieldInView();
  }
  function tapAt(x, y) {
    if (!game('sw_web_text_field_at')) return;
    var b = canvas.getBoundingClientRect();
    if (Module._sw_web_text_field_at((x - b.left) / b.width, (y - b.top) / b.height)) typing.focus({ preventScroll: true });
  }
  canvas.addEventListener('touchend', function (e) {
    var t = e.changedTouches && e.changedTouches[0];
    if (t) tapAt(t.clientX, t.clientY);
    setTimeout(followTextFocus, 80);  // the game takes the tap in its next frame
  });
  canvas.addEventListener('mouseup', function (e) {
    tapAt(e.clientX, e.clientY);
    setTimeout(followTextFocus, 80);
  });
  setInterval(function () { if (document.activeElement === typing) followTextFocus(); }, 250);

  // The box always holds one space, so that a delete on it is an edit the browser reports (an
  // on-screen keyboard sends no key for a delete in an empty box). While a keyboard composes a
  // word the box is left alone; only the committed text goes to the game.
  var kSentinel = ' ';
  var composing = false;
  function resetBox() { typing.value = kSentinel; }
  function sendTyped() {
    var v = typing.value;
    var text = v.indexOf(kSentinel) === 0 ? v.slice(kSentinel.length) : v;
    if (text && game('sw_web_text')) Module.ccall('sw_web_text', null, ['string'], [text]);
    resetBox();
  }
  resetBox();
  typing.addEventListener('focus', function () { if (!composing) resetBox(); });
  typing.addEventListener('compositionstart', function () { composing = true; });
  typing.addEventListener('compositionend', function () {
    composing = false;
    sendTyped();
  });
  typing.addEventListener('input', function (e) {
    if (composing || e.isComposing) return;
    if (e.inputType && e.inputType.indexOf('delete') === 0) {
      if (game('sw_web_key')) Module.ccall('sw_web_key', null, ['string'], ['backspace']);
      resetBox();
    } else {
      sendTyped();
    }
  });
  typing.addEventListener('keydown', function (e) {
    e.stopPropagation();
    if (e.key === 'Enter' && !composing && !e.isComposing) {
      e.preventDefault();
      if (game('sw_web_key')) Module.ccall('sw_web_key', null, ['string'], ['return']);
      typing.blur();
    }
  });
  ['keypress', 'keyup'].forEach(function (t) {
    typing.addEventListener(t, function (e) { e.stopPropagation(); });
  });
  typing.addEventListener('blur', function () { canvas.style.transform = ''; });

  // A raised keyboard shrinks the visual viewport: the canvas moves up just enough for the
  // focused field to show above it, and back down when the keyboard goes.
  function keepFieldInView() {
    var vv = window.visualViewport;
    if (!vv || document.activeElement !== typing || !game('sw_web_text_field_box')) { canvas.style.transform = ''; return; }
    var p = Module._sw_web_text_field_box();
    var box = JSON.parse(Module.UTF8ToString(p));
    Module._free(p);
    window.swFieldShift = fieldShift(box, canvas.clientHeight, vv.height + vv.offsetTop);
    canvas.style.transform = window.swFieldShift ? 'translateY(' + (-window.swFieldShift) + 'px)' : '';
  }
  // How far up (CSS pixels) the canvas moves so that a field (fractions of the canvas) ends a
  // little above the visible bottom; 0 when it shows already.
  function fieldShift(box, canvasHeight, visibleBottom) {
    if (!box || !(box.h > 0)) return 0;
    var bottom = (box.y + box.h) * canvasHeight + 12;
    return bottom > visibleBottom ? Math.min(bottom - visibleBottom, box.y * canvasHeight) : 0;
  }
  window.swFieldShiftFor = fieldShift;
  if (window.visualViewport) window.visualViewport.addEventListener('resize', keepFieldInView);

  // The phone's back gesture is the game's back key (it closes a page or pauses the level); one
  // history entry of our own takes it, and is put back each time.
  history.pushState({ game: true }, '');
  window.addEventListener('popstate', function () {
    if (game('sw_web_key')) Module.ccall('sw_web_key', null, ['string'], ['escape']);
    history.pushState({ game: true }, '');
  });

  // ---- the game's module -----------------------------------------------------------------------
  var downloads = {};
  window.Module = {
    canvas: canvas,
    arguments: ['--data-dir', '/saves'],
    swSaves: saves,
    swSyncSaves: syncSaves,
    locateFile: function (name) { return files[name.split('.').pop()] || name; },
    // The data package and the wasm come from the counted downloads.
    getPreloadedPackage: function () { return downloads.data; },
    instantiateWasm: function (imports, done) {
      WebAssembly.instantiate(downloads.wasm, imports).then(function (r) { done(r.instance, r.module); },
        function (e) { fail('The game could not start: ' + e); });
      return {};
    },
    preRun: [function () {
      var FS = Module.FS;
      FS.mkdir('/saves');
      FS.mount(Module.IDBFS, {}, '/saves');
      Module.addRunDependency('saves');
      showProgress(kDownloaded, 'Reading saved progress…');
      FS.syncfs(true, function (err) {
        if (err) console.error('saves: reading IndexedDB failed: ' + err);
        saves.ready = true;
        Module.removeRunDependency('saves');
      });
    }],
    // The game's first frame is on the canvas: the bar is full and goes.
    swFirstFrame: function () {
      shown.beforeFirstFrame = shown.max;
      shown.full = true;
      showProgress(1, '');
      loading.style.display = 'none';
      sendLayout();
      checkAway();
      if (away.now && game('sw_web_leave')) Module._sw_web_leave(1);
    },
    print: function (t) { (debug ? console.log : console.debug)(t); },
    printErr: function (t) {
      if (/^\[error\]|error/i.test(t)) console.error(t);
      else (debug ? console.warn : console.debug)(t);
    },
    setStatus: function (text) {
      // emscripten's own download lines are covered by the counted downloads.
      if (text && !/^Downloading/.test(text)) statusLine.textContent = text.replace('...', '…');
    },
    onAbort: function (what) { fail('The game stopped: ' + what); }
  };

  canvas.addEventListener('webglcontextlost', function (e) {
    e.preventDefault();
    fail('The graphics were lost: reload the page to go on.');
  }, false);

  // The download starts at once; the game's script runs once it is in and this tab holds the save
  // (save_guard.js calls swStartGame).
  var run = { allowed: false, started: false, script: null };
  function startWhenReady() {
    if (!run.allowed || !run.script || run.started) return;
    run.started = true;
    showProgress(kDownloaded, 'Starting…');
    var s = document.createElement('script');
    s.src = URL.createObjectURL(new Blob([run.script], { type: 'text/javascript' }));
    document.body.appendChild(s);
  }
  window.swStartGame = function () { run.allowed = true; startWhenReady(); };
  downloadProgress();
  Promise.all([fetchCounted('js', files.js), fetchCounted('wasm', files.wasm), fetchCounted('data', files.data)])
    .then(function (r) {
      downloads.wasm = r[1];
      downloads.data = r[2];
      run.script = r[0];
      startWhenReady();
    })
    .catch(function (e) { fail('The game could not be loaded: ' + (e && e.message || e) + '. Reload to try again.'); });

  // Every file kept for the next visit and an offline reload.
  if ('serviceWorker' in navigator && files.worker && location.protocol !== 'file:') {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register(files.worker).catch(function (e) { console.debug('service worker: ' + e); });
    });
  }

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
