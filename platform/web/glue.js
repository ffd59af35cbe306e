// The page's side of the game, linked into the game's script: the profile folder in IndexedDB, the
// page's life (hidden, closed), the on-screen keyboard, sound after the first touch, and a read-only look
// at the game's state for tests.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/profile');
  FS.mount(IDBFS, {}, '/profile');
  addRunDependency('gorlanth-profile');
  FS.syncfs(true, function (err) {
    if (err) console.warn('gorlanth: the stored profile could not be read:', err);
    removeRunDependency('gorlanth-profile');
  });
});

(function () {
  var busy = false;
  var again = false;
  // One copy to storage at a time; a copy asked for meanwhile follows it.
  Module.gorlanthStore = function store() {
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.warn('gorlanth: the profile could not be stored:', err);
      if (again) { again = false; store(); }
    });
  };
})();

Module.gorlanthReady = function () {
  document.addEventListener('visibilitychange', function () {
    Module._gorlanth_web_visibility(document.hidden ? 1 : 0);
  });
  window.addEventListener('pagehide', function () { Module._gorlanth_web_visibility(1); });
  window.addEventListener('pageshow', function (e) { if (e.persisted) Module._gorlanth_web_visibility(0); });

  var field = document.getElementById('keyboard');
  if (field) {
    field.addEventListener('input', function () {
      if (field.value) {
        Module.ccall('gorlanth_web_text', null, ['string'], [field.value]);
        field.value = '';
      }
    });
    field.addEventListener('keydown', function (e) {
      if (e.key === 'Backspace') { Module._gorlanth_web_key(1); e.preventDefault(); }
      else if (e.key === 'Enter') { Module._gorlanth_web_key(2); e.preventDefault(); }
    });
  }
  window.gorlanth = {
    state: function () { return JSON.parse(UTF8ToString(Module._gorlanth_web_dump())); },
    // The median time the game took over its last 600 frames, in milliseconds.
    frameMs: function () { return Module._gorlanth_web_frame_ms(); }
  };
};

// The text fields take the keyboard through a field of the page's own: phones show their keyboard for it.
Module.gorlanthKeyboard = function (shown) {
  var field = document.getElementById('keyboard');
  if (!field) return;
  if (shown) { field.value = ''; field.focus(); } else { field.blur(); }
};

Module.gorlanthFirstFrame = function () {
  window.gorlanthFirstFrame = performance.now();
  document.documentElement.setAttribute('data-first-frame', '1');
};

// Browsers start sound only after a gesture: each touch, click or key tries to resume it.
(function () {
  function unlock() {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
  }
  ['pointerdown', 'touchend', 'mousedown', 'keydown'].forEach(function (type) {
    document.addEventListener(type, unlock, true);
  });
})();
