// The page around the WebAssembly viewer: the module (threaded where the page is cross-origin isolated), the
// frame loop on animation frames, the keys, the touch buttons and pinch, the model picker and drop, the states
// (loading, error, empty, paused, cut model), and the testing hook in the address:
//   ?model=URL&keys=Space,F2,...&frames=N&seed=S&embed=1&threads=N
// loads the model, runs the keys before the first frame, renders N frames at once, paints the last, stops
// and sets the title to "done"; afterwards every model chosen and every key command presents one more frame
// and sets it again. Without frames the loop runs as usual after the keys. seed fixes every Tab's lights;
// embed=1 puts the canvas at the top-left corner with nothing above it; threads=N asks for N threads (used
// when the page is cross-origin isolated; the canvas's data-threads says how many draw).
'use strict';

(() => {
  const StripHeight = 30;
  // The frame follows the room the page gives the canvas, in CSS pixels, within these bounds.
  const MaxFrameWidth = 1920;
  const MaxFrameHeight = 1080;
  const MinFrameSide = 64;
  const LabelX = 10;
  const LabelY = 10;
  const InfoX = 330;
  const DefaultSample = 'torus.3ds';
  const DefaultMaxThreads = 8;  // threads a page uses without threads=N, at most
  const PinchStep = 1.2;        // a change of the fingers' distance by this factor is one zoom step
  const ErrorText = 'Not an 3ds file or read error.';
  const ModelExtensions = ['.3ds', '.gltf', '.glb', '.stl', '.ply', '.obj'];

  // Browser key codes to the viewer's virtual keys; the browser must not act on any of them.
  const KeyCodes = {
    Space: 0x20, Tab: 0x09, F1: 0x70, F2: 0x71, F3: 0x72, F4: 0x73, F5: 0x74, F6: 0x75, F7: 0x76,
    NumpadAdd: 0x6b, NumpadSubtract: 0x6d, Home: 0x24, KeyI: 0x49,
  };
  // The testing hook's key names, as kalvor_render --keys takes them.
  const HookKeys = { ...KeyCodes, KP_Add: 0x6b, KP_Subtract: 0x6d, I: 0x49 };

  const params = new URLSearchParams(location.search);
  const $ = (id) => document.getElementById(id);
  const canvas = $('view');
  const context = canvas.getContext('2d');
  const statusLine = $('status');
  const warningLine = $('warning');
  const progress = $('progress');
  const overlay = $('overlay');
  const message = $('message');
  const cause = $('cause');
  const samples = $('samples');
  const fileInput = $('file');
  const pauseButtons = [$('pause'), document.querySelector('#touch [data-action=pause]')];
  if (params.get('embed') === '1') document.body.classList.add('embed');
  if (navigator.maxTouchPoints > 0 || 'ontouchstart' in window) document.body.classList.add('touch');
  const labelFont = getComputedStyle(document.body).font;

  let kalvor = null;
  let modelShown = false;
  let running = false;  // the frame loop is on animation frames
  let paused = false;
  let held = false;     // the testing hook's frames: one frame per model chosen or key, no loop
  let inFlight = false; // a frame has been begun and not yet finished
  let waiting = [];     // what must run while no frame is being drawn
  let image = null;     // the client image presented last
  let firstFrameMs = null;
  let fps = 0;
  let framesInSecond = 0;
  let secondStart = 0;

  function showStatus() {
    const parts = [];
    if (paused) parts.push('paused: a key, a click on the picture or Resume goes on');
    else if (running) parts.push(fps.toFixed(1) + ' frames per second');
    if (modelShown) parts.push(kalvor._kalvor_vertex_count() + ' vertices, ' + kalvor._kalvor_face_count() + ' faces');
    if (kalvor) parts.push(kalvor._kalvor_threads() + (kalvor._kalvor_threads() === 1 ? ' thread' : ' threads'));
    if (firstFrameMs !== null) parts.push('first frame ' + firstFrameMs.toFixed(0) + ' ms after loading began');
    if (held) parts.push('stopped after the testing hook\'s frames');
    statusLine.textContent = parts.join(' · ') || 'Loading…';
    for (const button of pauseButtons) button.textContent = paused ? 'Resume' : 'Pause';
  }

  function showError(text, why) {
    message.textContent = text;
    cause.textContent = why || '';
    overlay.classList.toggle('empty', !modelShown);
    overlay.hidden = false;
  }

  function showEmpty() {
    message.textContent = '';
    cause.textContent = 'No model shown: choose a sample or open a model file, or drop one here.';
    overlay.classList.add('empty');
    overlay.hidden = false;
  }

  function clearError() {
    message.textContent = '';
    cause.textContent = '';
    overlay.hidden = true;
  }

  function drawText(text, x) {
    context.font = labelFont;
    context.textBaseline = 'top';
    const box = context.measureText(text);
    context.fillStyle = '#fff';
    const height = Math.ceil(box.fontBoundingBoxAscent + box.fontBoundingBoxDescent);
    context.fillRect(x, LabelY, Math.ceil(box.width), height);
    context.fillStyle = '#000';
    context.fillText(text, x, LabelY);
  }

  // Called by the module on every Present: the client image whole (copied out of the module's memory into the
  // one ImageData kept while the size stays, so that a frame allocates nothing), then the label over the strip
  // and the info line when it is on.
  function present(address, label, info) {
    const width = kalvor._kalvor_client_width();
    const height = kalvor._kalvor_client_height();
    if (!image || image.width !== width || image.height !== height) image = new ImageData(width, height);
    kalvor.copyBytesInto(address, image.data);
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    context.putImageData(image, 0, 0);
    drawText(label, LabelX);
    if (info) drawText(info, InfoX);
    if (firstFrameMs === null) {
      firstFrameMs = performance.now();
      window.kalvorFirstFrameMs = firstFrameMs;
      showStatus();
    }
  }

  // --- Frames: begun, then finished once drawn; the main thread never waits for one.

  function finishFrame() {
    inFlight = false;
    kalvor._kalvor_finish_frame();
    const run = waiting;
    waiting = [];
    for (const fn of run) fn();
  }

  // Runs fn at once when no frame is being drawn, else once the frame is finished.
  function whenIdle(fn) {
    if (inFlight) waiting.push(fn);
    else fn();
  }

  function countFrame(now) {
    ++framesInSecond;
    if (now - secondStart < 1000) return;
    fps = framesInSecond * 1000 / (now - secondStart);
    framesInSecond = 0;
    secondStart = now;
    showStatus();
  }

  // One pass per animation frame: the frame drawn meanwhile is finished (presented, one queued key taken),
  // and the next one begun, unless paused.
  function pass(now) {
    if (inFlight && kalvor._kalvor_frames_done()) {
      finishFrame();
      countFrame(now);
    }
    if (!inFlight) {
      if (paused) {
        running = false;
        showStatus();
        return;
      }
      kalvor._kalvor_begin_frames(1);
      inFlight = true;
      if (kalvor._kalvor_frames_done()) {  // the single-thread module drew it at once
        finishFrame();
        countFrame(now);
      }
    }
    requestAnimationFrame(pass);
  }

  function startLoop() {
    if (paused || held || !modelShown) return;
    if (running) {  // resumed before the loop saw the pause
      showStatus();
      return;
    }
    running = true;
    fps = 0;
    framesInSecond = 0;
    secondStart = performance.now();
    kalvor._kalvor_restart_rate();
    showStatus();
    requestAnimationFrame(pass);
  }

  // `frames` frames, the last presented, then the title "done" (the testing hook).
  function presentFrames(frames) {
    return new Promise((resolve) => {
      whenIdle(() => {
        kalvor._kalvor_begin_frames(frames);
        inFlight = true;
        const poll = () => {
          if (!kalvor._kalvor_frames_done()) {
            setTimeout(poll, 1);
            return;
          }
          finishFrame();
          resolve();
        };
        poll();
      });
    });
  }

  async function heldFrame() {
    await presentFrames(1);
    showStatus();
    document.title = 'done';
  }

  function pause() {
    if (!modelShown || held) return;
    paused = true;
    showStatus();
  }

  function resume() {
    if (!paused) return;
    paused = false;
    startLoop();
  }

  // A key command: queued for the loop's next pass, run at once with one more frame in the testing hook's held
  // state, forgotten while no model is shown.
  function command(key) {
    if (!modelShown) return;
    if (held) {
      whenIdle(() => kalvor._kalvor_press_key(key));
      document.title = '';
      heldFrame();
    } else {
      kalvor._kalvor_post_key(key);
    }
  }

  // --- Models: files and URLs into the module, with progress, errors and the cut-model warning.

  function baseName(path) {
    const name = path.split('?')[0].split('#')[0].split('/').pop();
    try {
      return decodeURIComponent(name) || 'model.3ds';
    } catch (e) {
      return name || 'model.3ds';
    }
  }

  // The model among several files: the first that has a model's extension (the others are what it names).
  function modelOf(files) {
    const model = files.find((f) => ModelExtensions.some((e) => f.name.toLowerCase().endsWith(e)));
    return (model || files[0]).name;
  }

  function loadFiles(files, model) {
    return new Promise((resolve) => whenIdle(() => {
      const loaded = kalvor.loadModelFiles(files, model);
      if (loaded) {
        modelShown = true;
        clearError();
        const warning = new TextDecoder().decode(kalvor.handedOutBytes(kalvor._kalvor_load_warning()));
        warningLine.textContent = warning ? 'Warning: ' + warning : '';
        canvas.dataset.model = model;
      } else {
        showError(ErrorText, '\'' + model + '\' cannot be shown.');
      }
      showStatus();
      resolve(loaded);
    }));
  }

  async function fetchModel(url) {
    const name = baseName(url);
    progress.textContent = 'Loading ' + name + '…';
    try {
      const response = await fetch(url);
      if (!response.ok) {
        throw new Error('HTTP ' + response.status + (response.statusText ? ' ' + response.statusText : ''));
      }
      const total = Number(response.headers.get('Content-Length')) || 0;
      const chunks = [];
      let received = 0;
      const reader = response.body.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        received += value.length;
        progress.textContent = 'Loading ' + name + ': ' + received + (total ? ' of ' + total : '') + ' bytes';
      }
      const bytes = new Uint8Array(received);
      let at = 0;
      for (const chunk of chunks) {
        bytes.set(chunk, at);
        at += chunk.length;
      }
      return { name, bytes };
    } finally {
      progress.textContent = '';
    }
  }

  // After a model was chosen: the loop goes on (or starts), or, held, one more frame.
  async function shown(loaded) {
    if (held) {
      if (loaded) await presentFrames(1);
      showStatus();
      document.title = 'done';
    } else if (loaded) {
      startLoop();
    } else if (!modelShown) {
      showStatus();
    }
  }

  async function loadUrl(url) {
    let file;
    try {
      file = await fetchModel(url);
    } catch (e) {
      showError(ErrorText, '\'' + url + '\': ' + (e.message || String(e)));
      await shown(false);
      return false;
    }
    const loaded = await loadFiles([file], file.name);
    await shown(loaded);
    return loaded;
  }

  async function loadFileList(list) {
    const files = [];
    for (const file of list) {
      try {
        files.push({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) });
      } catch (e) {
        files.push({ name: file.name, bytes: new Uint8Array(0) });  // unreadable: the module refuses it
      }
    }
    if (!files.length) return;
    await shown(await loadFiles(files, modelOf(files)));
  }

  // --- The frame as a PNG download (F12), named as the desktop names its screenshots.

  function screenshotName(when) {
    const two = (n) => String(n).padStart(2, '0');
    return 'kalvor-' + when.getFullYear() + two(when.getMonth() + 1) + two(when.getDate()) + '-' +
           two(when.getHours()) + two(when.getMinutes()) + two(when.getSeconds()) + '.png';
  }

  function downloadFrame() {
    if (!image) return;
    const out = document.createElement('canvas');
    out.width = image.width;
    out.height = image.height - StripHeight;
    out.getContext('2d').putImageData(image, 0, -StripHeight);
    out.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = screenshotName(new Date());
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  }

  // --- Input: keys, buttons, touch, picker and drop.

  window.addEventListener('keydown', (event) => {
    if (!kalvor || ['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) return;
    const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
    const key = plain ? KeyCodes[event.code] : undefined;
    const ours = key !== undefined || event.code === 'Escape' || event.code === 'F12' ||
                 (event.code === 'KeyO' && event.ctrlKey && !event.altKey && !event.metaKey);
    if (ours) event.preventDefault();
    if (paused) {
      resume();
      return;
    }
    if (event.code === 'Escape') pause();
    else if (event.code === 'F12') downloadFrame();
    else if (event.code === 'KeyO' && ours) fileInput.click();
    else if (key !== undefined) command(key);
  }, true);

  for (const button of document.querySelectorAll('#touch [data-key]')) {
    button.addEventListener('click', () => {
      if (paused) resume();
      else command(KeyCodes[button.dataset.key]);
    });
  }
  for (const button of pauseButtons) button.addEventListener('click', () => (paused ? resume() : pause()));
  canvas.addEventListener('click', () => resume());

  // Pinch: each PinchStep change of the two fingers' distance since the last step is one zoom step.
  let pinchDistance = 0;
  const distance = (touches) =>
    Math.hypot(touches[0].clientX - touches[1].clientX, touches[0].clientY - touches[1].clientY);
  canvas.addEventListener('touchstart', (event) => {
    if (event.touches.length === 2) pinchDistance = distance(event.touches);
    event.preventDefault();
  }, { passive: false });
  canvas.addEventListener('touchmove', (event) => {
    event.preventDefault();
    if (event.touches.length !== 2 || !(pinchDistance > 0)) return;
    const now = distance(event.touches);
    while (now >= pinchDistance * PinchStep) {
      pinchDistance *= PinchStep;
      command(KeyCodes.F3);
    }
    while (now * PinchStep <= pinchDistance) {
      pinchDistance /= PinchStep;
      command(KeyCodes.F4);
    }
  }, { passive: false });
  canvas.addEventListener('touchend', (event) => {
    if (event.touches.length < 2) pinchDistance = 0;
    if (event.touches.length === 0 && event.changedTouches.length === 1 && paused) resume();
  });

  $('open').addEventListener('click', () => fileInput.click());
  const stage = $('stage');
  if (!stage.requestFullscreen) $('fullscreen').hidden = true;
  $('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(() => {});
    canvas.focus({ preventScroll: true });
  });
  samples.addEventListener('change', () => {
    if (samples.value) loadUrl('samples/' + samples.value);
    canvas.focus({ preventScroll: true });
  });
  fileInput.addEventListener('change', () => {
    if (fileInput.files.length) loadFileList([...fileInput.files]);
    fileInput.value = '';
    canvas.focus({ preventScroll: true });
  });
  canvas.addEventListener('dragover', (event) => {
    event.preventDefault();
    canvas.classList.add('dropping');
  });
  canvas.addEventListener('dragleave', () => canvas.classList.remove('dropping'));
  canvas.addEventListener('drop', (event) => {
    event.preventDefault();
    canvas.classList.remove('dropping');
    if (event.dataTransfer.files.length) loadFileList([...event.dataTransfer.files]);
  });
  overlay.addEventListener('click', () => { if (modelShown) clearError(); });

  // --- The frame's size: the canvas's room in CSS pixels, the strip taken off, within the bounds: the whole
  // window embedded (the testing hook), else the page's width and the window's height below the controls.

  function frameSize() {
    let width;
    let height;
    if (document.body.classList.contains('embed')) {
      width = window.innerWidth;
      height = window.innerHeight - StripHeight;
    } else if (document.fullscreenElement) {
      width = screen.width;
      height = screen.height - StripHeight;
    } else {
      const stage = $('stage');
      width = stage.parentElement.clientWidth;
      height = window.innerHeight - (stage.getBoundingClientRect().top + window.scrollY) - 16 - StripHeight;
    }
    const clamp = (v, low, high) => Math.max(low, Math.min(high, Math.floor(v)));
    return [clamp(width, MinFrameSide, MaxFrameWidth), clamp(height, MinFrameSide, MaxFrameHeight)];
  }

  // The frame takes the new size from its next frame on (the zoom stays); held, one more frame shows it.
  let sizing = false;
  function followWindow() {
    if (sizing || !kalvor) return;
    sizing = true;
    requestAnimationFrame(() => {
      sizing = false;
      const [width, height] = frameSize();
      if (width === kalvor._kalvor_frame_width() && height === kalvor._kalvor_frame_height()) return;
      whenIdle(() => kalvor._kalvor_set_frame_size(width, height));
      if (held && modelShown) {
        document.title = '';
        heldFrame();
      }
    });
  }
  window.addEventListener('resize', followWindow);
  document.addEventListener('fullscreenchange', followWindow);

  // --- Start: the isolation worker, the module, the hook's model, keys and frames.

  // A static host that sends no isolation headers: the service worker adds them, and the page reloads once
  // when it takes over (never twice in a row, should a browser still not isolate the page).
  function offerIsolation() {
    if (window.crossOriginIsolated || !('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('isolation_worker.js').then(() => {
      const reloadOnce = () => {
        if (sessionStorage.getItem('kalvor-isolation-reload')) return;
        sessionStorage.setItem('kalvor-isolation-reload', '1');
        location.reload();
      };
      if (navigator.serviceWorker.controller) reloadOnce();
      else navigator.serviceWorker.addEventListener('controllerchange', reloadOnce);
    }, () => {});
  }

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error('cannot load ' + src));
      document.head.append(script);
    });
  }

  function threadCount() {
    const asked = parseInt(params.get('threads'), 10);
    if (asked >= 1) return Math.min(asked, 256);
    return Math.max(1, Math.min(navigator.hardwareConcurrency || 1, DefaultMaxThreads));
  }

  async function createModule() {
    const handlers = { present, showMessage: (text) => showError(text, '') };
    const threads = threadCount();
    if (window.crossOriginIsolated && threads > 1) {
      await loadScript('kalvor_web_threads.js');
      const module = await createKalvorThreads({ ...handlers, threads });
      module._kalvor_set_threads(threads);
      return module;
    }
    await loadScript('kalvor_web.js');
    return createKalvor(handlers);
  }

  async function offerSamples() {
    try {
      const names = await (await fetch('samples/index.json')).json();
      for (const name of names) samples.add(new Option(name, name));
      return names;
    } catch (e) {
      return [];
    }
  }

  async function main() {
    if (threadCount() > 1) offerIsolation();
    const names = offerSamples();
    kalvor = await createModule();
    canvas.dataset.threads = String(kalvor._kalvor_threads());
    kalvor._kalvor_set_frame_size(...frameSize());  // before the first model: its start-up fits this size
    window.kalvorShownFrame = () => kalvor._kalvor_shown_frame();
    if (window.crossOriginIsolated) sessionStorage.removeItem('kalvor-isolation-reload');
    const hookKeys = (params.get('keys') || '').split(',').filter(Boolean).map((name) => HookKeys[name]);
    const frames = params.has('frames') ? Math.max(1, parseInt(params.get('frames'), 10) || 1) : 0;
    if (params.has('seed')) kalvor._kalvor_fix_seed(parseInt(params.get('seed'), 10) & 0xffff);
    let url = params.get('model');
    if (!url) {
      const offered = await names;
      const name = offered.includes(DefaultSample) ? DefaultSample : offered[0];
      if (name) samples.value = name;
      url = name ? 'samples/' + name : '';
    }
    let loaded = false;
    if (url) {
      try {
        const file = await fetchModel(url);
        loaded = await loadFiles([file], file.name);
      } catch (e) {
        showError(ErrorText, '\'' + url + '\': ' + (e.message || String(e)));
      }
    }
    if (!modelShown && overlay.hidden) showEmpty();
    if (loaded) {
      for (const key of hookKeys) if (key !== undefined) kalvor._kalvor_press_key(key);
    }
    if (frames) {
      held = true;
      if (loaded) await presentFrames(frames);
      showStatus();
      document.title = 'done';
    } else {
      showStatus();
      startLoop();
    }
    canvas.focus({ preventScroll: true });
  }

  main();
})();
