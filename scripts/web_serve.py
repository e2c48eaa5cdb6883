#!/usr/bin/env python3
"""Serves a folder over HTTP on 127.0.0.1 with the two headers that make a page cross-origin isolated
(Cross-Origin-Opener-Policy: same-origin, Cross-Origin-Embedder-Policy: credentialless), so that the web
viewer runs its threaded module. --plain sends no such header (as a plain static host).

Usage: scripts/web_serve.py [--port P] [--plain] FOLDER   (port 8000 by default; 0 picks a free one)"""
import argparse
import functools
import http.server
import sys
import threading

ISOLATION_HEADERS = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "credentialless",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    isolated = True
    quiet = False

    def end_headers(self):
        if self.isolated:
            for name, value in ISOLATION_HEADERS.items():
                self.send_header(name, value)
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        if not self.quiet:
            super().log_message(*args)


def make_server(folder, port=0, isolated=True, quiet=False):
    """A ThreadingHTTPServer on 127.0.0.1 serving `folder`, not yet started."""
    handler = type("FolderHandler", (Handler,), {"isolated": isolated, "quiet": quiet})
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(handler, directory=folder))


def serve_in_background(folder, isolated=True):
    """Starts a quiet server on a free port in a daemon thread; returns it (server_address[1] is the port)."""
    server = make_server(folder, 0, isolated, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--plain", action="store_true", help="no isolation headers")
    parser.add_argument("folder")
    args = parser.parse_args()
    server = make_server(args.folder, args.port, not args.plain)
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
