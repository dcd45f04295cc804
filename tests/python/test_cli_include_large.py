"""`include` reads a file through, block by block, when only its checks and digest are wanted:
a file larger than the memory the process may still take is included, and a UTF-8 sequence cut
by a block boundary is read as one."""

import hashlib
import json
import os
import unittest

from cli_fixtures import RUN_CLI, CliTestCase, read_text, write_project

MIB = 1024 * 1024
# The process may take this much more data memory than it has at the start; the file is larger.
DATA_ALLOWANCE = 160 * MIB
LARGE_FILE_SIZE = 320 * MIB
LIMITED_RUN_CLI = (
    "import resource\n"
    "status = open('/proc/self/status').read()\n"
    "used = int(status.split('VmData:')[1].split()[0]) * 1024\n"
    f"resource.setrlimit(resource.RLIMIT_DATA, (used + {DATA_ALLOWANCE}, used + {DATA_ALLOWANCE}))\n"
    + RUN_CLI.replace("import sys, _bundra_core; ", "import sys, _bundra_core\n")
)


class IncludeLargeFileTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.project = write_project(self.path("proj"), "proj")

    def include(self, name, script=RUN_CLI):
        return self.run_script(script, "bundra", "include", "--compute-checksum", "--no-index-symbols", name,
                               cwd=self.project)

    def recorded(self, name):
        return json.loads(read_text(os.path.join(self.project, ".meta.json")))["checksum"][name]

    def test_a_file_larger_than_the_memory_left_is_included_with_its_digest(self):
        path = os.path.join(self.project, "large.sysml")
        with open(path, "wb") as f:
            f.truncate(LARGE_FILE_SIZE)  # NUL bytes are UTF-8
        self.assert_ok(self.include("large.sysml", LIMITED_RUN_CLI))
        digest = hashlib.sha256(bytes(LARGE_FILE_SIZE)).hexdigest()
        self.assertEqual(self.recorded("large.sysml"), {"value": digest, "algorithm": "SHA256"})

    def test_sequences_cut_by_a_block_boundary(self):
        # "€" is three bytes; placed so that every block boundary up to 1 MiB cuts one.
        text = ("a" * 1023 + "\u20ac") * 1024
        with open(os.path.join(self.project, "euro.sysml"), "w", encoding="utf-8") as f:
            f.write(text)
        self.assert_ok(self.include("euro.sysml"))
        digest = hashlib.sha256(text.encode("utf-8")).hexdigest()
        self.assertEqual(self.recorded("euro.sysml"), {"value": digest, "algorithm": "SHA256"})

        with open(os.path.join(self.project, "cut.sysml"), "wb") as f:
            f.write(text.encode("utf-8")[:-1])
        result = self.include("cut.sysml")
        self.assertEqual(result.returncode, 1)
        self.assertIn("failed to read file\n  `cut.sysml`:\n  stream did not contain valid UTF-8", result.stderr)


if __name__ == "__main__":
    unittest.main()
