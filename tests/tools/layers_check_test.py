#!/usr/bin/env python3
"""tools/layers/check.py: a small tree with known violations is caught, each named by file,
line and rule, and what is allowed passes; the real tree passes.

    layers_check_test.py <source tree>
"""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(ROOT, "tools", "layers", "check.py")

DESIGN = """# plan

```layers
platform
core   # a comment
objects, graphics
remote
qt: shell
```
"""

# file -> text; the lines marked "<-- rule" are the violations, by the rule's words
TREE = {
    "src/platform/CMakeLists.txt": "pyx_library(pyx_platform)\n",
    "src/platform/PxNet.cpp": "#include <sys/socket.h>\n#include <dlfcn.h>\nint f() { return socket(2, 1, 0); }\n",
    "src/core/CMakeLists.txt":
        "# the core\n"
        "pyx_library(pyx_core DEPS pyx_platform\n"
        "            pyx_objects)  <-- a layer above\n"
        "target_link_libraries(pyx_core PUBLIC Qt6::Core)  <-- Qt is only for\n",
    "src/core/C.h": "#pragma once\n",
    "src/core/C.cpp":
        '#include "core/C.h"\n'
        '#include "platform/PxNet.h"\n'
        '#include "objects/O.h"  <-- a layer above\n'
        "#include <QString>  <-- Qt is only for\n",
    "src/objects/CMakeLists.txt": "pyx_library(pyx_objects DEPS pyx_core pyx_platform)\n",
    "src/objects/O.h": "#pragma once\n",
    "src/objects/deep/O2.h": "#pragma once\n",
    "src/objects/O.cpp":
        '#include "objects/deep/O2.h"\n'
        '#include "core/C.h"\n'
        '#include "graphics/G.h"  <-- a peer of\n',
    "src/graphics/CMakeLists.txt": "pyx_library(pyx_graphics DEPS pyx_objects)  <-- a peer of\n",
    "src/graphics/G.h": "#pragma once\n",
    "src/remote/CMakeLists.txt": "pyx_library(pyx_remote DEPS pyx_objects pyx_graphics pyx_core)\n",
    "src/remote/N.cpp":
        "#include <netinet/in.h>\n"
        "#include <spawn.h>  <-- raw system calls\n"
        "// fork() in a comment, system(\"x\") too\n"
        "bool listen(int port);\n"
        "struct S { int bind(int); };\n"
        "int g(S& s, int fd) {\n"
        "  const char* t = \"connect(fd)\"; const char* r = R\"x(popen(\"ls\"))x\";\n"
        "  s.bind(1); std::bind(g); Other::accept(fd);\n"
        "  int k = ::socket(2, 1, 0);  <-- raw system calls\n"
        "  if (k) return connect(fd, 0, 0);  <-- raw system calls\n"
        "  dlopen(t, 0);  <-- raw system calls\n"
        "  dlsym(0, r);\n"
        "  QProcess p;  <-- raw system calls\n"
        "  return listen(1);  <-- raw system calls\n"
        "}\n",
    "src/shell/CMakeLists.txt": "pyx_library(pyx_shell DEPS pyx_remote PUBLIC_LIBS Qt6::Widgets)\n",
    "src/shell/W.cpp":
        "#include <QWidget>\n"
        '#include "remote/N.h"\n'
        "void W::f() { connect(a, &QWidget::show, this, [] {}); }\n"
        "void W::g() { ::connect(3, 0, 0); }  <-- raw system calls\n",
    "src/newdir/X.cpp": "int x;  <-- in no line of the layer order\n",
    "tools/layers/allowed.txt": "# file what  why\nsrc/remote/N.cpp dlsym  # the fixture's exception\n",
}


def expected_findings():
    out = []
    for name, text in TREE.items():
        for no, line in enumerate(text.splitlines(), 1):
            if "<-- " in line:
                out.append((f"{name}:{no}", line.split("<-- ", 1)[1]))
    return out


def run(root):
    p = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
    return p.returncode, p.stdout.splitlines(), p.stderr


class LayersCheck(unittest.TestCase):
    def write_tree(self, tmp, design=DESIGN):
        files = dict(TREE)
        files["docs/DESIGN.md"] = design
        for name, text in files.items():
            path = os.path.join(tmp, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                # the markers are for the test only
                f.write("".join(l.split("  <-- ")[0] + "\n" for l in text.splitlines()))

    def test_known_violations_are_each_named_by_file_line_and_rule(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.write_tree(tmp)
            rc, lines, err = run(tmp)
        self.assertEqual(rc, 1, err)
        found = {line.split(": ", 1)[0]: line for line in lines}
        want = dict(expected_findings())
        self.assertEqual(len(lines), len(want), "\n".join(lines))
        self.assertEqual(sorted(found), sorted(want), "\n".join(lines))
        for where, rule in want.items():
            self.assertIn(rule, found[where])
        self.assertIn(f"{len(want)} violation(s)", err)
        # what each names: the header, the dependency or the call
        text = "\n".join(lines)
        for what in ('"objects/O.h"', '"graphics/G.h"', "pyx_objects", "Qt6::Core", "<QString>",
                     "<spawn.h>", "socket()", "connect()", "dlopen()", "QProcess", "listen()", "newdir"):
            self.assertIn(what, text)

    def test_an_unreadable_order_is_its_own_failure(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.write_tree(tmp, design="# plan without its order\n")
            rc, lines, err = run(tmp)
        self.assertEqual(rc, 2)
        self.assertEqual(lines, [])
        self.assertIn("no ```layers block", err)

    def test_the_real_tree_keeps_the_order(self):
        rc, lines, err = run(ROOT)
        self.assertEqual((rc, lines), (0, []), err)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
