// Appended to the module's glue: what the page and the Node runner share.

// Model files' bytes into the module's file system, all in one folder under their own names (a model and the
// files it names, such as a .gltf's .bin), then the one called `model` through kalvor_load_model (LoadModel,
// then the start-up or the rebuild of the mesh). 1 when it became the model; 0 after the error text was shown.
// The folder is emptied again: the module keeps the model's bytes.
Module['loadModelFiles'] = (files, model) => {
  const folder = '/models';
  if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
  const paths = files.map(({ name, bytes }) => {
    const path = folder + '/' + String(name).replace(/[\/\0]/g, '_');
    FS.writeFile(path, bytes);
    return path;
  });
  const loaded = ccall('kalvor_load_model', 'number', ['string'],
                       [folder + '/' + String(model).replace(/[\/\0]/g, '_')]);
  for (const path of paths) FS.unlink(path);
  return loaded;
};
Module['loadModelBytes'] = (bytes, name) => Module['loadModelFiles']([{ name: name || 'model.3ds', bytes }],
                                                                      name || 'model.3ds');

// A copy of `length` bytes of the module's memory at `address`. The copy is the module's own buffer, never a view
// of its memory, which another thread may grow (replacing the buffer) and which, when shared, cannot back an
// ImageData.
Module['copyBytes'] = (address, length) => new Uint8Array(wasmMemory.buffer, address, length).slice();
// The same copy into an array of the caller's (an ImageData's pixels kept from frame to frame), through a view
// made for this copy alone.
Module['copyBytesInto'] = (address, target) => target.set(new Uint8Array(wasmMemory.buffer, address, target.length));

// The text the module handed out last (mesh text, load warning), as bytes.
Module['handedOutBytes'] = (address) => Module['copyBytes'](address, Module['_kalvor_text_length']());
