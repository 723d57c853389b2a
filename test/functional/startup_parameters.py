#!/usr/bin/env python3
"""The daemon's answers to refused options, bad fee amounts and a wallet file outside the
data directory: the exit status, the one line on standard error (a text that carries its
caption already shows it once) and the same line in debug.log, and the option interactions
logged before the refusal."""

import os

from daemon import Checks, Sandbox, binary_from_argv

CHECKLEVEL = "Error: Unsupported argument -checklevel found. Checklevel must be level 4.\n"


def main():
    binary = binary_from_argv()
    checks = Checks()
    cases = [
        (["-checklevel=4"], [CHECKLEVEL], []),
        (["-socks=5"], ["Error: Unsupported argument -socks found. Setting SOCKS version isn't possible "
                        "anymore, only SOCKS5 proxies are supported.\n"], []),
        (["-paytxfee=0"], ["Error: Invalid amount for -paytxfee=<amount>: '0' (must be at least 0.00010000 ZELQ/kB)\n"], []),
        # A warning does not stop start-up; the refusal after it does.
        (["-debugnet", "-checklevel=4"],
         ["Warning: Unsupported argument -debugnet ignored, use -debug=net.\n", CHECKLEVEL], []),
        (["-connect=192.0.2.1", "-listen=1", "-checklevel=4"], [CHECKLEVEL],
         ["AppInit2 : parameter interaction: -connect set -> setting -dnsseed=0\n"]),
        # The wallet file and its backups stay inside the data directory.
        (["-wallet=sub/wallet.dat"], ["Error: Wallet sub/wallet.dat resides outside data directory {netdir}\n"], []),
        (["-wallet=/tmp/wallet.dat"], ["Error: Wallet /tmp/wallet.dat resides outside data directory {netdir}\n"], []),
    ]
    for args, lines, interactions in cases:
        what = " ".join(args)
        with Sandbox() as box:
            lines = [line.format(netdir=os.path.join(box.datadir, "regtest")) for line in lines]
            result = box.run(binary, ["-regtest", "-datadir=" + box.datadir] + args)
            checks.equal(what + ": exit status", result.returncode, 1)
            checks.equal(what + ": standard error", result.stderr, "".join(lines))
            log_path = os.path.join(box.datadir, "regtest", "debug.log")
            log = open(log_path, encoding="utf-8").read() if os.path.exists(log_path) else ""
            # Without the time stamp that starts each line.
            logged = [line[line.index("AppInit2"):] + "\n" for line in log.split("\n") if "parameter interaction" in line]
            checks.equal(what + ": interaction lines", logged, interactions)
            for line in lines:
                checks.true("%s: %r in debug.log" % (what, line), line in log)
    checks.finish()


if __name__ == "__main__":
    main()
