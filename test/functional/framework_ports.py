#!/usr/bin/env python3
"""Port claims of the daemon tests across processes: a port one process holds is never
handed to another, the claim ends with the process that held it (also when it is killed),
a port another program listens on is passed over, and the shared pool hands out ports
outside the kernel's ephemeral range. Needs no daemon; the daemon's path given as argument
is not used."""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

from support import ports

HERE = os.path.dirname(os.path.abspath(__file__))

# Claims every port it can from the pool named by its arguments, prints them, and is killed.
CLAIMER = """
import os, signal, sys
sys.path.insert(0, %r)
from support import ports
pool = ports.PortPool([int(p) for p in sys.argv[2:]], sys.argv[1])
claimed = []
try:
    while True:
        claimed.append(pool.reserve())
except ports.NoFreePort:
    pass
print(" ".join(map(str, claimed)), flush=True)
os.kill(os.getpid(), signal.SIGKILL)
""" % HERE


def claim_in_other_process(lock_directory, candidates):
    result = subprocess.run([sys.executable, "-c", CLAIMER, lock_directory] + [str(p) for p in candidates],
                            capture_output=True, text=True, timeout=60)
    if result.stderr:
        raise AssertionError("claiming process: " + result.stderr)
    return sorted(int(p) for p in result.stdout.split())


class Claims(unittest.TestCase):
    def setUp(self):
        # Ports of the shared pool: this process holds them, so no test beside it binds them.
        self.candidates = sorted(ports.reserve_port() for _ in range(4))
        self.lock_directory = tempfile.mkdtemp(prefix="zelq-port-locks-")
        self.addCleanup(shutil.rmtree, self.lock_directory, True)

    def test_no_port_twice_and_released_with_the_process(self):
        pool = ports.PortPool(self.candidates, self.lock_directory)
        mine = sorted(pool.reserve() for _ in range(2))
        others = claim_in_other_process(self.lock_directory, self.candidates)
        self.assertEqual(sorted(mine + others), self.candidates)
        # The killed process's claims are free again; ours still hold.
        self.assertEqual(claim_in_other_process(self.lock_directory, self.candidates), others)
        # Claims are per pool, as per process: a second pool here cannot take ours either.
        second = ports.PortPool(self.candidates, self.lock_directory)
        self.assertEqual(sorted(second.reserve() for _ in range(2)), others)
        with self.assertRaises(ports.NoFreePort):
            second.reserve()

    def test_port_in_use_is_passed_over(self):
        busy = self.candidates[1]
        with socket.create_server(("127.0.0.1", busy)):
            pool = ports.PortPool(self.candidates, self.lock_directory)
            got = sorted(pool.reserve() for _ in range(3))
            self.assertEqual(got, [p for p in self.candidates if p != busy])
            with self.assertRaises(ports.NoFreePort):
                pool.reserve()


class SharedPool(unittest.TestCase):
    def test_outside_the_ephemeral_range(self):
        first, last = ports.ephemeral_range()
        got = [ports.reserve_port() for _ in range(8)]
        self.assertEqual(len(set(got)), len(got))
        for port in got:
            self.assertFalse(first <= port <= last, "port %d in the ephemeral range %d-%d" % (port, first, last))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
