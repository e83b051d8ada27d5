#!/usr/bin/env python3
"""Holds the tree to the layer order of docs/DESIGN.md.

Checks, under src/:
  - every quoted #include: the header's folder must be on a line above the including
    file's folder in the order (or be the same folder);
  - every library's declared dependencies in the CMakeLists.txt files (pyx_library DEPS,
    target_link_libraries, $<TARGET_FILE:...>), by the same order;
  - Qt, in headers or in linked libraries, only in the folders the order marks as Qt's;
  - raw socket, process and library-loading calls and headers only in src/platform/.

The order is the fenced block tagged `layers` in docs/DESIGN.md: one line a rank, peers on
one line separated by commas, `qt:` before the folders that may use Qt. A file belongs to
the longest listed folder that holds it.

Exceptions by design are listed in tools/layers/allowed.txt, one a line:
    <file under the root> <what>   # why
where <what> is the included header, the dependency or the call as the report names it.

Prints one line per violation (file:line: what (rule)) and exits 1 if there is any, 2 if
the order itself cannot be read. Python 3 only, no packages.
"""

import argparse
import os
import re
import sys

RAW_CALLS = {
    # sockets
    "socket", "socketpair", "connect", "bind", "listen", "accept", "accept4", "shutdown",
    "sendto", "recvfrom", "sendmsg", "recvmsg", "setsockopt", "getsockopt", "getaddrinfo",
    "gethostbyname",
    # processes
    "fork", "vfork", "execv", "execve", "execvp", "execvpe", "execl", "execlp", "execle",
    "fexecve", "popen", "system", "posix_spawn", "posix_spawnp",
    # library loading
    "dlopen", "dlmopen", "dlsym", "dlvsym", "dlclose",
}
RAW_HEADERS = {"sys/socket.h", "sys/un.h", "netdb.h", "spawn.h", "sys/wait.h", "dlfcn.h"}
RAW_QT_CLASSES = {
    "QProcess", "QLibrary", "QPluginLoader", "QTcpSocket", "QTcpServer", "QUdpSocket",
    "QLocalSocket", "QLocalServer", "QSslSocket", "QNetworkAccessManager",
}
WATCHED = re.compile(r"(::\s*)?\b(" + "|".join(sorted(RAW_CALLS | RAW_QT_CLASSES)) + r")\b")
# words before a name that make it a call rather than a declaration of that name
CALL_LEAD_WORDS = {"return", "else", "do", "case", "throw", "co_return", "co_await", "and",
                   "or", "not"}
SOURCE_EXT = (".cpp", ".cc", ".h", ".hpp", ".inc")


class Order:
    def __init__(self, ranks, qt):
        self.rank = {}  # folder -> rank
        for r, members in enumerate(ranks):
            for m in members:
                self.rank[m] = r
        self.ranks = ranks
        self.qt = qt
        self.folders = sorted(self.rank, key=len, reverse=True)

    def folder_of(self, path):
        """The listed folder holding path (relative to src/), or None."""
        for f in self.folders:
            if path == f or path.startswith(f + "/"):
                return f
        return None

    def below(self, folder):
        r = self.rank[folder]
        return [m for rank in self.ranks[:r] for m in rank]


def read_order(design):
    text = open(design, encoding="utf-8").read()
    m = re.search(r"^```layers\n(.*?)^```", text, re.M | re.S)
    if not m:
        raise ValueError(f"{design}: no ```layers block")
    ranks, qt = [], set()
    for line in m.group(1).splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        allows_qt = line.startswith("qt:")
        if allows_qt:
            line = line[3:]
        members = [w.strip() for w in line.split(",") if w.strip()]
        if allows_qt:
            qt.update(members)
        ranks.append(members)
    if not ranks:
        raise ValueError(f"{design}: the ```layers block is empty")
    return Order(ranks, qt)


LITERALS = re.compile(
    r"//[^\n]*"
    r"|/\*.*?\*/"
    r'|(?<![A-Za-z0-9_])(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(.*?\)\1"'
    r'|"(?:\\.|[^"\\\n])*"'
    r"|(?<![A-Za-z0-9_])'(?:\\.|[^'\\\n])*'",
    re.S)


def strip_code(text):
    """The text with comments and string and character literals blanked, lines kept."""
    def blank(m):
        s = m.group(0)
        keep = "\n" * s.count("\n")
        return (" " + keep) if s.startswith("/") else ('""' + keep)
    return LITERALS.sub(blank, text)


def read_allowed(path):
    allowed = set()
    if path and os.path.exists(path):
        for line in open(path, encoding="utf-8"):
            body = line.split("#", 1)[0].split()
            if len(body) >= 2:
                allowed.add((body[0], body[1]))
    return allowed


class Checker:
    def __init__(self, root, order, allowed):
        self.root = root
        self.order = order
        self.allowed = allowed
        self.found = []

    def report(self, rel, line, what, rule):
        if (rel, what) in self.allowed:
            return
        self.found.append(f"{rel}:{line}: {rule}")

    def rank_rule(self, src_folder, dst_folder):
        """None if src_folder may use dst_folder, else the rule it breaks."""
        if src_folder == dst_folder:
            return None
        rs, rd = self.order.rank[src_folder], self.order.rank[dst_folder]
        if rd < rs:
            return None
        below = ", ".join(self.order.below(src_folder)) or "nothing"
        kind = "a peer of" if rd == rs else "a layer above"
        return f"{dst_folder}, {kind} {src_folder} (layer order: {src_folder} uses only {below})"

    def check_source(self, rel, src_rel):
        folder = self.order.folder_of(src_rel)
        text = open(os.path.join(self.root, rel), encoding="utf-8", errors="replace").read()
        code = strip_code(text)
        raw_lines = text.splitlines()
        is_platform = folder == "platform"
        uses_qt = False
        for no, line in enumerate(code.splitlines(), 1):
            inc = re.match(r'\s*#\s*include\s*(["<])', line)
            if inc:
                raw = raw_lines[no - 1] if no - 1 < len(raw_lines) else line
                name = re.match(r'\s*#\s*include\s*["<]([^">]+)[">]', raw)
                name = name.group(1) if name else ""
                if inc.group(1) == '"':
                    self.check_include(rel, no, folder, name)
                else:
                    if re.match(r"Q[A-Za-z]*(/|$)", name):
                        uses_qt = True
                        if folder not in self.order.qt:
                            self.report(rel, no, f"<{name}>",
                                        f"includes <{name}> (Qt is only for {', '.join(sorted(self.order.qt))})")
                    if name in RAW_HEADERS and not is_platform:
                        self.report(rel, no, f"<{name}>",
                                    f"includes <{name}> (raw system calls only in src/platform/)")
                continue
            if is_platform:
                continue
            for m in WATCHED.finditer(line):
                word = m.group(2)
                if word in RAW_QT_CLASSES:
                    self.report(rel, no, word, f"uses {word} (raw system calls only in src/platform/)")
                    continue
                if word not in RAW_CALLS:
                    continue
                after = line[m.end():]
                if not re.match(r"\s*\(", after):
                    continue
                qualified = m.group(1) is not None
                before = line[:m.start()]
                if not qualified:
                    if re.search(r"(\.|->|::)\s*$", before):
                        continue  # a member or another namespace's function
                    lead = re.search(r"([A-Za-z_][A-Za-z0-9_]*)\s*[*&]*\s*$", before)
                    if lead and lead.group(1) not in CALL_LEAD_WORDS:
                        continue  # declares or defines a function of that name
                    if word == "connect" and uses_qt:
                        continue  # QObject::connect, from inside an object
                else:
                    if re.search(r"[A-Za-z0-9_>]\s*$", before):
                        continue  # Some::name, not the global one
                self.report(rel, no, word, f"calls {word}() (raw system calls only in src/platform/)")

    def check_include(self, rel, no, folder, name):
        target = name
        if not os.path.exists(os.path.join(self.root, "src", name)):
            here = os.path.dirname(os.path.relpath(os.path.join(self.root, rel), os.path.join(self.root, "src")))
            local = os.path.normpath(os.path.join(here, name))
            if os.path.exists(os.path.join(self.root, "src", local)):
                target = local
            else:
                return  # a generated or outside header: nothing to place
        dst = self.order.folder_of(target)
        if dst is None:
            self.report(rel, no, name, f'includes "{name}", from a folder not in the layer order')
            return
        if folder is None:
            return  # reported once for the file
        rule = self.rank_rule(folder, dst)
        if rule:
            self.report(rel, no, name, f'includes "{name}" of {rule}')

    def check_cmake(self, rel, folder, targets):
        text = open(os.path.join(self.root, rel), encoding="utf-8").read()
        code = re.sub(r"#[^\n]*", lambda m: " " * len(m.group(0)), text)
        for call in re.finditer(r"\b(pyx_library|target_link_libraries|add_library|add_executable)\s*\(([^)]*)\)", code):
            args = call.group(2)
            first = re.match(r"\s*([A-Za-z0-9_:.-]+)", args)
            if not first:
                continue
            own = first.group(1)
            if call.group(1) in ("add_library", "add_executable"):
                continue
            for dep in re.finditer(r"\$<TARGET_FILE:([A-Za-z0-9_]+)>|([A-Za-z0-9_:.-]+)", args[first.end():]):
                name = dep.group(1) or dep.group(2)
                line = text.count("\n", 0, call.start(2) + first.end() + dep.start()) + 1
                if name.startswith("Qt") and "::" in name:
                    if folder not in self.order.qt:
                        self.report(rel, line, name, f"links {name} (Qt is only for {', '.join(sorted(self.order.qt))})")
                    continue
                dst = targets.get(name)
                if dst is None or folder is None:
                    continue  # a keyword, an outside library or a variable
                rule = self.rank_rule(folder, dst)
                if rule:
                    self.report(rel, line, name, f"{own} depends on {name} of {rule}")

    def run(self):
        src = os.path.join(self.root, "src")
        cmakes, sources = [], []
        for dirpath, dirs, files in os.walk(src):
            dirs.sort()
            for f in sorted(files):
                full = os.path.join(dirpath, f)
                rel = os.path.relpath(full, self.root)
                if f == "CMakeLists.txt":
                    cmakes.append(rel)
                elif f.endswith(SOURCE_EXT):
                    sources.append(rel)
        unplaced = set()
        for rel in sources:
            src_rel = os.path.relpath(os.path.join(self.root, rel), src)
            folder = self.order.folder_of(src_rel)
            if folder is None:
                top = src_rel.split("/")[0]
                if top not in unplaced:
                    unplaced.add(top)
                    self.report(rel, 1, top, f"{top} is in no line of the layer order (docs/DESIGN.md)")
            self.check_source(rel, src_rel)
        targets = {}
        for rel in cmakes:
            d = os.path.relpath(os.path.dirname(os.path.join(self.root, rel)), src)
            text = re.sub(r"#[^\n]*", "", open(os.path.join(self.root, rel), encoding="utf-8").read())
            for m in re.finditer(r"\b(?:pyx_library|add_library|add_executable)\s*\(\s*([A-Za-z0-9_]+)", text):
                folder = self.order.folder_of(d)
                if folder:
                    targets[m.group(1)] = folder
        for rel in cmakes:
            d = os.path.relpath(os.path.dirname(os.path.join(self.root, rel)), src)
            self.check_cmake(rel, self.order.folder_of(d), targets)
        return self.found


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--root", default=os.path.normpath(os.path.join(here, "..", "..")),
                    help="the tree to check (default: this one)")
    ap.add_argument("--allowed", help="the allow-list (default: <root>/tools/layers/allowed.txt)")
    a = ap.parse_args()
    design = os.path.join(a.root, "docs", "DESIGN.md")
    try:
        order = read_order(design)
    except (OSError, ValueError) as e:
        print(f"layers: {e}", file=sys.stderr)
        return 2
    allowed = read_allowed(a.allowed or os.path.join(a.root, "tools", "layers", "allowed.txt"))
    found = Checker(a.root, order, allowed).run()
    for f in found:
        print(f)
    if found:
        print(f"layers: {len(found)} violation(s) of the layer order of docs/DESIGN.md", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
