#!/usr/bin/env python3
"""Lists the process-wide objects declared in the headers of src/, with guard and owner.

Every `extern` object in a header of src/ (outside src/test/) is listed with where it is
declared, its guard and the comment that goes with it: its own comment, or the comment of
the run of declarations it belongs to; the section comment ("// --- ...") above it; and
the header's lead comment. With --check it lists only what breaks the rule of
doc/globals.md and fails when anything does:

  - no comment of its own or of its run;
  - no guard: neither GUARDED_BY, an atomic, a constant or a lock, nor words in the
    comments that name one ("constant", "under", "guard", "lock", "atomic", "main
    thread");
  - no owner (unless it is a constant or a lock): no words in the comments that say who
    builds, sets or resets it ("owner", "start-up", "shutdown", "tests", "first use",
    "built", "set by" and the like).

    contrib/list-globals.py [--check] [source root]
"""

import os
import re
import sys

EXTERN_RE = re.compile(r'^\s*extern\s+(?!"C")(.+?);\s*(//.*)?$')
SECTION_RE = re.compile(r"^\s*//\s*---")
ANNOTATION_RE = re.compile(r"\b(GUARDED_BY|PT_GUARDED_BY|ACQUIRED_AFTER|ACQUIRED_BEFORE)\s*\(([^)]*)\)")
LOCK_TYPES = ("CCriticalSection", "CMutex", "CSharedMutex", "std::mutex", "std::recursive_mutex",
              "boost::mutex", "boost::recursive_mutex")
GUARD_WORDS = re.compile(r"\bconstant\b|\bunder\b|\bguard|\block\b|\blocks\b|\batomic|\bmain thread\b",
                         re.I)
OWNER_WORDS = re.compile(r"\bowner\b|\bstart-up\b|\bstartup\b|\bshutdown\b|\btests?\b|\bfirst use\b|"
                         r"\bbuilt\b|\bset by\b|\bsets (it|them)\b|\bwritten by\b|\bfills?\b|\bloads?\b|"
                         r"\bcreates?\b|\bclears?\b|\bresets?\b", re.I)


def comment_text(lines):
    """The words of comment lines, without the comment marks."""
    words = []
    for line in lines:
        text = line.strip()
        text = re.sub(r"^(/\*\*?|\*/|\*|//+)", "", text)
        text = re.sub(r"\*/$", "", text)
        text = re.sub(r"^-{3,}|-{3,}$", "", text.strip()).strip()
        if text:
            words.append(text)
    return " ".join(words)


def is_comment(line):
    text = line.strip()
    return text.startswith(("//", "/*", "*")) or text.endswith("*/")


class Header:
    def __init__(self, root, rel):
        self.rel = rel
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            self.lines = f.read().split("\n")

    def lead_comment(self):
        """The first comment block of the header (its description), or empty."""
        block = []
        for line in self.lines:
            if is_comment(line):
                block.append(line)
            elif block:
                break
        return comment_text(block)

    def comment_above(self, index):
        """The comment lines right above line index (several blocks in a row count as
        one, a section comment right above too), or empty."""
        i = index
        while i > 0 and is_comment(self.lines[i - 1]):
            i -= 1
        return self.lines[i:index]

    def own_comment(self, index):
        """The declaration's own comment: the one right above it or at its end, else that of
        the run of declarations it belongs to (the comment above the run's first)."""
        i = index
        while True:
            block = self.comment_above(i)
            trailing = EXTERN_RE.match(self.lines[i]).group(2)
            if block or trailing:
                return comment_text(block + ([trailing] if trailing else []))
            if i > 0 and EXTERN_RE.match(self.lines[i - 1]):
                i -= 1
                continue
            # A section comment whose only declaration this is may stand a blank line above.
            while i > 0 and not self.lines[i - 1].strip():
                i -= 1
            block = self.comment_above(i)
            return comment_text(block) if block and SECTION_RE.match(block[0]) else ""

    def run_comments(self, index):
        """Every comment from the declaration up to the previous line of other code: the
        comments of the whole run of declarations, group comments among them."""
        block = []
        i = index - 1
        while i >= 0:
            line = self.lines[i]
            if SECTION_RE.match(line):
                break
            if is_comment(line):
                block.insert(0, line)
            elif line.strip() and not EXTERN_RE.match(line):
                break
            i -= 1
        return comment_text(block)

    def section_comment(self, index):
        """The section comment ("// --- title ---", possibly over several lines) above."""
        for i in range(index - 1, -1, -1):
            if SECTION_RE.match(self.lines[i]):
                block = [self.lines[i]]
                j = i + 1
                while j < len(self.lines) and self.lines[j].strip().startswith("//") and not SECTION_RE.match(self.lines[j]):
                    block.append(self.lines[j])
                    j += 1
                return comment_text(block)
        return ""


def declared_name(declaration):
    text = ANNOTATION_RE.sub("", declaration)
    text = re.sub(r"\[[^\]]*\]", "", text).strip()
    match = re.search(r"([A-Za-z_][A-Za-z_0-9:]*)\s*$", text)
    return match.group(1) if match else text


def declared_guard(declaration):
    """The guard the declaration itself shows, or None."""
    for kind, arg in ANNOTATION_RE.findall(declaration):
        if kind in ("GUARDED_BY", "PT_GUARDED_BY"):
            return arg.strip()
    text = ANNOTATION_RE.sub("", declaration).strip()
    name = declared_name(declaration)
    type_text = text[:text.rfind(name)] if name in text else text
    if "std::atomic" in type_text:
        return "atomic"
    tokens = type_text.replace("*", " * ").split()
    if tokens and (tokens[-1] == "const" or ("const" in tokens and "*" not in tokens)):
        return "constant"
    if any(re.search(r"(^|\s)" + re.escape(lock) + r"\b", type_text) for lock in LOCK_TYPES):
        return "a lock"
    return None


def collect(root):
    objects = []
    src = os.path.join(root, "src")
    for dirpath, dirnames, filenames in os.walk(src):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = sorted(d for d in dirnames
                             if not d.startswith(".") and os.path.join(rel_dir, d) != os.path.join("src", "test"))
        for name in sorted(filenames):
            if not name.endswith(".h"):
                continue
            header = Header(root, os.path.normpath(os.path.join(rel_dir, name)))
            lead = header.lead_comment()
            for index, line in enumerate(header.lines):
                match = EXTERN_RE.match(line)
                if not match or "(" in ANNOTATION_RE.sub("", match.group(1)):
                    continue  # not an object (a function declaration)
                declaration = match.group(1)
                own = header.own_comment(index)
                run = header.run_comments(index)
                section = header.section_comment(index)
                objects.append({
                    "where": f"{header.rel}:{index + 1}",
                    "name": declared_name(declaration),
                    "guard": declared_guard(declaration),
                    "own": own,
                    "context": " ".join(part for part in (own, run, section, lead) if part),
                })
    return objects


def problems(obj):
    found = []
    if not obj["own"]:
        found.append("no comment of its own or of its run of declarations")
    guard = obj["guard"]
    if guard is None:
        match = GUARD_WORDS.search(obj["context"])
        if match:
            obj["guard"] = f'"{match.group(0)}" (comment)'
        else:
            found.append("no guard (GUARDED_BY, an atomic, a constant, a lock, or one named in its comment)")
    if guard not in ("constant", "a lock") and not OWNER_WORDS.search(obj["context"]):
        found.append("no owner named in its comments")
    return found


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    objects = collect(os.path.normpath(root))
    failures = 0
    for obj in objects:
        found = problems(obj)
        if check:
            for text in found:
                print(f"{obj['where']}: {obj['name']}: {text}", file=sys.stderr)
        else:
            print(f"{obj['where']}  {obj['name']}  guard: {obj['guard'] or '?'}")
            print(f"    {obj['own'] or '(no comment)'}")
            sys.stdout.flush()
        failures += bool(found)
    if check:
        print(f"list-globals: {len(objects)} process-wide objects in the headers, {failures} without "
              "guard or owner comment")
    return 1 if check and failures else 0


if __name__ == "__main__":
    sys.exit(main())
