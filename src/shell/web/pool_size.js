// Put before the threaded module's glue: how many workers it starts with the module, before anything runs.
// The page (or the Node runner) names the thread count it will ask for as Module.threads; the frame thread
// takes one worker and the renderer's pool threads - 1 more.
function kalvorPoolSize() {
  return Math.max(1, Math.min(256, Module['threads'] | 0));
}
