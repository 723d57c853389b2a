#!/usr/bin/env python3
"""The layer check (contrib/check-includes.py) on a small tree of its own: planned layers
may stand in the order, and no layer or executable below the peer layer may reach one of
its headers. Standard library only.

    checkincludes.py <contrib/check-includes.py>
"""

import importlib.util
import os
import sys
import tempfile

ORDER = ("zelq_util zelq_validation zelq_mining zelq_zmq zelq_p2p zelq_zzelq zelq_rpc "
         "zelq_masternode zelq_node")

# Each layer: its files (path -> includes) and its dependencies. zelq_zmq, zelq_zzelq and
# zelq_masternode are planned: in the order, declared by no block.
LAYERS = {
    "zelq_util": ({"src/util.h": [], "src/util.cpp": ["util.h"]}, []),
    "zelq_validation": ({"src/validation.h": ["util.h"], "src/validation.cpp": ["validation.h"]},
                        ["zelq_util"]),
    "zelq_mining": ({"src/miner.h": ["validation.h"]}, ["zelq_validation", "zelq_util"]),
    "zelq_p2p": ({"src/net.h": ["validation.h"], "src/net.cpp": ["net.h", "miner.h"]},
                 ["zelq_mining", "zelq_validation", "zelq_util"]),
    "zelq_rpc": ({"src/server.h": ["net.h"]}, ["zelq_p2p", "zelq_mining", "zelq_validation", "zelq_util"]),
    "zelq_node": ({"src/init.cpp": ["server.h", "net.h"]}, ["zelq_rpc", "zelq_p2p", "zelq_util"]),
}
# Executables: sources (path -> includes) and the layers they link.
CLIENTS = {
    "test_validation": ({"src/test/validation_tests.cpp": ["validation.h", "test/fixture.h"],
                         "src/test/fixture.h": ["util.h"]}, ["zelq_validation"]),
    "test_net": ({"src/test/net_tests.cpp": ["net.h"]}, ["zelq_p2p"]),
}

# (what, change to the tree above, the error expected, or None for a clean check)
CASES = [
    ("planned layers in the order, the built ones in place", {}, None),
    ("a validation file includes a header of the peer layer",
     {"include": ("src/validation.cpp", "net.h")},
     "src/validation.cpp:3: includes net.h of zelq_p2p, which zelq_validation does not depend on"),
    ("a mining header includes one through a relative path",
     {"include": ("src/miner.h", "../src/net.h")},
     "src/miner.h:3: includes ../src/net.h of zelq_p2p, which zelq_mining does not depend on"),
    ("validation declares the peer layer a dependency",
     {"deps": ("zelq_validation", ["zelq_p2p", "zelq_util"])},
     "layer zelq_validation depends on zelq_p2p, which is not below it in zelq_layer_order"),
    ("a validation test reaches a peer-layer header through its own helper",
     {"include": ("src/test/fixture.h", "net.h")},
     "src/test/fixture.h:3: includes net.h of zelq_p2p, which test_validation does not link"),
    ("a layer depends on a planned layer that is not built",
     {"deps": ("zelq_rpc", ["zelq_zzelq", "zelq_p2p", "zelq_util"])},
     "layer zelq_rpc depends on zelq_zzelq, which is planned but not built yet"),
    ("a built layer missing from the order",
     {"order": ORDER.replace(" zelq_mining", "")},
     "layer zelq_mining is not in zelq_layer_order (src/CMakeLists.txt): add it where it belongs"),
    ("a name twice in the order",
     {"order": ORDER + " zelq_zmq"},
     "zelq_zmq stands more than once in zelq_layer_order"),
]


def write_tree(root, layers, clients):
    for files, _ in list(layers.values()) + list(clients.values()):
        for rel, includes in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write("#pragma once\n" + "".join('#include "%s"\n' % name for name in includes))


def manifest_text(root, order, layers, clients):
    lines = ["root " + root, "order " + order]
    for name, (files, deps) in layers.items():
        lines += ["layer " + name, " ".join(["deps", name] + deps)]
        for rel in files:
            lines.append("%s %s %s" % ("header" if rel.endswith(".h") else "source", name, rel))
    for name, (files, links) in clients.items():
        lines += ["client " + name, " ".join(["links", name] + links)]
        lines += ["clientsource %s %s" % (name, rel) for rel in files if not rel.endswith(".h")]
    return "\n".join(lines) + "\n"


def run_case(module, change):
    layers = {name: (dict(files), list(deps)) for name, (files, deps) in LAYERS.items()}
    clients = {name: (dict(files), list(links)) for name, (files, links) in CLIENTS.items()}
    order = change.get("order", ORDER)
    if "deps" in change:
        name, deps = change["deps"]
        layers[name] = (layers[name][0], deps)
    if "include" in change:
        rel, name = change["include"]
        for files, _ in list(layers.values()) + list(clients.values()):
            if rel in files:
                files[rel] = files[rel] + [name]
    with tempfile.TemporaryDirectory(prefix="zelq-checkincludes-") as root:
        write_tree(root, layers, clients)
        path = os.path.join(root, "zelq-layers.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(manifest_text(root, order, layers, clients))
        return module.Checker(module.Manifest(path)).run()


def main():
    spec = importlib.util.spec_from_file_location("check_includes", sys.argv[1])
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    failures = []
    for what, change, expected in CASES:
        errors = run_case(module, change)
        if expected is None and errors:
            failures.append("%s: expected no error, got %r" % (what, errors))
        elif expected is not None and errors != [expected]:
            failures.append("%s: expected [%r], got %r" % (what, expected, errors))
    for failure in failures:
        print("FAIL: " + failure)
    print("%d passed, %d failed" % (len(CASES) - len(failures), len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
