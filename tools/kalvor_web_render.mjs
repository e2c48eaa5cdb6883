// The WebAssembly module run headless in Node, with kalvor_render's options for what the tests compare and
// what the bench times:
//   node kalvor_web_render.mjs MODULE.js --model PATH [--mode N] [--keys "Space F2 ..."] [--seed N] [--frames N]
//        [--threads N] [--size WxH] [--raw FILE] [--depth FILE] [--mesh FILE]
//        | [--bench [--bench-modes LIST] [--bench-frames N]]
// MODULE.js is kalvor_web.js (one thread) or kalvor_web_threads.js, which takes --threads (default 1). The frames
// are drawn as the page draws them: begun, then polled until done, without blocking.
// Exit codes as kalvor_render's: 1 for an unusable model, 2 for a usage error.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { basename, resolve } from 'node:path';

const VirtualKeys = {
  Space: 0x20, Tab: 0x09, F1: 0x70, F2: 0x71, F3: 0x72, F4: 0x73, F5: 0x74, F6: 0x75, F7: 0x76,
  KP_Add: 0x6b, KP_Subtract: 0x6d,
};
const ModeCount = 14;

function usage(message) {
  process.stderr.write(`kalvor_web_render: ${message}\n`);
  process.exit(2);
}

function parseOptions(args) {
  const options = { keys: [], frames: 1, threads: 1, benchModes: [], benchFrames: 256 };
  const valued = new Set(['model', 'mode', 'keys', 'seed', 'frames', 'threads', 'size', 'raw', 'depth', 'mesh',
                          'bench-modes', 'bench-frames']);
  for (let i = 0; i < args.length; ++i) {
    const name = args[i].replace(/^--/, '');
    if (name === 'bench') { options.bench = true; continue; }
    if (!valued.has(name) || i + 1 >= args.length) usage(`bad option '${args[i]}'`);
    options[name.replace(/-(\w)/g, (_, c) => c.toUpperCase())] = args[++i];
  }
  if (!options.model) usage('--model PATH is required');
  options.keys = (typeof options.keys === 'string' ? options.keys.split(/\s+/).filter(Boolean) : []).map((k) => {
    if (!(k in VirtualKeys)) usage(`unknown key '${k}' in --keys`);
    return VirtualKeys[k];
  });
  if (options.mode !== undefined) {
    options.mode = Number(options.mode);
    if (!Number.isInteger(options.mode) || options.mode < 0 || options.mode >= ModeCount) usage('--mode takes 0 to 13');
  }
  options.frames = Number(options.frames);
  options.threads = Number(options.threads);
  if (!Number.isInteger(options.threads) || options.threads < 1 || options.threads > 256) {
    usage('--threads takes 1 to 256');
  }
  options.benchFrames = Number(options.benchFrames);
  options.benchModes = typeof options.benchModes === 'string' ? options.benchModes.split(',').map(Number)
                                                               : [...Array(ModeCount).keys()];
  return options;
}

const [modulePath, ...args] = process.argv.slice(2);
if (!modulePath) usage('the module (kalvor_web.js) comes first');
const options = parseOptions(args);
const createKalvor = createRequire(import.meta.url)(resolve(modulePath));
// The binary is handed over, so the module does not try to fetch it (Node's fetch takes no file paths).
const kalvor = await createKalvor({
  wasmBinary: readFileSync(resolve(modulePath).replace(/\.js$/, '.wasm')),
  showMessage: (text) => process.stderr.write(`${text}\n`),
  threads: options.threads,  // the threaded module starts as many workers
});
if (kalvor._kalvor_set_threads(options.threads) !== options.threads) {
  usage(`${basename(modulePath)} cannot draw on ${options.threads} threads`);
}

if (options.size !== undefined) {
  const [width, height] = /^(\d+)[xX](\d+)$/.exec(options.size)?.slice(1).map(Number) ?? [0, 0];
  if (!kalvor._kalvor_set_frame_size(width, height)) usage(`bad --size '${options.size}'`);
}

if (!kalvor.loadModelBytes(readFileSync(options.model), basename(options.model))) process.exit(1);
if (options.seed !== undefined) kalvor._kalvor_fix_seed(Number(options.seed));
if (options.mode !== undefined) kalvor._kalvor_press_space_until(options.mode);
for (const key of options.keys) kalvor._kalvor_press_key(key);

if (options.bench) {
  kalvor.ccall('kalvor_bench', null, ['array', 'number', 'number'],
               [options.benchModes, options.benchModes.length, options.benchFrames]);
} else {
  kalvor._kalvor_begin_frames(options.frames);
  while (!kalvor._kalvor_frames_done()) await new Promise((resume) => setImmediate(resume));
  // The cells row by row without the padding at the end of each row, as kalvor_render writes them.
  const width = kalvor._kalvor_frame_width();
  const height = kalvor._kalvor_frame_height();
  const stride = kalvor._kalvor_frame_stride();
  const cells = (address) => {
    const all = kalvor.copyBytes(address, stride * height * 4);
    const out = new Uint8Array(width * height * 4);
    for (let y = 0; y < height; ++y) out.set(all.subarray(y * stride * 4, (y * stride + width) * 4), y * width * 4);
    return out;
  };
  if (options.raw) writeFileSync(options.raw, cells(kalvor._kalvor_frame_buffer()));
  if (options.depth) writeFileSync(options.depth, cells(kalvor._kalvor_depth_buffer()));
  if (options.mesh) writeFileSync(options.mesh, kalvor.handedOutBytes(kalvor._kalvor_mesh_text()));
}
process.exit(0);  // the threaded module's workers would keep Node running
