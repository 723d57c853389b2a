#!/usr/bin/env python3
"""Checks that src/README.md, the map of the sources, is true.

Reads the layer manifest that CMake writes into the build directory (zelq-layers.txt) for
the root of the tree and the layer of every file, and fails when:
  - a module at the top of src/ (a name.h/name.cpp pair, written `name.*`, or a lone
    file) has no line under "Modules by layer", has two, or stands under a heading that
    does not name its layer (a file of no layer: the executable it belongs to); or a line
    names no file;
  - a command that a message handler compares against has no row in the table of
    handled messages, or a row names a command nothing handles; or a command the node
    sends (PushMessage, BeginMessage) has a row in neither table, or the table of sent
    messages names one that is not sent or that is handled;
  - a row of either table names a file that does not exist or a function that file does
    not define;
  - a file named in the last column of the files table, or a link of the page, does not
    exist.

A message handler is a function of src/ (outside src/test/) whose parameters hold both
the command text (strCommand) and the payload (CDataStream& vRecv).

    contrib/check-source-map.py [build/zelq-layers.txt]
"""

import importlib.util
import os
import re
import sys
from collections import defaultdict

README = os.path.join("src", "README.md")
CODE_SUFFIXES = (".cpp", ".h")
TICKED_RE = re.compile(r"`([^`]+)`")
HEADING_RE = re.compile(r"^(#{2,3})\s+(.*)$")
MODULE_LINE_RE = re.compile(r"^- `([^`]+)`:")
LINK_RE = re.compile(r"\]\(([^)#]+)\)")
HANDLER_PARAMS_RE = re.compile(r"\(([^()]*\bstrCommand\b[^()]*)\)", re.S)
COMPARED_RE = re.compile(r"\bstrCommand\s*[!=]=\s*\"([^\"]+)\"")
SENT_RE = re.compile(r"\b(?:PushMessage|BeginMessage)\(\s*\"([^\"]+)\"")


def manifest_reader():
    """contrib/check-includes.py's reader of the manifest (its file name is no module name)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-includes.py")
    spec = importlib.util.spec_from_file_location("check_includes", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.Manifest


def sections(text):
    """{title of a "##" section: its lines}, with the "###" headings kept inside."""
    out = defaultdict(list)
    title = None
    for number, line in enumerate(text.split("\n"), 1):
        match = HEADING_RE.match(line)
        if match and match.group(1) == "##":
            title = match.group(2).strip()
            continue
        if title is not None:
            out[title].append((number, line))
    return out


def tables(lines):
    """The tables of a section, each a list of (line number, cells) without its header."""
    out = []
    current = None
    for number, line in lines:
        if not line.startswith("|"):
            current = None
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if current is None:
            current = []
            out.append(current)
            continue  # the header
        if all(set(cell) <= set("-: ") for cell in cells):
            continue  # the rule under the header
        current.append((number, cells))
    return out


def ticked(cell):
    return TICKED_RE.findall(cell)


class Checker:
    def __init__(self, root, owners, client_of):
        self.root = root
        self.owners = owners
        self.client_of = client_of
        self.errors = []

    def error(self, text):
        self.errors.append(text)

    def src(self, rel):
        return os.path.join(self.root, "src", rel)

    def exists(self, pattern):
        """A path below src/; "name.*" stands for name.h and name.cpp."""
        if pattern.endswith(".*"):
            return any(os.path.isfile(self.src(pattern[:-1] + suffix[1:])) for suffix in CODE_SUFFIXES)
        return os.path.exists(self.src(pattern.rstrip("/")))

    def code_files(self):
        for folder, dirs, files in os.walk(os.path.join(self.root, "src")):
            rel_folder = os.path.relpath(folder, os.path.join(self.root, "src"))
            if rel_folder == "test" or rel_folder.startswith("test" + os.sep):
                dirs[:] = []
                continue
            for name in sorted(files):
                if name.endswith(CODE_SUFFIXES):
                    rel = os.path.normpath(os.path.join(rel_folder, name))
                    with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                        yield rel, f.read()

    # --- modules -------------------------------------------------------------------
    def check_modules(self, lines):
        lines_of = defaultdict(list)  # top-level file -> (line number, heading names)
        names = []
        for number, line in lines:
            match = HEADING_RE.match(line)
            if match:
                names = ticked(match.group(2))
                continue
            match = MODULE_LINE_RE.match(line)
            if not match:
                continue
            pattern = match.group(1)
            files = ([pattern[:-1] + suffix[1:] for suffix in CODE_SUFFIXES] if pattern.endswith(".*")
                     else [pattern])
            files = [name for name in files if os.path.isfile(self.src(name))]
            if "/" in pattern or not files:
                self.error(f"{README}:{number}: {pattern} is no module at the top of src/")
            for name in files:
                lines_of[name].append((number, pattern, names))
        for name in sorted(os.listdir(os.path.join(self.root, "src"))):
            if not name.endswith(CODE_SUFFIXES) or not os.path.isfile(self.src(name)):
                continue
            rel = "src/" + name
            expected = self.owners.get(rel) or self.client_of.get(rel) or []
            where = " or ".join(f"`{e}`" for e in expected) or "its layer (it belongs to none yet)"
            found = lines_of.get(name, [])
            if not found:
                self.error(f"{README}: src/{name} has no line under \"Modules by layer\": add one under "
                           f"the heading of {where}")
                continue
            patterns = {pattern for _, pattern, _ in found}
            if len(found) > 1 and len(patterns) > 1:
                self.error(f"{README}: src/{name} has more than one line ("
                           + ", ".join(str(number) for number, _, _ in found) + ")")
            for number, _, heading in found:
                if not set(expected) & set(heading):
                    self.error(f"{README}:{number}: src/{name} stands under " +
                               (", ".join(heading) or "no layer") + f"; it belongs to {where}")

    # --- messages ------------------------------------------------------------------
    def defines(self, rel, function):
        try:
            with open(self.src(rel), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            return False
        # A definition starts a line (after its return type) and is not a declaration.
        pattern = r"^[\w:<>,\*& ]*\b" + re.escape(function) + r"\s*\([^;{]*\)[^;{]*\{"
        return re.search(pattern, text, re.M | re.S) is not None

    def check_rows(self, rows, what):
        commands = {}
        for number, cells in rows:
            if len(cells) < 3 or len(ticked(cells[0])) != 1 or len(ticked(cells[1])) != 1 \
                    or len(ticked(cells[2])) != 1:
                self.error(f"{README}:{number}: a row of {what} is one `message`, one `file`, one `function`")
                continue
            command, rel, function = ticked(cells[0])[0], ticked(cells[1])[0], ticked(cells[2])[0]
            if command in commands:
                self.error(f"{README}:{number}: {command} has a row already (line {commands[command]})")
            commands[command] = number
            if not os.path.isfile(self.src(rel)):
                self.error(f"{README}:{number}: {command}: src/{rel} does not exist")
            elif not self.defines(rel, function):
                self.error(f"{README}:{number}: {command}: src/{rel} defines no {function}")
        return commands

    def check_messages(self, lines):
        found = tables(lines)
        if len(found) != 2:
            self.error(f"{README}: \"P2P messages\" needs two tables, the handled and the sent messages")
            return
        handled_rows = self.check_rows(found[0], "the handled messages")
        sent_rows = self.check_rows(found[1], "the sent messages")
        handled = defaultdict(set)
        sent = defaultdict(set)
        for rel, text in self.code_files():
            if any("vRecv" in params for params in HANDLER_PARAMS_RE.findall(text)):
                for command in COMPARED_RE.findall(text):
                    handled[command].add(rel)
            for command in SENT_RE.findall(text):
                sent[command].add(rel)
        for command in sorted(handled):
            if command not in handled_rows:
                self.error(f"{README}: the message {command} (handled in "
                           + ", ".join(sorted(handled[command])) + ") has no row in the table of handled messages")
        for command, number in sorted(handled_rows.items()):
            if command not in handled:
                self.error(f"{README}:{number}: no message handler compares against {command}")
        for command in sorted(sent):
            if command not in handled_rows and command not in sent_rows:
                self.error(f"{README}: the message {command} (sent in " + ", ".join(sorted(sent[command]))
                           + ") has a row in neither table")
        for command, number in sorted(sent_rows.items()):
            if command not in sent:
                self.error(f"{README}:{number}: {command} is never sent")
            if command in handled:
                self.error(f"{README}:{number}: {command} is handled: its row belongs in the first table")

    # --- files and links -----------------------------------------------------------
    def check_files(self, lines):
        found = tables(lines)
        if not found:
            self.error(f"{README}: \"Files the node writes\" has no table")
        for table in found:
            for number, cells in table:
                for pattern in ticked(cells[-1]):
                    if not self.exists(pattern):
                        self.error(f"{README}:{number}: src/{pattern} does not exist")

    def check_links(self, text):
        for number, line in enumerate(text.split("\n"), 1):
            for target in LINK_RE.findall(line):
                if "://" not in target and not self.exists(target):
                    self.error(f"{README}:{number}: the link to {target} leads nowhere")

    def run(self):
        try:
            with open(os.path.join(self.root, README), encoding="utf-8") as f:
                text = f.read()
        except OSError as e:
            self.error(f"{README}: cannot read: {e.strerror}")
            return self.errors
        parts = sections(text)
        for title, check in (("Modules by layer", self.check_modules), ("P2P messages", self.check_messages),
                             ("Files the node writes", self.check_files)):
            if title not in parts:
                self.error(f"{README}: no section \"## {title}\"")
            else:
                check(parts[title])
        self.check_links(text)
        return self.errors


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "zelq-layers.txt")
    try:
        manifest = manifest_reader()(path)
    except (OSError, ValueError, IndexError) as e:
        print(f"check-source-map: cannot read the manifest {path}: {e}", file=sys.stderr)
        return 2
    errors = Checker(manifest.root, manifest.owners, manifest.client_of).run()
    for text in errors:
        print(text, file=sys.stderr)
    print(f"check-source-map: {len(errors)} errors")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
