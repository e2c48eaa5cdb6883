// The page's service worker, for static hosts that cannot send headers: it passes every request of the page's
// folder through and adds the two headers that make the page cross-origin isolated, so that the threaded module
// can share its memory with its workers. Cross-origin resources are loaded without credentials (the embedder
// policy "credentialless"), so a model from another origin still loads when that origin allows it (CORS).
'use strict';

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  // A request the browser would answer from its cache only cannot be made again from here.
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  if (new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.status === 0) return response;  // opaque: its headers cannot be changed
    const headers = new Headers(response.headers);
    headers.set('Cross-Origin-Opener-Policy', 'same-origin');
    headers.set('Cross-Origin-Embedder-Policy', 'credentialless');
    return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
  }));
});
