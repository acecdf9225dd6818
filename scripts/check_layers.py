#!/usr/bin/env python3
"""Checks every include of the source tree against the layers it may use.

Each source file belongs to the layer of the longest path prefix below that matches it.
A quoted (or angled) include of one of our headers is resolved to a file and so to its
layer; the including layer must be allowed to use it. System headers of Qt, OpenGL and
Cairo are allowed only where the table says so. Prints one line per broken rule
("file:line: ...") and exits 1 when there is any, 0 otherwise.

Usage: check_layers.py [ROOT]      check the tree at ROOT (default: the repository)
       check_layers.py --self-test check the checker on a small tree of its own
"""

import os
import re
import sys
import tempfile

# Path prefix -> layer; the longest matching prefix wins.
PATH_LAYERS = [
    ("resources/", "foundation"),
    ("src/foundation/", "foundation"),
    ("src/wad/", "wad"),
    ("src/config/", "config"),
    ("src/engine/", "engine"),
    ("src/render/texture", "texture"),
    ("src/external/", "external"),
    ("src/document/", "document"),
    ("src/render/", "render"),
    ("src/render/gl/", "render_gl"),
    ("src/render/cairo/", "render_cairo"),
    ("src/mapwindow/", "mapwindow"),
    ("src/mapwindow/widget/", "ui"),
    ("src/platform/", "ui"),
    ("src/frame/", "ui"),
    ("src/dialogs/", "ui"),
    # The Qt-free units of the user interface: the frame's flows and tables, the dialogs' rules.
    ("src/frame/commands", "ui_logic"),
    ("src/frame/flows", "ui_logic"),
    ("src/frame/placement", "ui_logic"),
    ("src/frame/dockplacement", "ui_logic"),
    ("src/frame/toolbarstate", "ui_logic"),
    ("src/frame/commandline", "ui_logic"),
    ("src/frame/windowtoolbar", "ui_logic"),
    ("src/dialogs/mapchoice", "ui_logic"),
    ("src/dialogs/numbertext", "ui_logic"),
    ("app/", "app"),
    ("tools/", "tools"),
    ("tests/", "tests"),
    ("tests/render/", "tests_render"),
    ("tests/mapwindow/", "tests_mapwindow"),
    ("tests/ui/", "tests_ui"),
    ("tests/gl/", "tests_ui"),
    ("tests/qt_main/", "tests_ui"),
    ("bench/", "bench"),
    ("bench/gl/", "bench_gl"),
    ("fuzz/", "fuzz"),
]

CORE = ["foundation", "wad", "config", "engine", "texture", "external", "document"]
RENDER = ["render", "render_gl", "render_cairo"]
SRC = CORE + RENDER + ["mapwindow", "ui_logic", "ui"]

# Layer -> (layers it may include, system header families it may include).
ALLOWED = {
    "foundation": (["foundation"], []),
    "wad": (["foundation", "wad"], []),
    "config": (["foundation", "wad", "config"], []),
    "engine": (["foundation", "wad", "config", "engine"], []),
    "texture": (["foundation", "wad", "texture"], []),
    "external": (["foundation", "wad", "config", "external"], []),
    "document": (CORE, []),
    "render": (CORE + ["render"], []),
    "render_gl": (CORE + ["render", "render_gl"], ["gl"]),
    "render_cairo": (CORE + ["render", "render_cairo"], ["cairo"]),
    "mapwindow": (CORE + ["render", "mapwindow"], []),
    "ui_logic": (CORE + ["render", "mapwindow", "ui_logic"], []),
    "ui": (SRC, ["qt", "gl", "cairo"]),
    "app": (SRC + ["app"], ["qt", "gl", "cairo"]),
    "tools": (CORE + ["render", "render_cairo", "mapwindow", "tools"], ["cairo"]),
    "tests": (CORE + ["tests"], []),
    "tests_render": (CORE + ["render", "render_cairo", "tests", "tests_render"], ["cairo"]),
    "tests_mapwindow": (CORE + ["render", "mapwindow", "tests", "tests_mapwindow"], []),
    # The program's start-up runs in-process in the user-interface tests and benchmarks.
    "tests_ui": (SRC + ["app", "tests", "tests_ui"], ["qt", "gl", "cairo"]),
    "bench": (CORE + ["render", "mapwindow", "bench"], []),
    "bench_gl": (SRC + ["app", "bench", "bench_gl"], ["qt", "gl"]),
    "fuzz": (CORE + ["render", "fuzz"], []),
}

SYSTEM_FAMILIES = [
    ("qt", re.compile(r"^Q[A-Za-z]")),  # <QString>, <QtCore/...>, <QOpenGLWidget>
    ("gl", re.compile(r"^GL/")),
    ("cairo", re.compile(r"^cairo")),
]

SOURCE_DIRS = ["src", "resources", "tools", "app", "bench", "tests", "fuzz"]
EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SRC_FOLDERS = {"foundation", "wad", "config", "engine", "render", "external", "document", "mapwindow",
               "platform", "frame", "dialogs"}


def layer_of(relative):
    best, layer = -1, None
    for prefix, name in PATH_LAYERS:
        if relative.startswith(prefix) and len(prefix) > best:
            best, layer = len(prefix), name
    return layer


def resolve(root, relative, target, angled):
    """The include's path relative to root, or None when it is not one of ours."""
    first = target.split("/", 1)[0]
    if "/" in target and first in SRC_FOLDERS:
        return "src/" + target
    if "/" in target and first == "app":
        return target
    if angled:
        return None
    here = os.path.dirname(relative)
    program = relative.split("/", 1)[0]
    for base in (here, program, "resources"):
        candidate = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def check(root):
    problems = []
    for top in SOURCE_DIRS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(EXTENSIONS):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                layer = layer_of(relative)
                if layer is None:
                    continue
                layers, families = ALLOWED[layer]
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        angled, target = m.group(1) == "<", m.group(2)
                        where = f"{relative}:{number}"
                        if angled:
                            for family, pattern in SYSTEM_FAMILIES:
                                if pattern.match(target) and family not in families:
                                    problems.append(f"{where}: layer '{layer}' may not include <{target}> "
                                                    f"(no {family} headers here)")
                        resolved = resolve(root, relative, target, angled)
                        if resolved is None:
                            continue
                        used = layer_of(resolved)
                        if used is not None and used not in layers:
                            problems.append(f"{where}: layer '{layer}' may not include \"{target}\" "
                                            f"of layer '{used}'; it may use: {', '.join(layers)}")
    return problems


def self_test():
    files = {
        "src/foundation/a.h": "#include <vector>\n",
        "src/wad/w.h": '#include "foundation/a.h"\n',
        "src/engine/e.cpp": '#include "wad/w.h"\n#include "external/x.h"\n#include <QString>\n',
        "src/external/x.h": '#include "wad/w.h"\n',
        "src/render/texture.cpp": '#include "engine/e.h"\n',
        "src/render/r.cpp": '#include "render/texture.h"\n#include <GL/gl.h>\n',
        "src/render/gl/g.cpp": '#include <GL/gl.h>\n#include "render/r.h"\n',
        "src/mapwindow/widget/w.cpp": '#include <QWidget>\n#include "render/gl/g.h"\n',
        "src/mapwindow/m.cpp": '#include "render/gl/g.h"\n',
        "src/frame/flows.cpp": '#include "frame/mainframe.h"\n#include <QWidget>\n#include "render/r.h"\n',
        "src/frame/mainframe.h": '#include "frame/flows.h"\n',
        "tests/support/s.cpp": '#include "mapwindow/m.h"\n',
        "tests/ui/t.cpp": '#include "support/s.h"\n#include <QTest>\n',
        "tools/t.cpp": '#include "t.h"\n#include <cairo.h>\n#include <GL/gl.h>\n',
        "tools/t.h": "",
    }
    expected = [
        "src/engine/e.cpp:2: layer 'engine' may not include \"external/x.h\" of layer 'external'",
        "src/engine/e.cpp:3: layer 'engine' may not include <QString>",
        "src/render/texture.cpp:1: layer 'texture' may not include \"engine/e.h\" of layer 'engine'",
        "src/render/r.cpp:2: layer 'render' may not include <GL/gl.h>",
        "src/mapwindow/m.cpp:1: layer 'mapwindow' may not include \"render/gl/g.h\" of layer 'render_gl'",
        "src/frame/flows.cpp:1: layer 'ui_logic' may not include \"frame/mainframe.h\" of layer 'ui'",
        "src/frame/flows.cpp:2: layer 'ui_logic' may not include <QWidget>",
        "tests/support/s.cpp:1: layer 'tests' may not include \"mapwindow/m.h\" of layer 'mapwindow'",
        "tools/t.cpp:3: layer 'tools' may not include <GL/gl.h>",
    ]
    with tempfile.TemporaryDirectory() as root:
        for relative, text in files.items():
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        problems = sorted(check(root))
    missing = [e for e in expected if not any(p.startswith(e) for p in problems)]
    extra = [p for p in problems if not any(p.startswith(e) for e in expected)]
    for line in missing:
        print("self-test: not reported:", line)
    for line in extra:
        print("self-test: reported wrongly:", line)
    if missing or extra:
        return 1
    print(f"self-test: {len(expected)} broken rules reported, nothing else")
    return 0


def main(argv):
    if len(argv) > 1 and argv[1] == "--self-test":
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    problems = check(os.path.abspath(root))
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} include(s) break the layer rules (see scripts/check_layers.py)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
