// Fits the 540 x 960 canvas into the screen with its shape kept, then loads the game.
(function () {
  'use strict';
  var script = document.currentScript;
  var files = JSON.parse(script.getAttribute('data-files'));
  var canvas = document.getElementById('canvas');
  function fit() {
    var scale = Math.min(window.innerWidth / 540, window.innerHeight / 960);
    canvas.style.width = Math.max(1, Math.floor(540 * scale)) + 'px';
    canvas.style.height = Math.max(1, Math.floor(960 * scale)) + 'px';
  }
  fit();
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  // Before the game's own listener, so it reads the new size.
  window.addEventListener('resize', fit);
  window.Module = {
    canvas: canvas,
    locateFile: function (name) { return files[name] || name; },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); }
  };
  var game = document.createElement('script');
  game.src = files['gorlanth.js'];
  document.body.appendChild(game);
})();
