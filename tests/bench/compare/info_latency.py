"""`bundra info --iri` of a package with 1000 versions against an index server that answers every
request 20 ms late: info reads every candidate's two files, the next ones asked for while one is
read, so it should take about 1000 / (the window of candidates ahead) round trips rather than
2000. Peer: the reference client (`reference_fetch.py`) fetching the same files 32 at a time from
the same server in the same run. Usage: python3 tests/bench/compare/info_latency.py [--runs N]"""

import pathlib

from lock_growth import DIGEST, write_json
from memory_server import served_from_memory
from side_by_side import compare, runs_from_argv, workspace

VERSIONS = 1000
DELAY = 0.020
IRI = "pkg:bundra/bench/wide"
REFERENCE = pathlib.Path(__file__).resolve().parent / "reference_fetch.py"


def write_many_versions(directory, count):
    """`bench/wide` in versions 1.0.0 .. 1.<count-1>.0, each with both entry files."""
    base = directory / "bench" / "wide"
    listed = []
    for k in range(count):
        version = f"1.{k}.0"
        listed.append({"version": version, "usage": [], "kpar_size": 1, "kpar_digest": DIGEST})
        write_json(base / version / ".project.json", {"name": "wide", "publisher": "bench", "version": version,
                                                      "usage": []})
        write_json(base / version / ".meta.json", {"index": {}, "created": "2025-01-01T00:00:00Z"})
    write_json(base / "versions.json", {"versions": list(reversed(listed))})


def main():
    runs = runs_from_argv(3)
    with workspace() as ws:
        index = ws.root / "index"
        write_many_versions(index, VERSIONS)
        asked = []
        with served_from_memory(index, delay=DELAY, asked=asked) as server:
            def info():
                ws.bundra("info", "--iri", IRI, "--default-index", server.url, cwd=ws.root)

            info()
            requests = len(asked)
            paths_file = ws.root / "asked.txt"
            paths_file.write_text("\n".join(asked) + "\n", encoding="utf-8")
            compare(f"info --iri of {VERSIONS} versions, answers {DELAY * 1000:.0f} ms late "
                    "(peer: the reference client, 32 at a time)", info,
                    lambda: ws.run([ws.python, str(REFERENCE), server.url, str(paths_file)], cwd=ws.root), runs=runs)
        one_at_a_time = requests * DELAY
        print(f"  requests per info: {requests}; one request after another would wait "
              f"{one_at_a_time * 1000:.0f} ms for answers alone", flush=True)


if __name__ == "__main__":
    main()
