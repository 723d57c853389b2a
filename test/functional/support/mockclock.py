"""The mock time a test gives its nodes (setmocktime), moved forward only: a staked block
needs a later time than the block before it, and a restarted node is given the time again.
Staking on such a clock, and a chain with the wallet's own zerocoin mints, follow it."""


class MockClock:
    def __init__(self, nodes, now, spacing):
        """Gives now to the nodes at once; step moves it on by spacing unless told otherwise."""
        self.nodes = list(nodes)
        self.now = now
        self.spacing = spacing
        self.set()

    def set(self, nodes=None):
        """Gives the time to the given nodes, every node of the clock by default."""
        for node in self.nodes if nodes is None else nodes:
            node.rpc("setmocktime", self.now)

    def step(self, seconds=None):
        """Moves the time on by seconds (the clock's spacing when None) and gives it out."""
        self.now += self.spacing if seconds is None else seconds
        self.set()


def stake_to(node, clock, height):
    """Stakes a block on each step of the clock until the chain has the height."""
    while node.rpc("getblockcount") < height:
        clock.step()
        node.rpc("generate", 1)


def mint_on_staked_chain(node, clock, mints):
    """The 250 proof-of-work blocks, then an hour later staked blocks, with a mint of each
    (height, amount) of mints once the chain has that height."""
    node.rpc("generate", 250)
    clock.step(3700)
    for height, value in mints:
        stake_to(node, clock, height)
        node.rpc("mintzerocoin", value)
