#!/usr/bin/env python3
"""The Tor controller against a fake Tor control port: offered NULL and SAFECOOKIE, the
node takes NULL, adds its onion service, logs and advertises it and keeps the key in
onion_private_key with mode 0600; a restart offered SAFECOOKIE alone answers a real HMAC
challenge and sends the cached key verbatim. A dropped control connection withdraws the address and the node retries after
1, 1.5 and 2.25 s; an overlong reply is dropped the same way; a refused key type is logged
and the node runs on. stop and SIGTERM end the node within 5 s with the controller
connected."""

import hashlib
import hmac
import os
import secrets
import socket
import stat
import threading
import time

from daemon import TestFailure, check, check_equal, main, wait_until
from support.ports import reserve_port

SERVER_KEY = b"Tor safe cookie authentication server-to-controller hash"
CLIENT_KEY = b"Tor safe cookie authentication controller-to-server hash"
SERVICE_ID = "abcdefghijklmnop"
SERVICE_KEY = "RSA1024:MIICXAIBAAKBgQDfakekeyfakekey"


class FakeTor:
    """A control port that speaks just enough of the protocol, one connection at a time."""

    def __init__(self, port, cookie_path):
        self.port, self.cookie_path = port, cookie_path
        self.cookie = secrets.token_bytes(32)
        with open(cookie_path, "wb") as f:
            f.write(self.cookie)
        self.mode = "normal"
        self.methods = "NULL,SAFECOOKIE"
        self.commands = []
        self.lock = threading.Lock()
        self.conn = None
        self.listener = None
        self.stopping = False
        self.listen()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def listen(self):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind(("127.0.0.1", self.port))
        s.listen(4)
        s.settimeout(0.1)
        self.listener = s

    def close_listener(self):
        with self.lock:
            if self.listener:
                self.listener.close()
                self.listener = None

    def drop(self):
        """Closes the control connection (and stops listening, so that retries fail)."""
        self.close_listener()
        with self.lock:
            if self.conn:
                # The reader's file holds the socket open: shut it down first.
                try:
                    self.conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                self.conn.close()
                self.conn = None

    def stop(self):
        self.stopping = True
        self.drop()

    def sent(self, prefix):
        with self.lock:
            return [c for c in self.commands if c.startswith(prefix)]

    def serve(self):
        while not self.stopping:
            with self.lock:
                listener = self.listener
            if listener is None:
                time.sleep(0.05)
                continue
            try:
                conn, _ = listener.accept()
            except (socket.timeout, OSError):
                continue
            conn.settimeout(None)
            with self.lock:
                self.conn = conn
            try:
                self.dialogue(conn)
            except OSError:
                pass

    def dialogue(self, conn):
        reader = conn.makefile("rb")
        client_nonce = None
        while True:
            line = reader.readline()
            if not line:
                return
            command = line.decode().rstrip("\r\n")
            with self.lock:
                self.commands.append(command)
            if command == "PROTOCOLINFO 1":
                if self.mode == "overlong":
                    conn.sendall((b"250-" + b"x" * 80 + b"\r\n") * 2000)
                    continue
                conn.sendall(('250-PROTOCOLINFO 1\r\n250-AUTH METHODS=%s COOKIEFILE="%s"\r\n'
                              '250-VERSION Tor="0.4.8.9"\r\n250 OK\r\n' % (self.methods, self.cookie_path)).encode())
            elif command.startswith("AUTHCHALLENGE SAFECOOKIE "):
                client_nonce = bytes.fromhex(command.split()[2])
                server_nonce = secrets.token_bytes(32)
                self.hashes = (hmac.new(SERVER_KEY, self.cookie + client_nonce + server_nonce, hashlib.sha256).digest(),
                               hmac.new(CLIENT_KEY, self.cookie + client_nonce + server_nonce, hashlib.sha256).digest())
                conn.sendall(("250 AUTHCHALLENGE SERVERHASH=%s SERVERNONCE=%s\r\n" %
                              (self.hashes[0].hex(), server_nonce.hex())).encode())
            elif command.startswith("AUTHENTICATE"):
                if command == "AUTHENTICATE":
                    ok = "NULL" in self.methods.split(",")
                else:
                    ok = client_nonce is not None and command == "AUTHENTICATE " + self.hashes[1].hex()
                conn.sendall(b"250 OK\r\n" if ok else b"515 Authentication failed\r\n")
            elif command.startswith("ADD_ONION "):
                if self.mode == "refuse":
                    conn.sendall(b"512 Invalid key type\r\n")
                elif command.split()[1].startswith("NEW:"):
                    conn.sendall(("250-ServiceID=%s\r\n250-PrivateKey=%s\r\n250 OK\r\n" %
                                  (SERVICE_ID, SERVICE_KEY)).encode())
                else:
                    conn.sendall(("250-ServiceID=%s\r\n250 OK\r\n" % SERVICE_ID).encode())
            else:
                conn.sendall(b"510 Unrecognized command\r\n")


def test(env):
    tor_port = reserve_port()
    tor = FakeTor(tor_port, os.path.join(env.tmpdir, "control_auth_cookie"))
    args = ["-listenonion=1", "-torcontrol=127.0.0.1:%d" % tor_port, "-debug=tor"]
    node = env.add_node(args)
    published = "tor: Got service ID %s, advertising service %s.onion:%d" % (SERVICE_ID, SERVICE_ID, node.p2p_port)
    node.wait_for_log(published, what="the onion service")
    check_equal(tor.sent("AUTH"), ["AUTHENTICATE"], "NULL authentication, offered beside SAFECOOKIE")
    check_equal(tor.sent("ADD_ONION")[-1], "ADD_ONION NEW:RSA1024 Port=%d,127.0.0.1:%d" % (node.p2p_port, node.p2p_port),
                "the first ADD_ONION")
    key_path = os.path.join(node.netdir, "onion_private_key")
    # The node logs the service before it writes the key file.
    wait_until(lambda: os.path.exists(key_path), what="onion_private_key to be written")
    with open(key_path) as f:
        check_equal(f.read(), SERVICE_KEY, "onion_private_key")
    check_equal(stat.S_IMODE(os.stat(key_path).st_mode), 0o600, "onion_private_key's mode")

    # A restart, offered SAFECOOKIE alone, answers the challenge and sends the cached key as it is.
    tor.methods = "SAFECOOKIE"
    node.stop()
    node.start()
    node.wait_for_log(published, what="the onion service after the restart")
    check(tor.sent("AUTHCHALLENGE SAFECOOKIE "), "the node chose SAFECOOKIE")
    check_equal(tor.sent("AUTHENTICATE "), [c for c in tor.sent("AUTHENTICATE ") if len(c) == 13 + 64],
                "only the SAFECOOKIE client hash was sent as AUTHENTICATE with an argument")
    check_equal(tor.sent("ADD_ONION")[-1], "ADD_ONION %s Port=%d,127.0.0.1:%d" % (SERVICE_KEY, node.p2p_port,
                                                                                 node.p2p_port), "ADD_ONION again")

    # The line drops and Tor stays away: the address goes, the retries come 1, 1.5, 2.25 s apart.
    dropped = time.monotonic()
    tor.drop()
    node.wait_for_log("RemoveLocal(%s.onion:%d)" % (SERVICE_ID, node.p2p_port), what="the address withdrawn")
    failure = "tor: Error connecting to Tor control socket"
    seen, times = node.run_log().count(failure), []
    while len(times) < 3:
        count = node.run_log().count(failure)
        if count > seen:
            times.append(time.monotonic())
            seen = count
        if time.monotonic() - dropped > 20:
            raise TestFailure("only %d retries within 20 s" % len(times))
        time.sleep(0.02)
    gaps = [times[0] - dropped, times[1] - times[0], times[2] - times[1]]
    for got, expected in zip(gaps, (1.0, 1.5, 2.25)):
        check(abs(got - expected) < 0.5, "retry gaps %s, expected 1, 1.5, 2.25 s" % ["%.2f" % g for g in gaps])
    tor.listen()
    wait_until(lambda: node.run_log().count(published) >= 2, timeout=30, what="the service published again")

    # An overlong reply goes the same way: dropped, then retried.
    tor.mode = "overlong"
    tor.drop()
    tor.listen()
    node.wait_for_log("tor: Disconnecting because a reply exceeds", timeout=30, what="the overlong reply dropped")
    check_equal(node.rpc("getblockcount"), 0, "the node answers")

    # Current Tor refuses the key type: logged once, and the node runs on without a service.
    tor.mode = "refuse"
    node.stop()
    os.remove(key_path)
    node.start()
    node.wait_for_log("Tor refused the onion service key type RSA1024", what="the refusal logged")
    check_equal(node.rpc("getblockcount"), 0, "the node answers")

    # Connected to the controller, the node stops within 5 s, by RPC and by SIGTERM.
    tor.mode = "normal"
    for how in ("stop", "sigterm"):
        start = time.monotonic()
        if how == "stop":
            node.stop(timeout=5)
        else:
            check_equal(node.terminate(timeout=5), 0, "exit status after SIGTERM")
        check(time.monotonic() - start < 5, "%s took %.1f s" % (how, time.monotonic() - start))
        if how == "stop":
            node.start()
            node.wait_for_log("tor: Successfully connected!", what="the controller connected")
    tor.stop()


if __name__ == "__main__":
    main(test)
