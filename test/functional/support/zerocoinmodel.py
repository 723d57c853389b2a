"""The checkpoint model of the chain tool's zerocoin chain (src/test/data/zerocoin_checkpoints.py:
the fixed coins, the modulus, the accumulator checkpoints and the coins' witnesses, computed
from the rules alone), loaded for the daemon tests."""

import importlib.util
import os

MODEL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "src", "test", "data",
                     "zerocoin_checkpoints.py")


def checkpoint_model():
    spec = importlib.util.spec_from_file_location("zerocoin_checkpoints", MODEL)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module
