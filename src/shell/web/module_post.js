// Appended to the module's glue: what the page and the Node runner share.

// A model file's bytes into the module's file system and through kalvor_load_model (LoadModel, then the
// start-up or the rebuild of the mesh). 1 when they became the model; 0 after the error text was shown.
Module['loadModelBytes'] = (bytes) => {
  const path = '/model.3ds';
  FS.writeFile(path, bytes);
  const loaded = ccall('kalvor_load_model', 'number', ['string'], [path]);
  FS.unlink(path);
  return loaded;
};
