"""compile_alone.py on a made-up build: a batch of two sources where the second may lean on the
first. Run by CTest as `compile_alone_tool`."""

import json
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = Path(__file__).resolve().with_name("compile_alone.py")
COMPILER = shutil.which("c++") or shutil.which("g++")

FIRST = "#include <string>\nint answer();\nint answer() { return 42; }\n"


@unittest.skipUnless(COMPILER, "no C++ compiler on PATH")
class CompileAloneTest(unittest.TestCase):
    def run_on(self, second):
        """The tool's exit code and output for a batch of `first.cpp` and `second.cpp`."""
        with tempfile.TemporaryDirectory() as folder:
            folder = Path(folder)
            (folder / "first.cpp").write_text(FIRST, encoding="utf-8")
            (folder / "second.cpp").write_text(second, encoding="utf-8")
            build = folder / "build"
            batch = build / "CMakeFiles" / "demo.dir" / "Unity" / "unity_0_cxx.cxx"
            batch.parent.mkdir(parents=True)
            batch.write_text("".join(f'#include "{folder / name}"\n\n' for name in ("first.cpp", "second.cpp")),
                             encoding="utf-8")
            command = f"{COMPILER} -std=c++17 -Wall -o CMakeFiles/demo.dir/Unity/unity_0_cxx.cxx.o -c {batch}"
            (build / "compile_commands.json").write_text(
                json.dumps([{"directory": str(build), "command": command, "file": str(batch)}]), encoding="utf-8")
            done = subprocess.run([sys.executable, str(TOOL), str(build)], capture_output=True, text=True)
        return done.returncode, done.stdout

    def test_each_source_is_compiled_without_the_others(self):
        cases = [
            # (second source, named as failing)
            ("int answer();\nint twice() { return 2 * answer(); }\n", False),
            ("int twice() { return 2 * answer(); }\n", True),
            # a source the batch gives a header it forgot
            ("std::string text() { return std::to_string(answer()); }\n", True),
        ]
        for second, fails in cases:
            with self.subTest(second=second):
                code, output = self.run_on(second)
                self.assertEqual(code, 1 if fails else 0, output)
                self.assertEqual("second.cpp (target demo)" in output, fails, output)
                self.assertNotIn("first.cpp (target", output)
                self.assertEqual("error:" in output, fails, output)  # the compiler's own words follow


if __name__ == "__main__":
    unittest.main()
