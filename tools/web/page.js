// page.js - runs the show's web page (index.html): checks for WebGL, loads
// the show's files listed in show.json and decodes its music while the
// title card shows, then on the start button starts the music and the
// picture together and asks for full screen. The show (show.js, built from
// tools/web/web_main.cpp) reports its end; the page then fades the last
// frame to black and offers to play again.
//
// Whatever stops the show from playing (no WebGL, a file that cannot be
// fetched, music that cannot be decoded, the program's own fatal message)
// is said in words on the page.
//
// For tests, "?autostart" starts without a click (the browser must allow
// sound without a gesture) and window.showPage tells the page's state:
// "loading", "ready", "playing", "ended" or "failed", with the message.
(function () {
  'use strict';

  var canvas = document.getElementById('canvas');
  var card = document.getElementById('card');
  var cardImage = document.getElementById('card-image');
  var black = document.getElementById('black');
  var startButton = document.getElementById('start');
  var message = document.getElementById('message');
  var stage = document.getElementById('stage');
  var params = new URLSearchParams(location.search);
  var printed = [];
  var page = window.showPage = { state: 'loading', message: '' };

  function setState(state) { page.state = state; }

  function fail(text) {
    setState('failed');
    page.message = text;
    document.body.classList.add('failed');
    message.textContent = text;
    startButton.classList.add('hidden');
    card.classList.remove('hidden');
    console.error(text);
  }

  function hasWebGL() {
    var probe = document.createElement('canvas');
    try {
      return !!(window.WebGLRenderingContext &&
                (probe.getContext('webgl') || probe.getContext('experimental-webgl')));
    } catch (e) {
      return false;
    }
  }

  function fetchBytes(path) {
    return fetch(path).then(function (response) {
      if (!response.ok)
        throw new Error('The show\'s file ' + path + ' could not be loaded (' + response.status +
                        ' ' + response.statusText + ').');
      return response.arrayBuffer();
    }, function (error) {
      throw new Error('The show\'s file ' + path + ' could not be loaded (' + error.message + ').');
    });
  }

  function decodeMusic(context, name, bytes) {
    return new Promise(function (resolve, reject) {
      // decodeAudioData takes the buffer over: it decodes a copy.
      context.decodeAudioData(bytes.slice(0), resolve, function (error) {
        reject(new Error('The music data/' + name + ' could not be decoded' +
                         (error && error.message ? ' (' + error.message + ')' : '') +
                         ': it is not an audio file this browser can play.'));
      });
    });
  }

  // Every file of show.json into memory, the music decoded; the button
  // counts them down.
  function loadShow(context) {
    return fetchBytes('show.json').then(function (bytes) {
      var list = JSON.parse(new TextDecoder().decode(bytes));
      if (list.card) cardImage.src = 'data/' + encodeURIComponent(list.card);
      var done = 0, files = {}, buffers = {};
      return Promise.all(list.files.map(function (name) {
        return fetchBytes('data/' + encodeURIComponent(name)).then(function (data) {
          files[name] = new Uint8Array(data);
          startButton.textContent = 'Loading… ' + (++done) + '/' + list.files.length;
          if (/\.mp3$/i.test(name))
            return decodeMusic(context, name, data).then(function (buffer) { buffers[name] = buffer; });
        });
      })).then(function () { return { files: files, buffers: buffers }; });
    });
  }

  function loadProgram() {
    return new Promise(function (resolve, reject) {
      window.Module = {
        canvas: canvas,
        noInitialRun: true,
        print: function (text) { printed.push(text); console.log(text); },
        printErr: function (text) { console.warn(text); },
        onRuntimeInitialized: resolve,
        onAbort: function (what) { fail('The show stopped: ' + what); },
        // exit(status): the show's fatal messages go to standard output.
        quit: function (status, toThrow) {
          if (status !== 0) fail('The show cannot play: ' + printed.join(' ').trim());
          throw toThrow;
        },
        onShowEnd: showEnded
      };
      var script = document.createElement('script');
      script.src = 'show.js';
      script.onerror = function () { reject(new Error('The show\'s program show.js could not be loaded.')); };
      document.body.appendChild(script);
    });
  }

  function writeFiles(files) {
    var FS = Module.FS;
    FS.mkdirTree('/show/bin');
    FS.mkdirTree('/show/data');
    Object.keys(files).forEach(function (name) { FS.writeFile('/show/data/' + name, files[name]); });
  }

  function goFullScreen() {
    if (params.has('autostart') || !stage.requestFullscreen) return;
    stage.requestFullscreen().catch(function () { /* not allowed here: the window it is */ });
  }

  function start() {
    if (page.state !== 'ready') return;
    setState('playing');
    goFullScreen();
    Module.showAudio.context.resume();
    card.classList.add('hidden');
    startButton.classList.add('hidden');
    canvas.focus();
    Module.callMain([]);
  }

  function playAgain() {
    if (page.state !== 'ended') return;
    setState('playing');
    goFullScreen();
    black.classList.remove('on');
    startButton.classList.add('hidden');
    canvas.focus();
    Module._web_play_again();
  }

  // The last frame stays a moment, then fades to black.
  function showEnded() {
    setState('ended');
    setTimeout(function () { black.classList.add('on'); }, 800);
    setTimeout(function () {
      startButton.textContent = 'Play again';
      startButton.classList.remove('hidden');
      startButton.disabled = false;
    }, 1600);
  }

  // Leaving full screen (Esc, in most browsers) ends the show as Esc does.
  document.addEventListener('fullscreenchange', function () {
    if (!document.fullscreenElement && page.state === 'playing') Module._web_end();
  });

  startButton.addEventListener('click', function () {
    if (page.state === 'ended') playAgain(); else start();
  });

  // The music's position for tests: the row its clock gives now, by the
  // show's tempo (its data/tempo.txt, read by the program).
  page.clockRow = function () {
    var audio = Module.showAudio, s = audio.streams && audio.streams[0];
    if (!s || !s.source) return null;
    var ctx = audio.context;
    return Module._web_row_at_seconds(ctx.currentTime - (ctx.outputLatency || 0) - s.origin);
  };

  if (!hasWebGL()) {
    fail('This browser cannot play the show: WebGL is not available. ' +
         'Try another browser, or turn on hardware acceleration in its settings.');
    return;
  }
  var AudioContextClass = window.AudioContext || window.webkitAudioContext;
  if (!AudioContextClass) {
    fail('This browser cannot play the show: it has no Web Audio.');
    return;
  }
  var context = new AudioContextClass({ sampleRate: 44100 });
  Promise.all([loadShow(context), loadProgram()]).then(function (results) {
    var show = results[0];
    writeFiles(show.files);
    Module.showAudio = { context: context, buffers: show.buffers, streams: [] };
    setState('ready');
    startButton.textContent = 'Start the show';
    startButton.disabled = false;
    if (params.has('autostart')) start();
  }).catch(function (error) { fail(error.message); });
})();
