#!/usr/bin/env python3
"""The build step that writes the commit id and date for the version text: the commit of
a git checkout, empty texts outside one (also for a tree inside another repository), and
no rewrite when nothing changed. Standard library only.

    buildinfo.py <cmake> <cmake/BuildInfo.cmake> <git>
"""

import os
import re
import subprocess
import sys
import tempfile

GIT_ENV = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@example.invalid",
               GIT_COMMITTER_NAME="t", GIT_COMMITTER_EMAIL="t@example.invalid",
               GIT_COMMITTER_DATE="2026-01-02 03:04:05 +0000", GIT_CONFIG_GLOBAL=os.devnull)


def main():
    cmake, script, git = sys.argv[1:4]
    failures = []

    def generate(source, output):
        subprocess.run([cmake, "-DSOURCE_DIR=" + source, "-DOUTPUT=" + output, "-DGIT_EXECUTABLE=" + git,
                        "-P", script], check=True, timeout=60)
        text = open(output, encoding="utf-8").read()
        commit = re.search(r'pszBuildCommit = "([^"]*)";', text).group(1)
        date = re.search(r'pszBuildCommitDate = "([^"]*)";', text).group(1)
        return commit, date

    def expect(what, got, wanted):
        if got != wanted:
            failures.append("%s: expected %r, got %r" % (what, wanted, got))

    with tempfile.TemporaryDirectory(prefix="zelq-buildinfo-") as root:
        plain = os.path.join(root, "plain")
        os.mkdir(plain)
        expect("outside git", generate(plain, os.path.join(root, "plain.cpp")), ("", ""))

        repo = os.path.join(root, "repo")
        os.mkdir(repo)
        subprocess.run([git, "init", "-q", repo], check=True, env=GIT_ENV)
        subprocess.run([git, "-C", repo, "commit", "-q", "--allow-empty", "-m", "c"], check=True, env=GIT_ENV)
        head = subprocess.run([git, "-C", repo, "rev-parse", "--short=12", "HEAD"], check=True, env=GIT_ENV,
                              capture_output=True, text=True).stdout.strip()
        output = os.path.join(root, "repo.cpp")
        expect("git checkout", generate(repo, output), (head, "2026-01-02 03:04:05 +0000"))

        before = os.stat(output).st_mtime_ns
        os.utime(output, ns=(before - 10**9, before - 10**9))
        generate(repo, output)
        expect("unchanged commit leaves the file alone", os.stat(output).st_mtime_ns, before - 10**9)

        inner = os.path.join(repo, "unpacked")
        os.mkdir(inner)
        expect("tree inside another repository", generate(inner, os.path.join(root, "inner.cpp")), ("", ""))

    for failure in failures:
        print("FAIL: " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
