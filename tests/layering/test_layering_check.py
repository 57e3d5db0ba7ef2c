#!/usr/bin/env python3
"""The layering check on small trees, one fault each.

    test_layering_check.py LAYERING_CHECK

Each case writes a tree of a few files into a temporary folder, runs the
check on it and compares its exit status and the faults it names.
"""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = None

# Files every tree has: a sync library whose files form a line (track_file
# calls nothing of device; device calls track_file), a tool with its own
# header and library, and a program under src/ using only src/.
CLEAN = {
    'src/sync/track_file.cpp': '#include "sync/track_file.h"\n'
                               'static int helper(int x) { return x; }\n'
                               'int sync_track_path(char* out, int n) {\n  return helper(n);\n}\n',
    'src/sync/device.cpp': '#include "sync/track_file.h"\n'
                           'int sync_get_track(int n) {\n  char p[8];\n'
                           '  return sync_track_path(p, n);  // device uses the file format\n}\n',
    'src/sync/track_file.h': 'int sync_track_path(char* out, int n);\n',
    'src/cli/cli_args.h': '#pragma once\n',
    'src/show/main.cpp': '#include "cli/cli_args.h"\n',
    'src/show/CMakeLists.txt': 'add_executable(show main.cpp)\n'
                               'target_link_libraries(show PRIVATE cli sync)  # not tools/\n',
    'tools/common/tool_args.h': '#pragma once\n',
    'tools/common/CMakeLists.txt': 'add_library(tool_args INTERFACE)\n',
}

CASES = [
    # (what, files added to the clean tree, faults expected)
    ('clean tree', {}, []),
    ('include reaching up by a relative path',
     {'src/show/a.cpp': '#include "../../tools/common/tool_args.h"\n'},
     ['src/show/a.cpp includes "../../tools/common/tool_args.h" from tools/']),
    ('include of a tool header found on the include path',
     {'src/show/b.cpp': '#include "tool_args.h"\n'},
     ['src/show/b.cpp includes "tool_args.h", a header of tools/']),
    ('CMake link to a tool library',
     {'src/show/CMakeLists.txt': 'target_link_libraries(show PRIVATE tool_args)\n'},
     ['src/show/CMakeLists.txt links tool_args, a library of tools/']),
    ('CMake include folder under tools',
     {'src/show/CMakeLists.txt':
      'target_include_directories(show PRIVATE ${PROJECT_SOURCE_DIR}/tools/common)\n'},
     ['src/show/CMakeLists.txt names a folder of tools/']),
    ('sync files calling each other',
     {'src/sync/track_file.cpp':
      'int sync_track_path(char* out, int n) {\n  return sync_get_track(n);\n}\n'},
     ['src/sync/device.cpp and src/sync/track_file.cpp call each other '
      '(sync_track_path one way, sync_get_track the other)']),
    ('a static function of the same name is no call across files',
     {'src/sync/track_file.cpp':
      'static int sync_get_track(int n) { return n; }\n'
      'int sync_track_path(char* out, int n) {\n  return sync_get_track(n);\n}\n'},
     []),
]


def run_check(files):
    with tempfile.TemporaryDirectory() as top:
        for name, text in {**CLEAN, **files}.items():
            path = os.path.join(top, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, top], capture_output=True, text=True)
    faults = [line.removeprefix('layering-check: ') for line in done.stderr.splitlines()]
    return done.returncode, faults


class LayeringCheck(unittest.TestCase):
    def test_cases(self):
        for what, files, expected in CASES:
            with self.subTest(what):
                status, faults = run_check(files)
                self.assertEqual(faults, expected)
                self.assertEqual(status, 1 if expected else 0)

    def test_usage_error(self):
        done = subprocess.run([sys.executable, CHECK, '--no-such-option'],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 2)
        self.assertIn("Try 'layering-check --help'", done.stderr)


if __name__ == '__main__':
    CHECK = sys.argv.pop(1)
    unittest.main()
