"""The daemon tests' ZeroMQ subscriber: the project's zmq_subscriber program (named by
ZELQ_ZMQ_SUBSCRIBER, else beside the daemon), started on some addresses, its lines read
into messages: (topic, body bytes, sequence, receive time in ns on CLOCK_MONOTONIC, the
clock of time.monotonic_ns)."""

import os
import queue
import subprocess
import threading

from daemon import DEFAULT_TIMEOUT, TestFailure

ZMQ_SUBSCRIBER = "ZELQ_ZMQ_SUBSCRIBER"


def subscriber_path(env):
    named = os.environ.get(ZMQ_SUBSCRIBER)
    return os.path.abspath(named) if named else os.path.join(os.path.dirname(env.zelquentd), "test", "zmq_subscriber")


class Subscriber:
    def __init__(self, env, addresses, topics=(), stall=False):
        tool = subscriber_path(env)
        if not os.path.exists(tool):
            raise TestFailure("the subscriber %s is not built" % tool)
        args = [tool] + (["--stall"] if stall else [])
        for topic in topics:
            args += ["--topic", topic]
        self.process = subprocess.Popen(args + list(addresses), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        line = self._next_line(DEFAULT_TIMEOUT)
        if line != "ready":
            raise TestFailure("the subscriber did not connect: %r %s" % (line, self.process.stderr.read()))

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def _next_line(self, timeout):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return None

    def receive(self, timeout=DEFAULT_TIMEOUT):
        """The next message, or a failure after the time-out."""
        line = self._next_line(timeout)
        if line is None:
            raise TestFailure("no ZeroMQ message within %.0f s" % timeout)
        topic, body, sequence, received = line.split(" ")
        return topic, bytes.fromhex(body), int(sequence), int(received)

    def receive_all(self, quiet=0.5):
        """Every message until none has come for quiet seconds."""
        messages = []
        while True:
            line = self._next_line(quiet)
            if line is None:
                return messages
            topic, body, sequence, received = line.split(" ")
            messages.append((topic, bytes.fromhex(body), int(sequence), int(received)))

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

