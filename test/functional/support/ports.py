"""Loopback ports for the daemon tests that test processes running at the same time (CTest
runs them in parallel) never share.

A process claims a port by holding an exclusive lock on a file named for it in a directory
of the system's temporary directory, and keeps the claim until it ends: the kernel drops
the lock with the process, also when it crashes, so no stale claim outlives a test. The
ports come from outside the kernel's ephemeral range, so no outgoing connection of any
process takes one between the claim and the daemon's bind; a port that some other program
already uses is skipped.
"""

import fcntl
import os
import random
import socket
import tempfile

LOCK_DIRECTORY = os.path.join(tempfile.gettempdir(), "zelq-test-ports")
LOWEST_PORT = 12000
EPHEMERAL_RANGE_FILE = "/proc/sys/net/ipv4/ip_local_port_range"


class NoFreePort(Exception):
    pass


def ephemeral_range():
    """The kernel's range of ports for outgoing connections, (first, last)."""
    try:
        with open(EPHEMERAL_RANGE_FILE, encoding="ascii") as f:
            first, last = (int(n) for n in f.read().split())
        return first, last
    except (OSError, ValueError):
        return 32768, 60999


def default_ports():
    """Below the ephemeral range when it leaves room there, else above it."""
    first, last = ephemeral_range()
    if first - LOWEST_PORT >= 1000:
        return range(LOWEST_PORT, first)
    if 65535 - last >= 1000:
        return range(last + 1, 65536)
    return range(LOWEST_PORT, 65536)


def bindable(host, port):
    """Nothing is bound to the port now (no SO_REUSEADDR: a port in TIME_WAIT counts as used)."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        try:
            s.bind((host, port))
        except OSError:
            return False
    return True


class PortPool:
    """Claims ports of a range under the lock files of a directory."""

    def __init__(self, ports, lock_directory):
        self.ports = list(ports)
        self.lock_directory = lock_directory
        self.held = {}  # port -> the open lock file that holds the claim

    def _lock(self, port):
        try:
            os.mkdir(self.lock_directory)
            # Open to every user, as the temporary directory is: the umask would narrow it.
            os.chmod(self.lock_directory, 0o1777)
        except FileExistsError:
            pass
        path = os.path.join(self.lock_directory, "%d.lock" % port)
        try:
            fd = os.open(path, os.O_RDWR | os.O_CREAT, 0o666)
        except PermissionError:
            fd = os.open(path, os.O_RDONLY)  # another user's file: a read-only descriptor locks too
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            os.close(fd)
            return None
        return fd

    def reserve(self, host="127.0.0.1"):
        """A port that this process holds from now until it ends."""
        # A random start spreads processes that claim at the same moment over the range.
        start = random.randrange(len(self.ports))
        for i in range(len(self.ports)):
            port = self.ports[(start + i) % len(self.ports)]
            if port in self.held:
                continue
            fd = self._lock(port)
            if fd is None:
                continue
            if not bindable(host, port):
                os.close(fd)
                continue
            self.held[port] = fd
            return port
        raise NoFreePort("no free port among the %d ports %d-%d (locks in %s)" %
                         (len(self.ports), min(self.ports), max(self.ports), self.lock_directory))


_pool = None


def reserve_port(host="127.0.0.1"):
    """A loopback port from the shared pool that no other test process is handed."""
    global _pool
    if _pool is None:
        _pool = PortPool(default_ports(), LOCK_DIRECTORY)
    return _pool.reserve(host)
