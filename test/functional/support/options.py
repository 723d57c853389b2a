"""Options a script takes beside the ones daemon.main parses."""

import sys


def take_text_option(name, default):
    """Removes `name VALUE` from the command line and gives VALUE, or default when it is
    absent, so that daemon.main sees only its own options."""
    args = sys.argv[1:]
    value = default
    if name in args:
        i = args.index(name)
        value = args[i + 1]
        del args[i:i + 2]
    sys.argv = [sys.argv[0]] + args
    return value


def take_int_option(name, default):
    """take_text_option for a whole number."""
    value = take_text_option(name, None)
    return default if value is None else int(value)
