#!/usr/bin/env python3
"""Checks every project include against the layers declared in src/CMakeLists.txt.

Reads the manifest that CMake writes into the build directory (zelq-layers.txt) and
fails when:
  - a layer is missing from the layer order, or depends on a layer that is not below it
    in that order or not declared (a planned layer stands in the order before it is
    declared; nothing may depend on it until then); a name stands twice in the order;
  - a header of src/ (outside src/test/) belongs to no layer or to two, or a source of
    src/ belongs to no layer and no executable;
  - a file of a layer includes a project header of a layer that is neither its own nor
    one it depends on (directly or through others), or a test or benchmark helper;
  - a source of an executable (daemon, test, benchmark, tool) includes, itself or through
    its own helper headers, a header of a layer it does not link (directly or through
    that layer's dependencies).

Both include forms count: "..." is looked up beside the including file, then in src/;
<...> only in src/. Headers found in neither are the dependencies' and are not checked.

    contrib/check-includes.py [build/zelq-layers.txt]
"""

import os
import re
import sys
from collections import defaultdict

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
HEADER_SUFFIXES = (".h", ".hpp")
# Layers that were renamed, for a clearer message on branches made before.
RENAMED = {"zelq_net": "zelq_protocol"}
SOURCE_SUFFIXES = (".cpp", ".cc", ".c")


class Manifest:
    def __init__(self, path):
        self.root = None
        self.order = []
        self.layers = []
        self.deps = {}
        self.files = defaultdict(list)         # layer -> its sources and headers
        self.owners = defaultdict(list)        # path -> layers listing it
        self.clients = []
        self.links = {}
        self.client_sources = defaultdict(list)
        self.client_of = defaultdict(list)     # path -> executables listing it
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                if not line:
                    continue
                kind, _, rest = line.partition(" ")
                if kind == "root":
                    self.root = rest
                    continue
                fields = rest.split()
                if kind == "order":
                    self.order = fields
                elif kind == "layer":
                    self.layers.append(fields[0])
                elif kind == "deps":
                    self.deps[fields[0]] = fields[1:]
                elif kind in ("source", "header"):
                    self.files[fields[0]].append(fields[1])
                    self.owners[fields[1]].append(fields[0])
                elif kind == "client":
                    self.clients.append(fields[0])
                elif kind == "links":
                    self.links[fields[0]] = fields[1:]
                elif kind == "clientsource":
                    self.client_sources[fields[0]].append(fields[1])
                    self.client_of[fields[1]].append(fields[0])
                else:
                    raise ValueError(f"unknown record {kind!r}")
        if self.root is None:
            raise ValueError("no root record")


class Checker:
    def __init__(self, manifest):
        self.m = manifest
        self.errors = []
        self.seen = set()
        self.rank = {name: i for i, name in enumerate(manifest.order)}
        self.closure_cache = {}

    def error(self, text):
        if text not in self.seen:
            self.seen.add(text)
            self.errors.append(text)

    def abspath(self, rel):
        return os.path.join(self.m.root, rel)

    def closure(self, layer):
        """The layer's transitive dependencies (not the layer itself)."""
        if layer not in self.closure_cache:
            out = set()
            stack = list(self.m.deps.get(layer, []))
            while stack:
                dep = stack.pop()
                if dep in out:
                    continue
                out.add(dep)
                stack.extend(self.m.deps.get(dep, []))
            self.closure_cache[layer] = out
        return self.closure_cache[layer]

    def owner(self, rel):
        owners = self.m.owners.get(rel, [])
        return owners[0] if len(owners) == 1 else None

    def includes(self, rel):
        """(line number, written name, resolved project path or None) of each include."""
        try:
            with open(self.abspath(rel), encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
        except OSError as e:
            self.error(f"{rel}: cannot read: {e.strerror}")
            return []
        out = []
        for number, text in enumerate(lines, 1):
            match = INCLUDE_RE.match(text)
            if not match:
                continue
            quote, name = match.groups()
            candidates = []
            if quote == '"':
                candidates.append(os.path.join(os.path.dirname(rel), name))
            candidates.append(os.path.join("src", name))
            resolved = None
            for candidate in candidates:
                candidate = os.path.normpath(candidate)
                if os.path.isfile(self.abspath(candidate)):
                    resolved = candidate
                    break
            out.append((number, name, resolved))
        return out

    def check_graph(self):
        for layer in sorted({name for name in self.m.order if self.m.order.count(name) > 1}):
            self.error(f"{layer} stands more than once in zelq_layer_order")
        for layer in self.m.layers:
            if layer not in self.rank:
                self.error(f"layer {layer} is not in zelq_layer_order (src/CMakeLists.txt): "
                           "add it where it belongs")
        declared = set(self.m.layers)
        for layer in self.m.layers:
            for dep in self.m.deps.get(layer, []):
                if dep not in declared:
                    if dep in RENAMED:
                        state = f"now called {RENAMED[dep]}"
                    elif dep in self.rank:
                        state = "planned but not built yet"
                    else:
                        state = "not declared"
                    self.error(f"layer {layer} depends on {dep}, which is {state}")
                elif layer in self.rank and dep in self.rank and self.rank[dep] >= self.rank[layer]:
                    self.error(f"layer {layer} depends on {dep}, which is not below it in "
                               "zelq_layer_order")

    def check_ownership(self):
        for rel, owners in sorted(self.m.owners.items()):
            if len(owners) > 1:
                self.error(f"{rel} belongs to more than one layer: {', '.join(owners)}")
            if not os.path.isfile(self.abspath(rel)):
                self.error(f"{rel} is listed in {owners[0]} but does not exist")
        src = self.abspath("src")
        for dirpath, dirnames, filenames in os.walk(src):
            rel_dir = os.path.relpath(dirpath, self.m.root)
            dirnames[:] = sorted(d for d in dirnames
                                 if not d.startswith(".") and os.path.join(rel_dir, d) != "src/test")
            for name in sorted(filenames):
                rel = os.path.normpath(os.path.join(rel_dir, name))
                if name.endswith(HEADER_SUFFIXES) and rel not in self.m.owners:
                    self.error(f"{rel} belongs to no layer: list it under HEADERS of one")
                elif (name.endswith(SOURCE_SUFFIXES) and rel not in self.m.owners
                      and rel not in self.m.client_of):
                    self.error(f"{rel} belongs to no layer and no executable")

    def check_layer_files(self):
        for layer in self.m.layers:
            allowed = {layer} | self.closure(layer)
            for rel in self.m.files[layer]:
                for number, name, target in self.includes(rel):
                    if target is None or target == rel:
                        continue
                    target_layer = self.owner(target)
                    if target_layer is None:
                        if target.startswith(("src/test/", "bench/")):
                            self.error(f"{rel}:{number}: includes {name}, a test or benchmark helper")
                        elif target not in self.m.owners:
                            self.error(f"{rel}:{number}: includes {name}, which belongs to no layer")
                    elif target_layer not in allowed:
                        self.error(f"{rel}:{number}: includes {name} of {target_layer}, "
                                   f"which {layer} does not depend on")

    def check_clients(self):
        declared = set(self.m.layers)
        for client in self.m.clients:
            # Linked libraries that are not layers (test helpers) grant no layer headers.
            links = [name for name in self.m.links.get(client, []) if name in declared]
            allowed = set(links)
            for dep in links:
                allowed |= self.closure(dep)
            visited = set()
            stack = list(self.m.client_sources[client])
            while stack:
                rel = stack.pop()
                if rel in visited:
                    continue
                visited.add(rel)
                for number, name, target in self.includes(rel):
                    if target is None:
                        continue
                    target_layer = self.owner(target)
                    if target_layer is None:
                        if target not in self.m.owners:
                            # One of the executable's own helpers: its includes count too.
                            stack.append(target)
                    elif target_layer not in allowed:
                        self.error(f"{rel}:{number}: includes {name} of {target_layer}, "
                                   f"which {client} does not link")

    def run(self):
        self.check_graph()
        self.check_ownership()
        self.check_layer_files()
        self.check_clients()
        return self.errors


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "zelq-layers.txt")
    try:
        manifest = Manifest(path)
    except (OSError, ValueError, IndexError) as e:
        print(f"check-includes: cannot read the manifest {path}: {e}", file=sys.stderr)
        return 2
    errors = Checker(manifest).run()
    for text in errors:
        print(text, file=sys.stderr)
    files = sum(len(v) for v in manifest.files.values()) + \
        sum(len(v) for v in manifest.client_sources.values())
    print(f"check-includes: {len(manifest.layers)} layers, {files} listed files, "
          f"{len(errors)} errors")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
