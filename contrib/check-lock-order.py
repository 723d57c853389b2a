#!/usr/bin/env python3
"""Checks the named locks of src/ against the lock-order list (doc/lockorder.md).

Fails when:
  - a mutex type other than sync.h's (std::mutex, boost::mutex, pthread_mutex_t and their
    kin) appears anywhere in src/, tests included: the lock-order checker and Clang's
    lock analysis see only sync.h's types;
  - a lock (a CCriticalSection, CMutex or CSharedMutex variable or member declared in
    src/, outside src/test/) has no row in the list;
  - a row names no lock of the tree, or a lock has two rows;
  - an ACQUIRED_AFTER or ACQUIRED_BEFORE in the code names a lock without a row, or
    contradicts the order of the rows.

A row's first cell names the lock (its last "::" part is the name in the code), its second
the file that declares it: the header with the extern declaration for a shared global.

    contrib/check-lock-order.py [source-root]
"""

import os
import re
import sys

LOCK_TYPES = r"(?:CCriticalSection|CMutex|CSharedMutex)"
DECL_RE = re.compile(r"\b" + LOCK_TYPES + r"\s+(\w+)\s*((?:ACQUIRED_(?:AFTER|BEFORE)\s*\([^)]*\)\s*)*)[;{=]")
ANNOTATION_RE = re.compile(r"ACQUIRED_(AFTER|BEFORE)\s*\(([^)]*)\)")
RAW_MUTEX_RE = re.compile(r"\b(?:std|boost)::(?:recursive_|timed_|recursive_timed_|shared_|shared_timed_|upgrade_)?mutex\b"
                          r"|\bpthread_(?:mutex|rwlock|spinlock)_t\b")
ROW_RE = re.compile(r"^\|\s*`([^`]+)`[^|]*\|\s*`([^`]+)`\s*\|")
# The lock types themselves and the checker's own table.
SKIP = {"src/sync.h", "src/sync.cpp", "src/threadsafety.h"}


def strip_comments(text):
    def blank(match):
        # Keep the newlines so that line numbers stay right.
        return "".join("\n" if c == "\n" else " " for c in match.group(0))
    return re.sub(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"", blank, text, flags=re.S)


def read_rows(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            match = ROW_RE.match(line)
            if match and match.group(2).startswith("src/"):
                rows.append((match.group(1).split("::")[-1], match.group(2), number))
    return rows


def sources(root):
    """(path relative to root, text without comments and strings) of every source of src/."""
    for directory, subdirs, files in os.walk(os.path.join(root, "src")):
        subdirs.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            if rel in SKIP:
                continue
            with open(path, encoding="utf-8") as f:
                yield rel, strip_comments(f.read())


def read_raw_mutexes(texts):
    """(file, line, type) of every mutex type of the standard library, Boost or POSIX."""
    found = []
    for rel, text in texts:
        for match in RAW_MUTEX_RE.finditer(text):
            found.append((rel, text.count("\n", 0, match.start()) + 1, match.group(0)))
    return found


def read_declarations(texts):
    """(name, file, line, is_extern, annotations) of every lock declared in src/ but its tests."""
    found = []
    for rel, text in texts:
        if rel.startswith("src/test/"):
            continue
        for match in DECL_RE.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            start = text.rfind("\n", 0, match.start()) + 1
            is_extern = re.search(r"\bextern\b", text[start:match.start()]) is not None
            annotations = [(kind, [a.strip() for a in args.split(",") if a.strip()])
                           for kind, args in ANNOTATION_RE.findall(match.group(2))]
            found.append((match.group(1), rel, line, is_extern, annotations))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    list_path = os.path.join(root, "doc", "lockorder.md")
    rows = read_rows(list_path)
    texts = list(sources(root))
    declarations = read_declarations(texts)
    errors = [f"{path}:{line}: {kind} is not a lock of sync.h: use CMutex, CCriticalSection or CSharedMutex "
              "(a condition variable waits with std::condition_variable_any on WAIT_LOCK's lock)"
              for path, line, kind in read_raw_mutexes(texts)]

    rank = {}
    for index, (name, path, number) in enumerate(rows):
        if (name, path) in rank:
            errors.append(f"doc/lockorder.md:{number}: {name} ({path}) has a second row")
        rank[(name, path)] = index

    # A shared global is one lock however many files declare it: the row names the
    # header with the extern declaration.
    extern_home = {name: path for name, path, _, is_extern, _ in declarations if is_extern}

    def key_of(name, path):
        return (name, extern_home.get(name, path))

    def resolve(argument, path):
        name = re.split(r"::|\.|->", argument)[-1]
        if key_of(name, path) in rank:
            return key_of(name, path)
        matches = [key for key in rank if key[0] == name]
        return matches[0] if len(matches) == 1 else None

    seen = set()
    for name, path, line, _, annotations in declarations:
        key = key_of(name, path)
        seen.add(key)
        if key not in rank:
            errors.append(f"{path}:{line}: lock {name} has no row in doc/lockorder.md: add one at its place "
                          "(see \"How a lock joins\" there)")
            continue
        for kind, arguments in annotations:
            for argument in arguments:
                other = resolve(argument, path)
                if other is None:
                    errors.append(f"{path}:{line}: ACQUIRED_{kind}({argument}) on {name} names no single lock "
                                  "of doc/lockorder.md")
                    continue
                outer, inner = (other, key) if kind == "AFTER" else (key, other)
                if rank[outer] >= rank[inner]:
                    errors.append(f"{path}:{line}: ACQUIRED_{kind}({argument}) on {name} contradicts "
                                  f"doc/lockorder.md, where {inner[0]} comes before {outer[0]}")

    for name, path, number in rows:
        if (name, path) not in seen:
            errors.append(f"doc/lockorder.md:{number}: {name} is declared nowhere in {path}")

    for error in errors:
        print(error, file=sys.stderr)
    print(f"check-lock-order: {len(rows)} rows, {len(declarations)} declarations, {len(errors)} problems")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
