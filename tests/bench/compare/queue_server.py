"""The handler of `python3 -m http.server` (a thread per connection, HTTP/1.0) with an accept queue
of a chosen length, every answer optionally held in its handler for a delay (as a slow network
or a slower disk would hold it). `--keep-alive` answers as HTTP/1.1 and keeps the connection, as
threaded application servers do, and like them sends without delay (TCP_NODELAY): otherwise each
answer's body, written after its head, waits for the client's delayed acknowledgement (up to
40 ms), more than the delay it is meant to add. `--log FILE` appends a line per request, the
number of its connection and the path, as the nginx the drivers start logs them. Run as a
program by `web_servers.py`:
python3 queue_server.py PORT DIRECTORY QUEUE [DELAY_MS] [--keep-alive] [--log FILE]"""

import functools
import http.server
import itertools
import sys
import threading
import time


def serve(port, directory, queue, delay, keep_alive=False, log=None):
    connection_numbers = itertools.count(1)
    log_lock = threading.Lock()

    class Handler(http.server.SimpleHTTPRequestHandler):
        protocol_version = "HTTP/1.1" if keep_alive else "HTTP/1.0"
        disable_nagle_algorithm = keep_alive

        def setup(self):
            super().setup()
            self.connection_number = next(connection_numbers)

        def send_head(self):
            if delay:
                time.sleep(delay)
            return super().send_head()

        def log_request(self, code="-", size="-"):
            if log is not None:
                with log_lock:
                    log.write(f"{self.connection_number} {self.path}\n")
                    log.flush()

        def log_message(self, *args):
            pass

    class Server(http.server.ThreadingHTTPServer):
        request_queue_size = queue

    handler = functools.partial(Handler, directory=directory)
    with Server(("127.0.0.1", port), handler) as server:
        server.serve_forever()


def main(argv):
    keep_alive = "--keep-alive" in argv
    log_path = argv[argv.index("--log") + 1] if "--log" in argv else None
    positional = [arg for i, arg in enumerate(argv) if not arg.startswith("--") and argv[i - 1] != "--log"]
    port, directory, queue = int(positional[0]), positional[1], int(positional[2])
    delay = float(positional[3]) / 1000 if len(positional) > 3 else 0.0
    log = open(log_path, "a", encoding="utf-8") if log_path else None  # noqa: SIM115 (lives as long as the server)
    serve(port, directory, queue, delay, keep_alive, log)


if __name__ == "__main__":
    main(sys.argv[1:])
