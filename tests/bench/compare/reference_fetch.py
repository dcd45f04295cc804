"""The reference client of the lock benchmarks: fetches a list of paths from one server, a fixed
number at a time, each worker on one connection kept open while the server allows (HTTP/1.1
keep-alive; a new one after every answer that closes). It knows the whole list up front, so it
waits for no answer before asking the next: the floor a lock that must read answers before it
knows its next requests can approach. Usage: python3 reference_fetch.py BASE_URL PATHS_FILE [N]"""

import http.client
import queue
import sys
import threading
import urllib.parse

WORKERS = 32


def fetch_all(base_url, paths, workers=WORKERS):
    """GETs every path (relative to `base_url`'s origin) with `workers` connections at once and
    reads every answer, whatever its status (the lock meets the same ones)."""
    origin = urllib.parse.urlsplit(base_url)
    waiting = queue.SimpleQueue()
    for path in paths:
        waiting.put(path)

    def work():
        connection = http.client.HTTPConnection(origin.hostname, origin.port)
        while True:
            try:
                path = waiting.get_nowait()
            except queue.Empty:
                break
            connection.request("GET", path)
            response = connection.getresponse()
            response.read()
            if response.will_close:
                connection.close()
        connection.close()

    threads = [threading.Thread(target=work) for _ in range(min(workers, len(paths)))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def main():
    base_url, paths_file = sys.argv[1], sys.argv[2]
    workers = int(sys.argv[3]) if len(sys.argv) > 3 else WORKERS
    with open(paths_file, encoding="utf-8") as listed:
        paths = [line.strip() for line in listed if line.strip()]
    fetch_all(base_url, paths, workers)


if __name__ == "__main__":
    main()
