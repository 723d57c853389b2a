"""importwallet killed by SIGKILL at random points. Each restart finds a whole part of the
import: every imported key the wallet holds has the time and label of its line in the
dump file, no key is there without them, and an import run again afterwards brings in
the rest.
"""

import os
import random
import time

from daemon import check, check_equal, main
from support.background import call_in_background

RUNS = 8
KEYS = 3000


def dump_lines(path):
    """The key lines of a dump file: address -> (key text, time text, the label token or None)."""
    lines = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            fields, _, comment = line.rstrip("\n").partition(" # ")
            tokens = fields.split(" ")
            address = comment.split("addr=")[1]
            label = next((t for t in tokens[2:] if t.startswith("label=")), None)
            lines[address] = (tokens[0], tokens[1], label)
    return lines


def run(env):
    rng = random.Random(int(os.environ.get("ZELQ_CRASH_SEED", str(time.time_ns()))))

    # The keys to import: a pool of its own, each key given a label of its own.
    source = env.add_node(extra_args=["-keypool=1"])
    source.rpc("keypoolrefill", KEYS)
    source_dump = os.path.join(env.tmpdir, "source.dump")
    source.rpc("dumpwallet", source_dump)
    source.stop()
    import_file = os.path.join(env.tmpdir, "import.dump")
    expected = {}
    with open(source_dump, encoding="utf-8") as f, open(import_file, "w", encoding="utf-8") as out:
        n = 0
        for line in f:
            if line.strip() and not line.startswith("#"):
                fields, _, comment = line.rstrip("\n").partition(" # ")
                tokens = fields.split(" ")
                line = "%s %s label=key%d # %s\n" % (tokens[0], tokens[1], n, comment)
                expected[comment.split("addr=")[1]] = (tokens[0], tokens[1], "label=key%d" % n)
                n += 1
            out.write(line)
    check(len(expected) >= KEYS, "the source wallet's dump has every pool key")

    # How long a whole import takes here: the kills fall inside that time.
    timed = env.add_node(extra_args=["-keypool=1"])
    start = time.monotonic()
    timed.rpc("importwallet", import_file)
    duration = time.monotonic() - start
    timed.stop()

    partial_runs = 0
    for run_index in range(RUNS):
        node = env.add_node(extra_args=["-keypool=1"])
        thread = call_in_background(node, "importwallet", import_file)
        time.sleep(rng.uniform(0.0, duration))
        node.kill()
        thread.join()
        node.start()
        after = os.path.join(env.tmpdir, "after%d.dump" % run_index)
        node.rpc("dumpwallet", after)
        held = {address: line for address, line in dump_lines(after).items() if address in expected}
        for address, line in held.items():
            check_equal(line, expected[address], "run %d: the key, time and label of %s" % (run_index, address))
        partial_runs += 1 if 0 < len(held) < len(expected) else 0

        # The import run again completes it.
        node.rpc("importwallet", import_file)
        final = os.path.join(env.tmpdir, "final%d.dump" % run_index)
        node.rpc("dumpwallet", final)
        complete = {address: line for address, line in dump_lines(final).items() if address in expected}
        check_equal(complete, expected, "run %d: every key after the second import" % run_index)
        node.stop()

    print("importwallet: %d of %d killed runs ended in the middle of the import" % (partial_runs, RUNS))


if __name__ == "__main__":
    main(run, timeout=290)
