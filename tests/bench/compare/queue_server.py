"""The handler of `python3 -m http.server` (a thread per connection, HTTP/1.0) with an accept queue
of a chosen length, every answer optionally held in its handler for a delay (as a slow network
or a slower disk would hold it). Run as a program by `server_capacity.py`:
python3 queue_server.py PORT DIRECTORY QUEUE [DELAY_MS]"""

import functools
import http.server
import sys
import time


def serve(port, directory, queue, delay):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def send_head(self):
            if delay:
                time.sleep(delay)
            return super().send_head()

        def log_message(self, *args):
            pass

    class Server(http.server.ThreadingHTTPServer):
        request_queue_size = queue

    handler = functools.partial(Handler, directory=directory)
    with Server(("127.0.0.1", port), handler) as server:
        server.serve_forever()


if __name__ == "__main__":
    serve(int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), float(sys.argv[4]) / 1000 if len(sys.argv) > 4 else 0.0)
