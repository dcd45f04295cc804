#!/usr/bin/env python3
"""Serves one directory read-only on a loopback port for the demo.

Usage: demo_index_server.py DIRECTORY

Prints the chosen port on its first line, then serves until its standard input closes, so the
server never outlives the driver that started it, even when the driver is killed."""

import functools
import os
import sys
import threading
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer


class QuietHandler(SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def stop_when_stdin_closes():
    sys.stdin.read()
    os._exit(0)


def main():
    handler = functools.partial(QuietHandler, directory=sys.argv[1])
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=stop_when_stdin_closes, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
