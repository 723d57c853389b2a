"""A small peer for the daemon tests: the message framing of the P2P protocol, the version
handshake, and raw bytes for tests of peers that misbehave. Standard library only.

Every message is a 24-byte header followed by its payload:

    offset 0   4 bytes   network magic (the regression-test network: 3f c9 36 d2)
    offset 4   12 bytes  command, printable ASCII filled up with NUL bytes
                         (a 12-character command has no NUL)
    offset 16  4 bytes   payload length, unsigned little endian, at most MAX_PAYLOAD
    offset 20  4 bytes   checksum: the first 4 bytes of SHA-256(SHA-256(payload))

What the peer reads from a node must pass the header rules and the checksum (a node that
breaks them fails the test); what it sends is up to the test.
"""

import collections
import ipaddress
import re
import secrets
import socket
import struct
import time

from daemon import DEFAULT_TIMEOUT, TestFailure
from support.chainfile import read_compact_size
from support.regtest import hash256, ser_string

REGTEST_MAGIC = bytes.fromhex("3fc936d2")
PROTOCOL_VERSION = 70916
HEADER_SIZE = 24
COMMAND_SIZE = 12
MAX_PAYLOAD = 0x2000000
NODE_NETWORK = 1  # service bit: a full node
SUBVERSION = "/zelq-test-peer:1.0/"


class ProtocolError(TestFailure):
    """A node sent bytes that break the framing."""


class ConnectionClosed(TestFailure):
    pass


def checksum(payload):
    return hash256(payload)[:4]


def encode_message(command, payload=b"", magic=REGTEST_MAGIC, length=None, checksum_bytes=None):
    """Header and payload. The command is text or raw bytes of at most 12 bytes; length and
    checksum default to the payload's own, others make a broken message."""
    raw_command = command.encode("ascii") if isinstance(command, str) else bytes(command)
    if len(raw_command) > COMMAND_SIZE:
        raise ValueError("command %r is longer than %d bytes" % (command, COMMAND_SIZE))
    if length is None:
        length = len(payload)
    if checksum_bytes is None:
        checksum_bytes = checksum(payload)
    return (bytes(magic) + raw_command.ljust(COMMAND_SIZE, b"\0") + struct.pack("<I", length) +
            bytes(checksum_bytes) + bytes(payload))


Header = collections.namedtuple("Header", "magic command length checksum")


def command_name(raw):
    """The name in a 12-byte command field: printable bytes, then only NUL bytes."""
    name = raw.split(b"\0", 1)[0]
    if raw[len(name):].strip(b"\0") or any(b < 32 or b > 126 for b in name):
        raise ProtocolError("invalid command field %s" % raw.hex())
    return name.decode("ascii")


def decode_header(data, magic=REGTEST_MAGIC):
    """The header in 24 bytes, checked as a receiving node checks it (the checksum needs
    the payload: MessageReader compares it)."""
    if len(data) != HEADER_SIZE:
        raise ValueError("a header has %d bytes, not %d" % (HEADER_SIZE, len(data)))
    if data[:4] != magic:
        raise ProtocolError("network magic %s, expected %s" % (data[:4].hex(), bytes(magic).hex()))
    command = command_name(data[4:16])
    (length,) = struct.unpack("<I", data[16:20])
    if length > MAX_PAYLOAD:
        raise ProtocolError("%s announces %d payload bytes, more than %d" % (command, length, MAX_PAYLOAD))
    return Header(data[:4], command, length, data[20:24])


class MessageReader:
    """Cuts a byte stream into (command, payload) messages."""

    def __init__(self, magic=REGTEST_MAGIC):
        self.magic = magic
        self.buffer = b""

    def feed(self, data):
        """The messages that the bytes so far complete; a partial one waits for more."""
        self.buffer += data
        messages = []
        while len(self.buffer) >= HEADER_SIZE:
            header = decode_header(self.buffer[:HEADER_SIZE], self.magic)
            end = HEADER_SIZE + header.length
            if len(self.buffer) < end:
                break
            payload = self.buffer[HEADER_SIZE:end]
            if checksum(payload) != header.checksum:
                raise ProtocolError("%s: checksum %s, the payload's is %s" %
                                    (header.command, header.checksum.hex(), checksum(payload).hex()))
            messages.append((header.command, payload))
            self.buffer = self.buffer[end:]
        return messages


# --- The "version" payload ---------------------------------------------------------------

Version = collections.namedtuple("Version",
                                 "version services time receiver sender nonce subversion start_height relay")


def address_record(host="0.0.0.0", port=0, services=NODE_NETWORK):
    """An address record without time field, as "version" carries them (both ends speak
    version 209 until "verack"): services (8 bytes little endian), the address as 16 bytes
    (IPv4 in the IPv4-mapped form), the port big endian."""
    address = ipaddress.ip_address(host)
    if address.version == 4:
        address = ipaddress.IPv6Address(b"\0" * 10 + b"\xff\xff" + address.packed)
    return struct.pack("<Q", services) + address.packed + struct.pack(">H", port)


def read_address_record(data, pos):
    """((host, port, services), position after the 26 bytes)."""
    if len(data) < pos + 26:
        raise ProtocolError("address record cut short at byte %d" % pos)
    (services,) = struct.unpack_from("<Q", data, pos)
    address = ipaddress.IPv6Address(data[pos + 8:pos + 24])
    host = str(address.ipv4_mapped or address)
    (port,) = struct.unpack_from(">H", data, pos + 24)
    return (host, port, services), pos + 26


def version_payload(nonce, receiver=("0.0.0.0", 0), sender=("0.0.0.0", 0), services=NODE_NETWORK,
                    timestamp=None, subversion=SUBVERSION, start_height=0, relay=True, version=PROTOCOL_VERSION):
    """Every field of "version", in order: version, services, time, the receiver's and the
    sender's address records, nonce, sub-version, start height, relay flag."""
    if timestamp is None:
        timestamp = int(time.time())
    return (struct.pack("<iQq", version, services, timestamp) + address_record(*receiver) +
            address_record(*sender, services=services) + struct.pack("<Q", nonce) +
            ser_string(subversion.encode()) + struct.pack("<i?", start_height, relay))


def parse_version(payload):
    """A "version" payload with every field; a node sends them all."""
    try:
        version, services, timestamp = struct.unpack_from("<iQq", payload, 0)
        receiver, pos = read_address_record(payload, 20)
        sender, pos = read_address_record(payload, pos)
        (nonce,) = struct.unpack_from("<Q", payload, pos)
        length, pos = read_compact_size(payload, pos + 8)
        subversion = payload[pos:pos + length]
        if len(subversion) != length:
            raise ProtocolError("version: sub-version cut short")
        start_height, relay = struct.unpack_from("<iB", payload, pos + length)
    except (struct.error, IndexError):
        raise ProtocolError("version payload cut short: %s" % payload.hex())
    if len(payload) != pos + length + 5:
        raise ProtocolError("version payload has %d bytes after its relay flag" % (len(payload) - pos - length - 5))
    return Version(version, services, timestamp, receiver, sender, nonce, subversion.decode("ascii", "replace"),
                   start_height, relay != 0)


# Inventory types of "inv" and "getdata".
MSG_TX = 1
MSG_BLOCK = 2


def requested(payload, kind):
    """The hashes (wire order) of one inventory type that a "getdata" asks for."""
    count, pos = read_compact_size(payload, 0)
    hashes = set()
    for _ in range(count):
        (item_kind,) = struct.unpack_from("<I", payload, pos)
        if item_kind == kind:
            hashes.add(payload[pos + 4:pos + 36])
        pos += 36
    return hashes


def parse_reject(payload):
    """(command, code, reason) of a "reject" payload; the hash that may follow is left out."""
    length, pos = read_compact_size(payload, 0)
    command = payload[pos:pos + length].decode("ascii", "replace")
    pos += length
    code = payload[pos]
    length, pos = read_compact_size(payload, pos + 1)
    reason = payload[pos:pos + length].decode("ascii", "replace")
    return command, code, reason


def rejects(peer):
    """Every "reject" the peer has read so far, parsed."""
    return [parse_reject(payload) for command, payload in peer.received if command == "reject"]


SCORE_LINE = re.compile(r"Misbehaving: (\S+) \((\d+) -> (\d+)\)(?: BAN THRESHOLD EXCEEDED)?(?:: (.*))?$", re.M)


def score_lines(log, name):
    """(old score, new score, reason) of every score line of a node's log for the peer the
    node calls name (its address:port)."""
    return [(int(m.group(2)), int(m.group(3)), m.group(4)) for m in SCORE_LINE.finditer(log) if m.group(1) == name]


# --- The peer ----------------------------------------------------------------------------

class Peer:
    """One connection to a node's P2P port. Every message read is kept in `received`, in
    order, so a test can look at what came besides the ones it waited for."""

    def __init__(self, port, host="127.0.0.1", magic=REGTEST_MAGIC, timeout=DEFAULT_TIMEOUT):
        self.host, self.port, self.magic, self.timeout = host, port, magic, timeout
        self.sock = socket.create_connection((host, port), timeout=timeout)
        self.reader = MessageReader(magic)
        self.received = []
        self.unread = collections.deque()
        self.closed = False

    def close(self):
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def send_raw(self, data):
        self.sock.sendall(data)

    def send_message(self, command, payload=b""):
        self.send_raw(encode_message(command, payload, self.magic))

    def _deadline(self, timeout):
        return time.monotonic() + (self.timeout if timeout is None else timeout)

    def _read(self, deadline, what):
        """Waits for more bytes until the deadline; raises ConnectionClosed at the end of the stream."""
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise TestFailure("peer of port %d: timed out waiting for %s" % (self.port, what))
        self.sock.settimeout(remaining)
        try:
            data = self.sock.recv(65536)
        except socket.timeout:
            raise TestFailure("peer of port %d: timed out waiting for %s" % (self.port, what))
        except ConnectionResetError:
            data = b""
        if not data:
            self.closed = True
            raise ConnectionClosed("peer of port %d: the node closed the connection while we waited for %s" %
                                   (self.port, what))
        for message in self.reader.feed(data):
            self.received.append(message)
            self.unread.append(message)

    def _next(self, deadline, what):
        while not self.unread:
            self._read(deadline, what)
        return self.unread.popleft()

    def receive(self, timeout=None):
        """The next message, (command, payload)."""
        return self._next(self._deadline(timeout), "a message")

    def wait_for(self, command, timeout=None):
        """The payload of the next message with this command; the ones before it are passed over."""
        deadline = self._deadline(timeout)
        while True:
            got, payload = self._next(deadline, repr(command))
            if got == command:
                return payload

    def wait_for_disconnect(self, timeout=None):
        """Returns once the node has closed the connection; messages until then are kept."""
        deadline = self._deadline(timeout)
        try:
            while not self.closed:
                self._read(deadline, "the node to close the connection")
        except ConnectionClosed:
            pass

    def handshake(self, start_height=0, services=NODE_NETWORK, timeout=None):
        """Sends "version", reads the node's "version" and "verack" (in either order, with
        whatever else it sends first), answers "verack"; returns the node's Version."""
        deadline = self._deadline(timeout)
        nonce = secrets.randbits(64) | 2  # above 1, so the node's self-connection check applies
        self.send_message("version", version_payload(nonce, receiver=(self.host, self.port), services=services,
                                                     start_height=start_height))
        theirs, verack = None, False
        while theirs is None or not verack:
            command, payload = self._next(deadline, "the node's version and verack")
            if command == "version":
                if theirs is not None:
                    raise ProtocolError("the node sent a second version")
                theirs = parse_version(payload)
                self.send_message("verack")
            elif command == "verack":
                if theirs is None:
                    raise ProtocolError("the node sent verack before its version")
                verack = True
        return theirs
