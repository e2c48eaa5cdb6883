// The page around the WebAssembly viewer: the canvas, the frame loop on animation frames, the keys, the
// model picker and drop, and the testing hook in the address:
//   ?model=URL&keys=Space,F2,...&frames=N&seed=S&embed=1
// loads the model, runs the keys before the first frame, renders N frames at once, paints the last, stops
// and sets the title to "done"; a model chosen afterwards presents one more frame and sets it again. Without
// frames the loop runs as usual after the keys. seed fixes every Tab's lights; embed=1 puts the canvas at
// the top-left corner with nothing above it.
'use strict';

(() => {
  const Width = 1200;
  const Height = 705;
  const LabelX = 10;
  const LabelY = 10;
  const DefaultSample = 'torus.3ds';

  // Browser key codes to the viewer's virtual keys; the browser must not act on any of them.
  const KeyCodes = {
    Space: 0x20, Tab: 0x09, Escape: 0x1b, F1: 0x70, F2: 0x71, F3: 0x72, F4: 0x73, F5: 0x74, F6: 0x75, F7: 0x76,
    NumpadAdd: 0x6b, NumpadSubtract: 0x6d,
  };
  // The testing hook's key names, as kalvor_render --keys takes them.
  const HookKeys = { ...KeyCodes, KP_Add: 0x6b, KP_Subtract: 0x6d };

  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('view');
  const context = canvas.getContext('2d');
  const statusLine = document.getElementById('status');
  const message = document.getElementById('message');
  const samples = document.getElementById('samples');
  const fileInput = document.getElementById('file');
  if (params.get('embed') === '1') document.body.classList.add('embed');
  const labelFont = getComputedStyle(document.body).font;

  let kalvor = null;
  let running = false;
  let stopped = '';  // why the loop does not run
  let held = false;  // the testing hook's frames: one frame per model chosen, no loop
  let firstFrameMs = null;
  let fps = 0;
  let framesInSecond = 0;
  let secondStart = 0;

  function showStatus() {
    const parts = [fps.toFixed(1) + ' frames per second'];
    if (kalvor) parts.push(kalvor._kalvor_vertex_count() + ' vertices, ' + kalvor._kalvor_face_count() + ' faces');
    if (firstFrameMs !== null) parts.push('first frame ' + firstFrameMs.toFixed(0) + ' ms after loading began');
    if (stopped) parts.push(stopped);
    statusLine.textContent = parts.filter(Boolean).join(' · ');
  }

  // Called by the module on every Present: the client image whole, then the label over the strip.
  function present(image, label, length) {
    const pixels = new Uint8ClampedArray(kalvor.HEAPU8.buffer, image, Width * Height * 4);
    context.putImageData(new ImageData(pixels, Width, Height), 0, 0);
    const text = String.fromCharCode(...kalvor.HEAPU8.subarray(label, label + length));
    context.font = labelFont;
    context.textBaseline = 'top';
    const box = context.measureText(text);
    context.fillStyle = '#fff';
    const boxHeight = Math.ceil(box.fontBoundingBoxAscent + box.fontBoundingBoxDescent);
    context.fillRect(LabelX, LabelY, Math.ceil(box.width), boxHeight);
    context.fillStyle = '#000';
    context.fillText(text, LabelX, LabelY);
    if (firstFrameMs === null) {
      firstFrameMs = performance.now();
      window.kalvorFirstFrameMs = firstFrameMs;
      showStatus();
    }
  }

  function frame(now) {
    if (kalvor._kalvor_frame_loop_pass()) {
      running = false;
      stopped = 'stopped (Escape): reload the page to start again';
      showStatus();
      return;
    }
    ++framesInSecond;
    if (now - secondStart >= 1000) {
      fps = framesInSecond * 1000 / (now - secondStart);
      framesInSecond = 0;
      secondStart = now;
      showStatus();
    }
    requestAnimationFrame(frame);
  }

  function startLoop() {
    if (running || stopped) return;
    running = true;
    secondStart = performance.now();
    requestAnimationFrame(frame);
  }

  // A file's bytes into the module; an unreadable file arrives as no bytes, which the module refuses with
  // its error text.
  function loadModel(bytes) {
    if (!kalvor.loadModelBytes(bytes)) return false;
    message.textContent = '';
    showStatus();
    return true;
  }

  async function fetchBytes(url) {
    try {
      const response = await fetch(url);
      if (!response.ok) return new Uint8Array(0);
      return new Uint8Array(await response.arrayBuffer());
    } catch (e) {
      return new Uint8Array(0);
    }
  }

  async function fileBytes(file) {
    try {
      return new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      return new Uint8Array(0);
    }
  }

  async function loadAndRun(bytesPromise) {
    const loaded = loadModel(await bytesPromise);
    if (held) {
      if (loaded) kalvor._kalvor_present_frames(1);
      document.title = 'done';
    } else if (loaded) {
      startLoop();
    }
  }

  window.addEventListener('keydown', (event) => {
    const key = KeyCodes[event.code];
    if (key === undefined || !kalvor) return;
    event.preventDefault();
    if (running) kalvor._kalvor_post_key(key);
  }, true);

  samples.addEventListener('change', () => {
    if (samples.value) loadAndRun(fetchBytes('samples/' + samples.value));
    canvas.focus();
  });
  fileInput.addEventListener('change', () => {
    if (fileInput.files.length) loadAndRun(fileBytes(fileInput.files[0]));
    canvas.focus();
  });
  canvas.addEventListener('dragover', (event) => {
    event.preventDefault();
    canvas.classList.add('dropping');
  });
  canvas.addEventListener('dragleave', () => canvas.classList.remove('dropping'));
  canvas.addEventListener('drop', (event) => {
    event.preventDefault();
    canvas.classList.remove('dropping');
    if (event.dataTransfer.files.length) loadAndRun(fileBytes(event.dataTransfer.files[0]));
  });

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
    const names = offerSamples();
    kalvor = await createKalvor({ present, showMessage: (text) => { message.textContent = text; } });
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
    const loaded = loadModel(await fetchBytes(url));
    if (loaded) {
      for (const key of hookKeys) if (key !== undefined) kalvor._kalvor_press_key(key);
    }
    if (frames) {
      held = true;
      if (loaded) kalvor._kalvor_present_frames(frames);
      stopped = 'stopped after ' + frames + ' frames (testing hook)';
      showStatus();
      document.title = 'done';
    } else if (loaded) {
      startLoop();
    }
    canvas.focus();
  }

  main();
})();
