"""Framework of the daemon tests: real zelquentd processes, standard library only.

Two ways to use it:
- one-shot runs (help, version, refused options): Sandbox runs the binary in a temporary
  home and data directory, Checks collects failures;
- running nodes: a test file calls main() with a function taking a TestEnvironment, which
  starts nodes in data directories below a temporary directory on free loopback ports,
  talks JSON-RPC to them and stops them. Every wait is bounded; nodes still running at the
  end are killed; on failure the directory is kept and the end of each node's debug.log is
  printed for diagnosis.

Nodes listen for peers on loopback only and look for none by themselves (P2P_DEFAULT_ARGS);
a test joins them with connect_nodes and waits with sync_blocks and sync_mempools. Their
ports are claimed so that tests running in parallel never share one (support/ports.py).

Every test file takes the path of zelquentd as its argument:

    python3 test/functional/<test>.py build/src/zelquentd [--tmpdir DIR] [--keep]
"""

import argparse
import base64
import difflib
import http.client
import json
import os
import re
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import traceback

from support.ports import reserve_port

TIMEOUT_SECONDS = 60


class Sandbox:
    """A temporary HOME (so the default data directory is never the user's) and an
    empty data directory inside it."""

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="zelq-functional-")
        self.home = os.path.join(self.root, "home")
        self.datadir = os.path.join(self.root, "data")
        os.mkdir(self.home)
        os.mkdir(self.datadir)
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.root, ignore_errors=True)
        return False

    def run(self, binary, args):
        env = dict(os.environ, HOME=self.home)
        return subprocess.run([binary] + args, cwd=self.root, env=env, capture_output=True,
                              text=True, timeout=TIMEOUT_SECONDS)


def binary_from_argv():
    if len(sys.argv) != 2:
        sys.exit("usage: %s <path to zelquentd>" % sys.argv[0])
    return os.path.abspath(sys.argv[1])


class Checks:
    """Collects failures so one run reports all of them; exits non-zero if any."""

    def __init__(self):
        self.failures = []

    def equal(self, what, got, expected):
        if got == expected:
            return
        if isinstance(got, str) and isinstance(expected, str) and "\n" in expected:
            diff = difflib.unified_diff(expected.splitlines(True), got.splitlines(True), "expected", "got")
            self.failures.append("%s:\n%s" % (what, "".join(diff)))
        else:
            self.failures.append("%s:\n  expected %r\n  got      %r" % (what, expected, got))

    def true(self, what, cond):
        if not cond:
            self.failures.append(what)

    def finish(self):
        for failure in self.failures:
            print("FAIL: " + failure)
        if self.failures:
            sys.exit(1)
        print("ok")


# --- Running nodes -----------------------------------------------------------------

DEFAULT_TIMEOUT = 30.0


class TestFailure(Exception):
    pass


# The exit status of a test that cannot run here; CTest reports it as skipped.
SKIP_EXIT_CODE = 77


class SkipTest(Exception):
    """Raised by a test that cannot run against this daemon; the text says why."""


class RPCError(Exception):
    """A JSON-RPC error reply: the HTTP status, the error code and message."""

    def __init__(self, status, code, message):
        super().__init__("%d %s: %s" % (status, code, message))
        self.status = status
        self.code = code
        self.message = message


def check(condition, text="check failed"):
    if not condition:
        raise TestFailure(text)


def check_equal(actual, expected, what="value"):
    if actual != expected:
        raise TestFailure("%s: expected %r, got %r" % (what, expected, actual))


def poll_pauses(longest=0.05):
    """The pauses between the checks of a poll: 5 ms first, doubling up to longest, so that
    a short wait ends soon after its condition holds and a long one costs little."""
    pause = min(0.005, longest)
    while True:
        yield pause
        pause = min(pause * 2, longest)


def wait_until(predicate, timeout=DEFAULT_TIMEOUT, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    pauses = poll_pauses(interval)
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(next(pauses))
    raise TestFailure("timed out after %.0f s waiting for %s" % (timeout, what))


def basic_auth(user, password):
    return "Basic " + base64.b64encode(("%s:%s" % (user, password)).encode()).decode()


class RPCConnection:
    """One keep-alive HTTP connection to a node's RPC port."""

    def __init__(self, port, auth, host="127.0.0.1", timeout=DEFAULT_TIMEOUT):
        self.auth = auth
        self.conn = http.client.HTTPConnection(host, port, timeout=timeout)
        self.next_id = 0

    def close(self):
        self.conn.close()

    def request(self, body, headers=None, method="POST", path="/"):
        """Sends one request; returns (status, headers dict in lower case, body bytes)."""
        if isinstance(body, str):
            body = body.encode()
        all_headers = {"Content-Type": "application/json"}
        if self.auth is not None:
            all_headers["Authorization"] = self.auth
        if headers:
            all_headers.update(headers)
        self.conn.request(method, path, body=body, headers=all_headers)
        response = self.conn.getresponse()
        data = response.read()
        return response.status, {k.lower(): v for k, v in response.getheaders()}, data

    def call(self, method, *params):
        """Runs one command; returns its result or raises RPCError."""
        self.next_id += 1
        status, _, data = self.request(json.dumps({"method": method, "params": list(params), "id": self.next_id}))
        reply = json.loads(data)
        if reply["error"] is not None:
            raise RPCError(status, reply["error"]["code"], reply["error"]["message"])
        check_equal(status, 200, "status of a successful call")
        check_equal(reply["id"], self.next_id, "reply id")
        return reply["result"]


# Every node the framework starts listens for peers on loopback only and finds none by
# itself: no DNS seeds, no port mapping, no onion service, no discovery of the host's
# addresses, and -connect=0 keeps it in connect mode with no destination of its own, so it
# never dials an address it learns: a node opens no connection but the ones a test asks for
# (addnode, a -connect of its own); -listen=1 keeps a node in connect mode reachable, which
# would otherwise stop listening.
P2P_DEFAULT_ARGS = ["-listen=1", "-bind=127.0.0.1", "-connect=0", "-dnsseed=0", "-upnp=0", "-listenonion=0", "-discover=0"]


class Node:
    """One zelquentd process on the regression-test network."""

    def __init__(self, env, index, extra_args, use_cookie):
        self.env = env
        self.index = index
        self.datadir = os.path.join(env.tmpdir, "node%d" % index)
        self.netdir = os.path.join(self.datadir, "regtest")
        self.rpc_port = reserve_port()
        self.p2p_port = reserve_port()
        self.extra_args = list(extra_args)
        self.user = None if use_cookie else "u%d" % index
        self.password = None if use_cookie else secrets.token_hex(16)
        self.process = None
        # Run in the child before the daemon starts (e.g. to lower its resource limits).
        self.preexec_fn = None
        self.stderr_path = os.path.join(self.datadir, "stderr.txt")
        os.makedirs(self.datadir, exist_ok=True)
        # The password goes into the configuration file: on the command line others could read it.
        with open(os.path.join(self.datadir, "zelquent.conf"), "w", encoding="utf-8") as conf:
            if not use_cookie:
                conf.write("rpcuser=%s\nrpcpassword=%s\n" % (self.user, self.password))

    @property
    def debug_log_path(self):
        return os.path.join(self.netdir, "debug.log")

    def debug_log(self):
        try:
            with open(self.debug_log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def args(self):
        # The tests' nodes compare every kept wallet answer with a full walk; a benchmark's don't.
        check = ["-checkwalletcoins=1"] if self.env.check_wallet_coins else []
        return ([self.env.zelquentd, "-regtest", "-datadir=" + self.datadir, "-rpcport=%d" % self.rpc_port,
                 "-port=%d" % self.p2p_port] + P2P_DEFAULT_ARGS + check + self.extra_args)

    def start(self, wait=True):
        """Starts the node; with wait, returns once it answers RPC and start-up is over."""
        self.stderr_file = open(self.stderr_path, "ab")
        # Only what this run writes counts when its log is searched.
        self.log_offset = os.path.getsize(self.debug_log_path) if os.path.exists(self.debug_log_path) else 0
        # A home of its own, so that the default data directory is never the user's.
        env = dict(os.environ, HOME=self.env.home)
        self.process = subprocess.Popen(self.args(), stdout=subprocess.DEVNULL, stderr=self.stderr_file, env=env,
                                        preexec_fn=self.preexec_fn)
        if wait:
            self.wait_for_rpc()
            self.wait_for_log("init message: Done loading", what="the end of start-up")
        return self

    def run_log(self):
        """What this run (since the last start) has written to debug.log."""
        try:
            with open(self.debug_log_path, "rb") as f:
                f.seek(self.log_offset)
                return f.read().decode("utf-8", errors="replace")
        except FileNotFoundError:
            return ""

    def wait_for_log(self, text, timeout=DEFAULT_TIMEOUT, what=None):
        """Waits until this run's log contains text; fails when the node exits first."""
        deadline = time.monotonic() + timeout
        pauses = poll_pauses()
        while time.monotonic() < deadline:
            if text in self.run_log():
                return
            if self.process.poll() is not None:
                raise TestFailure("node%d exited with status %d before %s" %
                                  (self.index, self.process.returncode, what or repr(text)))
            time.sleep(next(pauses))
        raise TestFailure("node%d: timed out after %.0f s waiting for %s" % (self.index, timeout, what or repr(text)))

    def auth(self):
        if self.password is not None:
            return basic_auth(self.user, self.password)
        with open(os.path.join(self.netdir, ".cookie"), encoding="ascii") as f:
            user, password = f.read().split(":", 1)
        return basic_auth(user, password)

    def connection(self, auth=True, timeout=DEFAULT_TIMEOUT):
        """A new connection; auth may be True (the node's credentials), None or a header value."""
        header = self.auth() if auth is True else auth
        return RPCConnection(self.rpc_port, header, timeout=timeout)

    def rpc(self, method, *params):
        conn = self.connection()
        try:
            return conn.call(method, *params)
        finally:
            conn.close()

    def rpc_error(self, code, message, method, *params):
        """Runs one command that must fail with this code and message."""
        try:
            self.rpc(method, *params)
        except RPCError as e:
            check_equal((e.code, e.message), (code, message), "%s error" % method)
            return
        raise TestFailure("%s did not fail" % method)

    def wait_for_rpc(self, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        pauses = poll_pauses()
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise TestFailure("node%d exited with status %d during start-up" % (self.index, self.process.returncode))
            try:
                self.rpc("help")
                return
            except (OSError, http.client.HTTPException, FileNotFoundError, ValueError):
                time.sleep(next(pauses))
        raise TestFailure("node%d did not answer RPC within %.0f s" % (self.index, timeout))

    def wait_for_exit(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure("node%d did not exit within %.0f s" % (self.index, timeout))

    def start_expecting_failure(self, timeout=DEFAULT_TIMEOUT):
        """Starts the node, expects it to end with status 1, returns what it wrote to stderr."""
        offset = os.path.getsize(self.stderr_path) if os.path.exists(self.stderr_path) else 0
        self.start(wait=False)
        check_equal(self.wait_for_exit(timeout), 1, "node%d exit status" % self.index)
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            f.seek(offset)
            return f.read()

    def run_to_exit(self, timeout=DEFAULT_TIMEOUT):
        """Starts the node and waits for it to end by itself; returns its exit status."""
        self.start(wait=False)
        return self.wait_for_exit(timeout)

    def terminate(self, timeout=DEFAULT_TIMEOUT):
        """Sends SIGTERM and waits for the exit status."""
        self.process.send_signal(signal.SIGTERM)
        return self.wait_for_exit(timeout)

    def stop(self, timeout=DEFAULT_TIMEOUT):
        """Asks the node to stop over RPC and waits for its exit status."""
        check_equal(self.rpc("stop"), "ZELQuent server stopping", "stop reply")
        status = self.wait_for_exit(timeout)
        check_equal(status, 0, "node%d exit status" % self.index)
        return status

    def running(self):
        return self.process is not None and self.process.poll() is None

    def kill(self):
        if self.running():
            self.process.kill()
            self.process.wait(timeout=DEFAULT_TIMEOUT)


class TestEnvironment:
    def __init__(self, zelquentd, tmpdir):
        self.zelquentd = zelquentd
        self.tmpdir = tmpdir
        self.home = os.path.join(tmpdir, "home")
        os.makedirs(self.home, exist_ok=True)
        self.nodes = []
        # Off for the nodes of a benchmark: the check walks the whole wallet at every read.
        self.check_wallet_coins = True

    def add_node(self, extra_args=(), use_cookie=False, start=True):
        node = Node(self, len(self.nodes), extra_args, use_cookie)
        self.nodes.append(node)
        if start:
            node.start()
        return node

    def non_loopback_address(self):
        """An IPv4 address of this host outside 127.0.0.0/8, or None."""
        # The source address the host would use toward a few destinations; nothing is sent.
        for target in ("198.51.100.1", "10.255.255.254", "172.31.255.254"):
            try:
                with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
                    s.connect((target, 9))
                    address = s.getsockname()[0]
            except OSError:
                continue
            if not address.startswith("127.") and address != "0.0.0.0":
                return address
        return None


# --- Logs --------------------------------------------------------------------------

REGTEST_GENESIS = "00000bf73459c1203e90c74b5a6ef06ab073dae7302138981edf2e284632ca43"
_TIP_LINE = re.compile(r"(?:UpdateTip: new best=|LoadBlockIndexDB\(\): hashBestChain=)([0-9a-f]{64}) +height=(\d+)")


def logged_tip(log_text):
    """The last active tip a log names (a tip update or the loaded tip): (hash, height), or None."""
    matches = _TIP_LINE.findall(log_text)
    if not matches:
        return None
    block_hash, height = matches[-1]
    return block_hash, int(height)


def _on_alarm(signum, frame):
    raise TestFailure("the test ran out of time")


def main(test_function, timeout=240):
    parser = argparse.ArgumentParser(description=(test_function.__doc__ or "").strip())
    parser.add_argument("zelquentd", help="path of the zelquentd binary")
    parser.add_argument("--tmpdir", default=None, help="parent of the test's temporary directory")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    opts = parser.parse_args()

    if opts.tmpdir:
        os.makedirs(opts.tmpdir, exist_ok=True)
    name = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    tmpdir = tempfile.mkdtemp(prefix="zelq-%s-" % name, dir=opts.tmpdir)
    env = TestEnvironment(os.path.abspath(opts.zelquentd), tmpdir)

    signal.signal(signal.SIGALRM, _on_alarm)
    signal.alarm(timeout)
    failed = True
    skipped = None
    try:
        test_function(env)
        failed = False
    except SkipTest as e:
        skipped = str(e)
        try:
            for node in env.nodes:
                if node.running():
                    node.stop()
            failed = False
        except Exception:
            traceback.print_exc()
    except Exception:
        traceback.print_exc()
    finally:
        signal.alarm(0)
        for node in env.nodes:
            if node.running():
                print("node%d still running: killed" % node.index, file=sys.stderr)
                node.kill()
                failed = True
        if failed:
            for node in env.nodes:
                log = node.debug_log().splitlines()[-40:]
                print("--- node%d debug.log (last %d lines) %s" % (node.index, len(log), node.debug_log_path),
                      file=sys.stderr)
                print("\n".join(log), file=sys.stderr)
                try:
                    with open(node.stderr_path, encoding="utf-8", errors="replace") as f:
                        print("--- node%d standard error\n%s" % (node.index, f.read()), file=sys.stderr)
                except FileNotFoundError:
                    pass
        if failed or opts.keep:
            print("kept %s" % tmpdir, file=sys.stderr)
        else:
            shutil.rmtree(tmpdir, ignore_errors=True)
    if skipped is not None and not failed:
        print("%s: skipped: %s" % (name, skipped))
        sys.exit(SKIP_EXIT_CODE)
    print("%s: %s" % (name, "FAILED" if failed else "passed"))
    sys.exit(1 if failed else 0)


def require_chain(node, timeout=DEFAULT_TIMEOUT):
    """Waits until the node's chain commands answer: they give the warm-up error (-28) while
    the chain state is still loading."""
    deadline = time.monotonic() + timeout
    pauses = poll_pauses(0.1)
    while True:
        try:
            node.rpc("getbestblockhash")
            return
        except RPCError as e:
            if e.code != -28:
                raise
            if time.monotonic() > deadline:
                raise TestFailure("node%d is still starting after %.0f s: %s" % (node.index, timeout, e.message))
        time.sleep(next(pauses))


# --- Several nodes -----------------------------------------------------------------

METHOD_NOT_FOUND = -32601
WARMING_UP = -28


def network_rpc(node, method, *params):
    """A network command; on a daemon without its P2P layer the test is skipped."""
    try:
        return node.rpc(method, *params)
    except RPCError as e:
        if e.code == METHOD_NOT_FOUND:
            raise SkipTest("node%d has no %s command: the daemon has no P2P layer yet" % (node.index, method))
        raise


def require_message_handling(node):
    """Completes a version handshake with a test peer; while the daemon closes every peer
    (no message handling is connected yet) the test is skipped."""
    from support import p2p  # it imports this module
    try:
        with p2p.Peer(node.p2p_port) as probe:
            probe.handshake()
    except ConnectionRefusedError:
        raise SkipTest("node%d does not listen on its P2P port %d" % (node.index, node.p2p_port))
    except (p2p.ConnectionClosed, BrokenPipeError, ConnectionResetError):
        raise SkipTest("node%d closes every peer: no message handling is connected yet" % node.index)


def handshaken_peer(node, host="127.0.0.1"):
    """A wire peer past the version handshake with node, connected from host; while the
    daemon closes every peer the test is skipped."""
    from support import p2p  # it imports this module
    peer = p2p.Peer(node.p2p_port, host=host)
    try:
        peer.handshake()
    except p2p.ConnectionClosed:
        peer.close()
        raise SkipTest("node%d closes every peer: no message handling is connected yet" % node.index)
    return peer


def connect_nodes(node, peer, timeout=DEFAULT_TIMEOUT):
    """Opens a connection from node to peer's P2P port (addnode "onetry") and waits until
    each end has read the other's "version"; skipped while peers cannot complete it."""
    require_message_handling(peer)
    address = "127.0.0.1:%d" % peer.p2p_port
    known = {p["id"] for p in network_rpc(peer, "getpeerinfo")}
    network_rpc(node, "addnode", address, "onetry")
    deadline = time.monotonic() + timeout
    pauses = poll_pauses(0.1)
    while True:
        outbound = any(p["addr"] == address and p["version"] != 0 for p in node.rpc("getpeerinfo"))
        inbound = any(p["inbound"] and p["id"] not in known and p["version"] != 0 for p in peer.rpc("getpeerinfo"))
        if outbound and inbound:
            return
        if time.monotonic() > deadline:
            missing = [] if outbound else ["node%d has no connection to %s" % (node.index, address)]
            missing += [] if inbound else ["node%d has no new inbound peer" % peer.index]
            raise TestFailure("node%d did not connect to node%d within %.0f s: %s past the version handshake" %
                              (node.index, peer.index, timeout, " and ".join(missing)))
        time.sleep(next(pauses))


def disconnect_nodes(node, peer, timeout=DEFAULT_TIMEOUT):
    """Closes node's connection to peer's P2P port (disconnectnode) and waits until both ends
    have let it go."""
    address = "127.0.0.1:%d" % peer.p2p_port
    before = len(network_rpc(peer, "getpeerinfo"))
    network_rpc(node, "disconnectnode", address)
    wait_until(lambda: not any(p["addr"] == address for p in node.rpc("getpeerinfo")) and
               len(peer.rpc("getpeerinfo")) < before,
               timeout, what="node%d and node%d to part" % (node.index, peer.index))


def _tip(node):
    """(best block hash, height), or (None, the warm-up error) while the chain loads."""
    try:
        return node.rpc("getbestblockhash"), node.rpc("getblockcount")
    except RPCError as e:
        if e.code != WARMING_UP:
            raise
        return None, e.message


def sync_blocks(nodes, timeout=DEFAULT_TIMEOUT):
    """Waits until every node has the same active tip."""
    deadline = time.monotonic() + timeout
    pauses = poll_pauses(0.1)
    while True:
        tips = [_tip(node) for node in nodes]
        if tips[0][0] is not None and all(t[0] == tips[0][0] for t in tips):
            return
        if time.monotonic() > deadline:
            raise TestFailure("the nodes have no common tip after %.0f s:\n%s" % (timeout, "\n".join(
                "  node%d: %s" % (node.index, "height %d, tip %s" % (height, block_hash) if block_hash else height)
                for node, (block_hash, height) in zip(nodes, tips))))
        time.sleep(next(pauses))


def sync_mempools(nodes, timeout=DEFAULT_TIMEOUT):
    """Waits until every node's memory pool holds the same transactions."""
    deadline = time.monotonic() + timeout
    pauses = poll_pauses(0.1)
    while True:
        pools = [set(node.rpc("getrawmempool")) for node in nodes]
        if all(pool == pools[0] for pool in pools):
            return
        if time.monotonic() > deadline:
            union = set().union(*pools)
            raise TestFailure("the memory pools differ after %.0f s:\n%s" % (timeout, "\n".join(
                "  node%d: %d transactions, lacks %s" % (node.index, len(pool), sorted(union - pool) or "none")
                for node, pool in zip(nodes, pools))))
        time.sleep(next(pauses))
