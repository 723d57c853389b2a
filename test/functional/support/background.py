"""A command sent to a node that the test is about to kill."""

import threading

from daemon import RPCError


def call_in_background(node, method, *params):
    """Runs the command on a thread of its own; its answer (or the broken connection) is dropped."""
    def target():
        try:
            node.rpc(method, *params)
        except (RPCError, OSError, Exception):
            pass
    thread = threading.Thread(target=target, daemon=True)
    thread.start()
    return thread
