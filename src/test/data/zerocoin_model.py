#!/usr/bin/env python3
"""An independent model of the zerocoin library: parameter derivation, commitments,
the accumulator, the three proofs and the coin spend, written from the rules alone with
Python's integers and hashlib (nothing shared with the C++ code).

    python3 src/test/data/zerocoin_model.py > src/test/data/zerocoin_vectors.h
        writes the known answers the C++ tests check (derived sets, commitments,
        ExpandSeed, accumulator values, challenge hashes, signature hashes and spends the
        model proved itself);
    python3 src/test/data/zerocoin_model.py --verify-tool TOOL
        runs TOOL (zerocoin_spend_tool), which prints spends made by the C++ prover, and
        verifies every one here; exit status 0 when all verify and all mutated ones fail.

The model's own randomness is a hash-based generator with a fixed seed, so the output
is the same on every run.
"""

import hashlib
import subprocess
import sys

RSA2048 = int(
    "25195908475657893494027183240048398571429282126204032027777137836043662020707595556264018525880784406"
    "91829064124951508218929855914917618450280848912007284499268739280728777673597141834727026189637501497"
    "18246911650776133798590957000973304597488084284017974291006424586918171951187461215151726546322822168"
    "69987549182422433637259085141865462043576798423387184774447920739934236584823824281198163815010674810"
    "45166037730605620161967625613384414360383390441495263443219011465754445417842402092461651572335077870"
    "77498171257724679629263863563732899121548314381678998850404453640235273819513786365643912120103971228"
    "22120720357")
RSA2048_TEXT = str(RSA2048)
M256 = 1 << 256


class DerivationError(Exception):
    pass


# --- encodings -------------------------------------------------------------------------

def sha256(b):
    return hashlib.sha256(b).digest()


def dsha(b):
    return sha256(sha256(b))


def compact_size(n):
    if n < 253:
        return bytes([n])
    if n <= 0xFFFF:
        return b"\xfd" + n.to_bytes(2, "little")
    if n <= 0xFFFFFFFF:
        return b"\xfe" + n.to_bytes(4, "little")
    return b"\xff" + n.to_bytes(8, "little")


def read_compact_size(buf, pos):
    first = buf[pos]
    pos += 1
    if first < 253:
        return first, pos
    width = {253: 2, 254: 4, 255: 8}[first]
    if pos + width > len(buf):
        raise EOFError
    n = int.from_bytes(buf[pos:pos + width], "little")
    pos += width
    if n < {2: 253, 4: 0x10000, 8: 0x100000000}[width]:
        raise ValueError("non-canonical")
    if n > 0x2000000:
        raise ValueError("too large")
    return n, pos


def bn_bytes(x):
    """Byte-vector form: magnitude little-endian, sign in the top bit of the last byte."""
    if x == 0:
        return b""
    mag = abs(x)
    v = bytearray(mag.to_bytes((mag.bit_length() + 7) // 8, "little"))
    if v[-1] & 0x80:
        v.append(0x80 if x < 0 else 0x00)
    elif x < 0:
        v[-1] |= 0x80
    return bytes(v)


def bn_from_bytes(v):
    if not v:
        return 0
    v = bytearray(v)
    neg = bool(v[-1] & 0x80)
    v[-1] &= 0x7F
    mag = int.from_bytes(v, "little")
    return -mag if neg else mag


def bn(x):
    v = bn_bytes(x)
    return compact_size(len(v)) + v


def text(s):
    b = s.encode()
    return compact_size(len(b)) + b


def u32(x):
    return (x & 0xFFFFFFFF).to_bytes(4, "little")


def i32(x):
    return x.to_bytes(4, "little", signed=True)


def u256(x):
    return (x % M256).to_bytes(32, "little")


def hash_to_int(d):
    return int.from_bytes(d, "little")


def double_hash256(x):
    return hash_to_int(dsha(u256(x)))


def bitsize(x):
    return max(1, abs(x).bit_length())


def hex256(x):
    """uint256 text: most significant byte first."""
    return "%064x" % (x % M256)


SEP = text("||")

# --- primality -------------------------------------------------------------------------

SMALL_PRIMES = [p for p in range(2, 2000) if all(p % d for d in range(2, int(p ** 0.5) + 1))]


def is_prime(n):
    """Trial division, then Miller-Rabin to the first 40 prime bases."""
    if n < 2:
        return False
    for p in SMALL_PRIMES:
        if n == p:
            return True
        if n % p == 0:
            return False
    d, s = n - 1, 0
    while d % 2 == 0:
        d //= 2
        s += 1
    for a in SMALL_PRIMES[:40]:
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = x * x % n
            if x == n - 1:
                break
        else:
            return False
    return True


def gcd(a, b):
    a, b = abs(a), abs(b)
    while b:
        a, b = b, a % b
    return a


# --- parameter derivation --------------------------------------------------------------

def group_param_lengths(max_plen, level):
    if level < 80:
        raise DerivationError("Security level must be at least 80 bits.")
    if level == 80:
        plen, qlen = 1024, 256
    elif level <= 112:
        plen, qlen = 2048, 256
    elif level <= 128:
        plen, qlen = 3072, 320
    else:
        raise DerivationError("Security level not supported.")
    if max_plen < plen:
        raise DerivationError("Modulus size is too small for this security level.")
    return plen, qlen


def group_seed_hash(x, level, aux, name):
    return hash_to_int(dsha(bn(x) + SEP + u32(level) + SEP + text(aux) + SEP + text(name)))


def integer_from_seed(n, seed):
    iterations = (n + 255) // 256
    x = 0
    for i in range(iterations):
        x += double_hash256(seed + i) << (256 * i)
    return (1 << (n - 1)) + (x % (1 << (n - 1))), iterations


def shawe_taylor_prime(length, seed):
    """Returns (prime, output seed, counter)."""
    if length < 2:
        raise DerivationError("Prime length is too short")
    if length <= 32:
        counter = 0
        while True:
            x, it = integer_from_seed(length, seed)
            seed = (seed + it + 1) % M256
            counter += 1
            c = x | 1
            if is_prime(c):
                return c, seed, counter
            if counter >= 4 * length:
                raise DerivationError("Unable to find prime in Shawe-Taylor algorithm")
    c0, seed, counter = shawe_taylor_prime((length + 1) // 2 + 1, seed)
    x, it = integer_from_seed(length, seed)
    seed = (seed + it + 1) % M256
    t = x // (2 * c0)
    for _ in range(10000):
        if 2 * t * c0 > (1 << length):
            t = ((1 << length) - 1) // (2 * c0)
        c = 2 * t * c0 + 1
        counter += 1
        a, it = integer_from_seed(bitsize(c), seed)
        seed = (seed + it + 1) % M256
        a = 2 + a % (c - 3)
        z = pow(a, 2 * t, c)
        if gcd(c, z - 1) == 1 and pow(z, c0, c) == 1:
            return c, seed, counter
        t += 1
    raise DerivationError("Unable to generate random prime (too many tests)")


def derive_modulus_and_order(seed, plen, qlen):
    q, qseed, _ = shawe_taylor_prime(qlen, seed)
    p0, pseed, pcounter = shawe_taylor_prime((plen + 1) // 2 + 1, qseed)
    limit = pcounter + 4 * plen
    x, it = integer_from_seed(plen, pseed)
    pseed = (pseed + it + 1) % M256
    t = x // (2 * q * p0)
    while True:
        if 2 * t * q * p0 + 1 > (1 << plen):
            t = (1 << (plen - 1)) // (2 * q * p0)
        p = 2 * t * q * p0 + 1
        a, it = integer_from_seed(plen, pseed)
        pseed = (pseed + it + 1) % M256
        a = 2 + a % (p - 3)
        z = pow(a, 2 * t * q, p)
        if gcd(p, z - 1) == 1 and pow(z, p0, p) == 1:
            return p, q, pseed, qseed
        t += 1
        pcounter += 1
        if pcounter > limit:
            raise DerivationError("Unable to generate a prime modulus for the group")


def generator_seed_hash(seed, pseed, qseed, label, index, count):
    data = u256(seed) + SEP + u256(pseed) + SEP + u256(qseed) + SEP + text(label) + SEP + u32(index) + SEP + u32(count)
    return hash_to_int(dsha(data))


def derive_generator(seed, pseed, qseed, p, q, index):
    if index > 255:
        raise DerivationError("Invalid index for group generation")
    e = (p - 1) // q
    for count in range(1, 10000):
        w = generator_seed_hash(seed, pseed, qseed, "ggen", index, count)
        g = pow(w, e, p)
        if g > 1:
            return g
    raise DerivationError("Unable to find a generator, too many attempts")


class Group:
    def __init__(self, g=0, h=0, p=0, q=0):
        self.g, self.h, self.p, self.q = g, h, p, q

    def ser(self):
        return b"\x00" + bn(self.g) + bn(self.h) + bn(self.p) + bn(self.q)


def check_group(grp, plen=None, qlen=None):
    g, h, p, q = grp.g, grp.h, grp.p, grp.q
    ok = (plen is None or bitsize(p) >= plen) and (qlen is None or bitsize(q) >= qlen)
    ok = ok and is_prime(p) and is_prime(q)
    ok = ok and pow(g, q, p) == 1 and pow(h, q, p) == 1 and pow(g, 100, p) != 1 and pow(h, 100, p) != 1
    ok = ok and g != h and g != 1
    if not ok:
        raise DerivationError("Group parameters are not valid")


def derive_integer_group(seed, plen, qlen):
    p, q, pseed, qseed = derive_modulus_and_order(seed, plen, qlen)
    grp = Group(derive_generator(seed, pseed, qseed, p, q, 1), derive_generator(seed, pseed, qseed, p, q, 2), p, q)
    check_group(grp, plen, qlen)
    return grp


def derive_schnorr_group(q):
    for i in range(2, 20000, 2):
        p = q * i + 1
        if is_prime(p):
            break
    else:
        raise DerivationError("Too many attempts to generate Schnorr group.")
    seed = group_seed_hash(q, 128, "", "")
    pseed = double_hash256(seed)
    qseed = double_hash256(pseed)
    grp = Group(derive_generator(seed, pseed, qseed, p, q, 1), derive_generator(seed, pseed, qseed, p, q, 2), p, q)
    check_group(grp)
    return grp, i


class Params:
    def __init__(self, n, level=80, aux="1"):
        bits = bitsize(n)
        if bits < 1023:
            raise DerivationError("Modulus must be at least 1023 bits")
        if level < 80:
            raise DerivationError("Security level must be at least 80 bits.")
        self.N = n
        plen, qlen = group_param_lengths(bits - 2, level)
        self.coin = derive_integer_group(group_seed_hash(n, level, aux, "COIN_COMMITMENT_GROUP"), plen, qlen)
        self.serial, self.schnorr_multiplier = derive_schnorr_group(self.coin.p)
        self.internal = derive_integer_group(
            group_seed_hash(n, level, aux, "ACCUMULATOR_INTERNAL_COMMITMENT_GROUP"), qlen + 300, qlen + 1)
        self.qrn = Group()
        for attr, name in (("g", "ACCUMULATOR_QRN_COMMITMENT_GROUPG"), ("h", "ACCUMULATOR_QRN_COMMITMENT_GROUPH")):
            x, _ = integer_from_seed(bits - 1, group_seed_hash(n, level, aux, name))
            setattr(self.qrn, attr, x * x % n)
        self.base = 1
        for _ in range(10000):
            if self.base != 1:
                break
            self.base = 31 * 31 % n
        self.upper = self.coin.p
        self.lower = 1 << (bitsize(self.coin.p) // 2 + 3)
        self.kprime, self.kdoubleprime = 160, 128
        self.rounds = level

    def acc_ser(self):
        return (b"\x01" + bn(self.N) + bn(self.base) + self.internal.ser() + self.qrn.ser() + bn(self.lower) +
                bn(self.upper) + u32(self.kprime) + u32(self.kdoubleprime))

    def ser(self):
        return b"\x01" + self.acc_ser() + self.coin.ser() + self.serial.ser() + u32(self.rounds) + u32(self.rounds)


# --- deterministic randomness of the model's own proofs ---------------------------------

class Drbg:
    def __init__(self, seed):
        self.key = sha256(seed.encode())
        self.counter = 0

    def bytes(self, n):
        out = b""
        while len(out) < n:
            out += sha256(self.key + self.counter.to_bytes(8, "little"))
            self.counter += 1
        return out[:n]

    def below(self, bound):
        if bound < 2:
            return 0
        k = bound.bit_length()
        while True:
            x = int.from_bytes(self.bytes((k + 7) // 8), "little") & ((1 << k) - 1)
            if x < bound:
                return x

    def sign_flip(self, x):
        return -x if self.below(3) % 2 == 0 else x


# --- secp256k1 (the coin's version-2 key) ------------------------------------------------

EC_P = 2 ** 256 - 2 ** 32 - 977
EC_N = 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141
EC_G = (0x79BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798,
        0x483ADA7726A3C4655DA4FBFC0E1108A8FD17B448A68554199C47D08FFB10D4B8)


def ec_add(a, b):
    if a is None:
        return b
    if b is None:
        return a
    if a[0] == b[0] and (a[1] + b[1]) % EC_P == 0:
        return None
    if a == b:
        lam = 3 * a[0] * a[0] * pow(2 * a[1], -1, EC_P) % EC_P
    else:
        lam = (b[1] - a[1]) * pow(b[0] - a[0], -1, EC_P) % EC_P
    x = (lam * lam - a[0] - b[0]) % EC_P
    return x, (lam * (a[0] - x) - a[1]) % EC_P


def ec_mul(k, pt):
    out = None
    while k:
        if k & 1:
            out = ec_add(out, pt)
        pt = ec_add(pt, pt)
        k >>= 1
    return out


def ec_compressed(pt):
    return bytes([2 + (pt[1] & 1)]) + pt[0].to_bytes(32, "big")


def ec_decode(pub):
    if len(pub) == 33 and pub[0] in (2, 3):
        x = int.from_bytes(pub[1:], "big")
        y = pow((x ** 3 + 7) % EC_P, (EC_P + 1) // 4, EC_P)
        if (y * y - x ** 3 - 7) % EC_P:
            return None
        if (y & 1) != (pub[0] & 1):
            y = EC_P - y
        return x, y
    if len(pub) == 65 and pub[0] in (4, 6, 7):
        return int.from_bytes(pub[1:33], "big"), int.from_bytes(pub[33:], "big")
    return None


def der_int(x):
    b = x.to_bytes((x.bit_length() + 8) // 8, "big")
    return b"\x02" + bytes([len(b)]) + b


def ecdsa_sign(priv, msg_hash, drbg):
    z = int.from_bytes(msg_hash, "big") % EC_N
    while True:
        k = 1 + drbg.below(EC_N - 1)
        r = ec_mul(k, EC_G)[0] % EC_N
        s = pow(k, -1, EC_N) * (z + r * priv) % EC_N
        if r and s:
            s = min(s, EC_N - s)
            body = der_int(r) + der_int(s)
            return b"\x30" + bytes([len(body)]) + body


def ecdsa_verify(pub, sig, msg_hash):
    pt = ec_decode(pub)
    if pt is None or len(sig) < 8 or sig[0] != 0x30 or sig[2] != 0x02:
        return False
    rl = sig[3]
    r = int.from_bytes(sig[4:4 + rl], "big")
    if sig[4 + rl] != 0x02:
        return False
    sl = sig[5 + rl]
    s = int.from_bytes(sig[6 + rl:6 + rl + sl], "big")
    if not (0 < r < EC_N and 0 < s < EC_N):
        return False
    z = int.from_bytes(msg_hash, "big") % EC_N
    w = pow(s, -1, EC_N)
    res = ec_add(ec_mul(z * w % EC_N, EC_G), ec_mul(r * w % EC_N, pt))
    return res is not None and res[0] % EC_N == r


# --- coins -------------------------------------------------------------------------------

def serial_version(s):
    if abs(s).bit_length() > 256:
        return 2
    return 2 if (abs(s) >> 252) == 15 else 1


def is_valid_serial(prm, s):
    if s <= 0:
        return False
    if serial_version(s) == 1:
        return s < prm.coin.q
    return bitsize(s) <= 256


def coin_validate(prm, value):
    return prm.lower < value <= prm.upper and is_prime(value)


class Coin:
    """A private coin: serial, randomness, public value, denomination, version, key."""

    def __init__(self, prm, denom, drbg, version):
        self.denom, self.version = denom, version
        self.priv = None
        if version == 2:
            while True:
                priv = 1 + drbg.below(EC_N - 1)
                pub = ec_compressed(ec_mul(priv, EC_G))
                h = hash_to_int(dsha(pub))
                if h < 13 << 252:
                    self.priv, self.pub = priv, pub
                    self.serial = (h >> 4) | (15 << 252)
                    break
        else:
            self.serial = 1 + drbg.below(prm.coin.q - 1)
        grp = prm.coin
        r = drbg.below(grp.q)
        c = pow(grp.g, self.serial, grp.p) * pow(grp.h, r, grp.p) % grp.p
        while not (is_prime(c) and prm.lower <= c <= prm.upper):
            step = drbg.below(grp.q)
            r = (r + step) % grp.q
            c = c * pow(grp.h, step, grp.p) % grp.p
        self.randomness, self.value = r, c


def commit(grp, x, r):
    return pow(grp.g, x, grp.p) * pow(grp.h, r, grp.p) % grp.p


def accumulate(prm, value, coins):
    for c in coins:
        value = pow(value, c, prm.N)
    return value


# --- commitment equality proof --------------------------------------------------------

def commitment_challenge(ga, gb, va, vb, aa, ab):
    data = (text("COMMITMENT_EQUALITY_PROOF") + bn(aa) + SEP + bn(ab) + SEP + bn(va) + SEP + bn(vb) + SEP +
            ga.ser() + SEP + gb.ser())
    return hash_to_int(dsha(data))


def commitment_bits(ga, gb):
    return max(bitsize(ga.p), bitsize(ga.q), bitsize(gb.p), bitsize(gb.q))


def commitment_prove(ga, gb, x, ra, rb, drbg):
    bound = (1 << (commitment_bits(ga, gb) + 768)) - 1
    t1, t2, t3 = drbg.below(bound), drbg.below(bound), drbg.below(bound)
    aa = pow(ga.g, t1, ga.p) * pow(ga.h, t2, ga.p) % ga.p
    ab = pow(gb.g, t1, gb.p) * pow(gb.h, t3, gb.p) % gb.p
    c = commitment_challenge(ga, gb, commit(ga, x, ra), commit(gb, x, rb), aa, ab)
    return [t1 + x * c, t2 + ra * c, t3 + rb * c, c]


def commitment_verify(ga, gb, va, vb, proof):
    r1, r2, r3, c = proof
    maxbits = 64 * (commitment_bits(ga, gb) + 768)
    if any(bitsize(r) > maxbits for r in (r1, r2, r3)):
        return False
    if min(r1, r2, r3) < 0 or c < 0 or c > M256 - 1:
        return False
    try:
        aa = pow(pow(va, c, ga.p), -1, ga.p) * (pow(ga.g, r1, ga.p) * pow(ga.h, r2, ga.p) % ga.p) % ga.p
        ab = pow(pow(vb, c, gb.p), -1, gb.p) * (pow(gb.g, r1, gb.p) * pow(gb.h, r3, gb.p) % gb.p) % gb.p
    except ValueError:
        return False
    return commitment_challenge(ga, gb, va, vb, aa, ab) == c


# --- accumulator membership proof --------------------------------------------------------

def acc_challenge(prm, cval, fields10):
    data = prm.acc_ser() + bn(prm.internal.g) + bn(prm.internal.h) + bn(prm.qrn.g) + bn(prm.qrn.h) + bn(cval)
    data += b"".join(bn(f) for f in fields10)
    return hash_to_int(dsha(data))


def acc_prove(prm, e, r, u, drbg):
    # The rules' own form: commitments 1 and 2 as plain products, responses 18 and 21 not
    # reduced. The C++ prover reduces them (the plain form names the spent coin); the
    # model keeps this form so that its spends check the C++ verifier against it.
    N, gN, hN = prm.N, prm.qrn.g, prm.qrn.h
    g, h, p, q = prm.internal.g, prm.internal.h, prm.internal.p, prm.internal.q
    K = 1 << (prm.kprime + prm.kdoubleprime)
    C = commit(prm.internal, e, r)
    b1, b2, b3 = drbg.below(N // 4), drbg.below(N // 4), drbg.below(N // 4)
    vc = pow(gN, e, N) * pow(hN, b1, N)
    wc = u * pow(hN, b2, N)
    bc = pow(gN, b2, N) * pow(hN, b3, N)
    tValue = drbg.sign_flip(drbg.below(prm.upper * K))
    tInvMinus, tRandom, tRandInvMinus, tInvPlus, tRandInvPlus = (drbg.below(p) for _ in range(5))
    tR2, tR1, tR3 = (drbg.sign_flip(drbg.below((N // 4) * K)) for _ in range(3))
    tR2Value, tR3Value = (drbg.sign_flip(drbg.below((N // 4) * K * p)) for _ in range(2))
    ga1 = pow(g, tValue, p) * pow(h, tRandom, p) % p
    ga2 = pow(C * pow(g, -1, p), tInvMinus, p) * pow(h, tRandInvMinus, p) % p
    ga3 = pow(g * C, tInvPlus, p) * pow(h, tRandInvPlus, p) % p
    ma1 = pow(hN, tR3, N) * pow(gN, tR2, N) % N
    ma2 = pow(hN, tR1, N) * pow(gN, tValue, N) % N
    ma3 = pow(wc, tValue, N) * pow(pow(hN, -1, N), tR2Value, N) % N
    ma4 = pow(bc, tValue, N) * pow(pow(hN, -1, N), tR3Value, N) * pow(pow(gN, -1, N), tR2Value, N) % N
    first = [vc, wc, bc, ga1, ga2, ga3, ma1, ma2, ma3, ma4]
    c = acc_challenge(prm, C, first)
    inv_plus, inv_minus = pow(e + 1, -1, q), pow(e - 1, -1, q)
    return first + [
        tValue - c * e, tR2Value - c * b2 * e, tR3 - c * b3, tInvPlus - c * inv_plus, tR1 - c * b1,
        tR2 - c * b2, tR3Value - c * b3 * e, tRandInvPlus + c * r * inv_plus, (tRandom - c * r) % q,
        tInvMinus - c * inv_minus, tRandInvMinus + c * r * inv_minus]


def acc_verify(prm, A, C, f):
    N, gN, hN = prm.N, prm.qrn.g, prm.qrn.h
    g, h, p = prm.internal.g, prm.internal.h, prm.internal.p
    (vc, wc, bc, ga1, ga2, ga3, ma1, ma2, ma3, ma4, rValue, rR2Value, rR3, rInvPlus, rR1, rR2, rR3Value,
     rRandInvPlus, rRandom, rInvMinus, rRandInvMinus) = f
    c = acc_challenge(prm, C, f[:10])
    try:
        got = [
            pow(C, c, p) * pow(g, rValue, p) * pow(h, rRandom, p) % p,
            pow(g, c, p) * pow(C * pow(g, -1, p), rInvMinus, p) * pow(h, rRandInvMinus, p) % p,
            pow(g, c, p) * pow(g * C, rInvPlus, p) * pow(h, rRandInvPlus, p) % p,
            pow(bc, c, N) * pow(hN, rR3, N) * pow(gN, rR2, N) % N,
            pow(vc, c, N) * pow(hN, rR1, N) * pow(gN, rValue, N) % N,
            pow(A, c, N) * pow(wc, rValue, N) * pow(pow(hN, -1, N), rR2Value, N) % N,
            pow(bc, rValue, N) * pow(pow(hN, -1, N), rR3Value, N) * pow(pow(gN, -1, N), rR2Value, N) % N,
        ]
    except ValueError:
        return False
    B = prm.upper << (prm.kprime + prm.kdoubleprime + 1)
    return got == [ga1, ga2, ga3, ma1, ma2, ma3, ma4] and -B <= rValue <= B


# --- serial-number signature of knowledge -------------------------------------------

PAD32 = b"\x80" + bytes(23) + (256).to_bytes(8, "big")


def expand_seed(seed):
    f = sha256(u256(seed))
    v = bn_bytes(hash_to_int(sha256(f)))
    for _ in range(3):
        f = sha256(f + PAD32 + compact_size(len(v)) + v)
        v += bn_bytes(hash_to_int(sha256(f)))
    return bn_from_bytes(v)


def sok_statement(prm, C, s, m):
    return prm.ser() + bn(C) + bn(s) + u256(m)


def sok_hash(prm, C, s, m, announcements):
    return dsha(sok_statement(prm, C, s, m) + b"".join(bn(t) for t in announcements))


def challenge_bit(hash_bytes, i):
    return (hash_bytes[i // 8] >> (i % 8)) & 1


def sok_prove(prm, coin, C, rho_prime, m, drbg):
    a, b, Q, qc = prm.coin.g, prm.coin.h, prm.coin.p, prm.coin.q
    g, h, P = prm.serial.g, prm.serial.h, prm.serial.p
    n = prm.rounds
    rs, seeds, exps = [], [], []
    for _ in range(n):
        rs.append(drbg.below(qc))
        while True:
            seed = drbg.below(M256 - 1)
            e = expand_seed(seed)
            if e <= Q:
                break
        seeds.append(seed)
        exps.append(e)
    ts = []
    for i in range(n):
        x = pow(a, coin.serial, Q) * pow(b, rs[i], Q) % Q
        ts.append(pow(g, x, P) * pow(h, exps[i], P) % P)
    hb = sok_hash(prm, C, coin.serial, m, ts)
    sexp, sprime = [], []
    for i in range(n):
        if challenge_bit(hb, i):
            sexp.append(rs[i])
            sprime.append(seeds[i])
        else:
            d = rs[i] - coin.randomness
            sexp.append(d % qc)
            sprime.append((exps[i] - rho_prime * pow(b, d, Q)) % Q)
    return sexp, sprime, hb


def sok_verify(prm, s, C, m, sexp, sprime, hb, check_ranges):
    a, b, Q = prm.coin.g, prm.coin.h, prm.coin.p
    g, h, P = prm.serial.g, prm.serial.h, prm.serial.p
    n = prm.rounds
    if len(sexp) < n or len(sprime) < n:
        return False
    if check_ranges and (not is_valid_serial(prm, s) or not 0 < C < P):
        return False
    ts = []
    try:
        for i in range(n):
            if challenge_bit(hb, i) == 0:
                ts.append(pow(C, pow(b, sexp[i], Q), P) * pow(h, sprime[i], P) % P)
            else:
                if abs(sprime[i]).bit_length() > 256:
                    return False
                e = expand_seed(abs(sprime[i]))
                if e > Q and check_ranges:
                    return False
                x = pow(a, s, Q) * pow(b, sexp[i], Q) % Q
                ts.append(pow(g, x, P) * pow(h, e, P) % P)
    except ValueError:
        return False
    return sok_hash(prm, C, s, m, ts) == hb


# --- coin spend --------------------------------------------------------------------------

DENOMS = (1, 5, 10, 50, 100, 500, 1000, 5000)


class Spend:
    fields = None

    def signature_hash(self):
        data = (bn(self.serial_commitment) + bn(self.acc_commitment) + b"".join(bn(x) for x in self.cproof) +
                b"".join(bn(x) for x in self.aproof) + u256(self.txout_hash) + bn(self.serial) +
                u32(self.checksum) + i32(self.denom))
        if self.version >= 2:
            data += bytes([self.spend_type])
        return dsha(data)

    def serialize(self):
        out = i32(self.denom) + u256(self.txout_hash) + u32(self.checksum) + bn(self.acc_commitment)
        out += bn(self.serial_commitment) + bn(self.serial) + b"".join(bn(x) for x in self.aproof)
        out += compact_size(len(self.sexp)) + b"".join(bn(x) for x in self.sexp)
        out += compact_size(len(self.sprime)) + b"".join(bn(x) for x in self.sprime) + self.sok_hash
        out += b"".join(bn(x) for x in self.cproof) + bytes([self.version])
        out += compact_size(len(self.pubkey)) + self.pubkey + compact_size(len(self.sig)) + self.sig
        return out + bytes([self.spend_type])


def make_spend(coin_prm, acc_prm, coin, acc_value, checksum, witness, txout_hash, spend_type, drbg):
    sp = Spend()
    sp.serial, sp.checksum, sp.txout_hash, sp.spend_type = coin.serial, checksum, txout_hash, spend_type
    sp.denom, sp.version = coin.denom, coin.version
    assert pow(witness, coin.value, acc_prm.N) == acc_value
    r_serial = drbg.below(coin_prm.serial.q)
    r_acc = drbg.below(acc_prm.internal.q)
    sp.serial_commitment = commit(coin_prm.serial, coin.value, r_serial)
    sp.acc_commitment = commit(acc_prm.internal, coin.value, r_acc)
    sp.cproof = commitment_prove(coin_prm.serial, acc_prm.internal, coin.value, r_serial, r_acc, drbg)
    sp.aproof = acc_prove(acc_prm, coin.value, r_acc, witness, drbg)
    sp.pubkey, sp.sig = b"", b""
    m = hash_to_int(sp.signature_hash())
    sp.sexp, sp.sprime, sp.sok_hash = sok_prove(coin_prm, coin, sp.serial_commitment, r_serial, m, drbg)
    if sp.version >= 2:
        sp.pubkey = coin.pub
        sp.sig = ecdsa_sign(coin.priv, sp.signature_hash(), drbg)
    return sp


class Reader:
    def __init__(self, buf):
        self.buf, self.pos = buf, 0

    def take(self, n):
        if self.pos + n > len(self.buf):
            raise EOFError
        out = self.buf[self.pos:self.pos + n]
        self.pos += n
        return out

    def size(self):
        n, self.pos = read_compact_size(self.buf, self.pos)
        return n

    def bn(self):
        return bn_from_bytes(self.take(self.size()))


def parse_spend(buf):
    rd = Reader(buf)
    sp = Spend()
    d = int.from_bytes(rd.take(4), "little", signed=True)
    sp.denom = d if d in DENOMS else 0
    sp.txout_hash = int.from_bytes(rd.take(32), "little")
    sp.checksum = int.from_bytes(rd.take(4), "little")
    sp.acc_commitment, sp.serial_commitment, sp.serial = rd.bn(), rd.bn(), rd.bn()
    sp.aproof = [rd.bn() for _ in range(21)]
    sp.sexp = [rd.bn() for _ in range(rd.size())]
    sp.sprime = [rd.bn() for _ in range(rd.size())]
    sp.sok_hash = rd.take(32)
    sp.cproof = [rd.bn() for _ in range(4)]
    sp.version, sp.pubkey, sp.sig, sp.spend_type = 1, b"", b"", 0
    try:
        version = rd.take(1)[0]
        sp.version = version
        n = rd.size()
        raw = rd.take(n)
        sp.pubkey = raw if n <= 65 and raw and len(raw) == {2: 33, 3: 33, 4: 65, 6: 65, 7: 65}.get(raw[0], 0) else b""
        sp.sig = rd.take(rd.size())
        sp.spend_type = rd.take(1)[0]
    except (EOFError, ValueError, IndexError):
        sp.version = 1
    return sp


def verify_spend(coin_prm, acc_prm, sp, acc_value, acc_denom, check_ranges=True):
    """CoinSpend::Verify and HasValidSignature together."""
    sok_prm = acc_prm if serial_version(sp.serial) >= 2 else coin_prm
    if serial_version(sp.serial) != sp.version or acc_denom != sp.denom:
        return False
    if not commitment_verify(sok_prm.serial, acc_prm.internal, sp.serial_commitment, sp.acc_commitment, sp.cproof):
        return False
    if not acc_verify(acc_prm, acc_value, sp.acc_commitment, sp.aproof):
        return False
    m = hash_to_int(sp.signature_hash())
    if not sok_verify(sok_prm, sp.serial, sp.serial_commitment, m, sp.sexp, sp.sprime, sp.sok_hash, check_ranges):
        return False
    if sp.version >= 2:
        # The serial's 256-bit form: its magnitude (the sign is dropped), refused beyond 256 bits.
        if abs(sp.serial).bit_length() > 256:
            return False
        if hash_to_int(dsha(sp.pubkey)) >> 4 != abs(sp.serial) & ((1 << 252) - 1):
            return False
        return ecdsa_verify(sp.pubkey, sp.sig, sp.signature_hash())
    return True


# --- the known answers ---------------------------------------------------------------

def c_hex(x):
    return '"%s"' % (("-" if x < 0 else "") + "%x" % abs(x))


def write_group(out, name, grp):
    out.append("        {%s, %s, %s, %s}, // %s" % (c_hex(grp.p), c_hex(grp.q), c_hex(grp.g), c_hex(grp.h), name))


def generate():
    sets = [("version 1: the modulus text read as hex", True, Params(int(RSA2048_TEXT, 16))),
            ("version 2: RSA-2048", False, Params(RSA2048))]
    v1, v2 = sets[0][2], sets[1][2]
    drbg = Drbg("zerocoin known answers")
    out = ["// Generated by src/test/data/zerocoin_model.py; do not edit.",
           "#ifndef ZELQUENT_TEST_DATA_ZEROCOIN_VECTORS_H",
           "#define ZELQUENT_TEST_DATA_ZEROCOIN_VECTORS_H",
           "",
           "#include <cstddef>",
           "",
           "// Numbers are hexadecimal texts (CBigNum::SetHex); hashes are uint256 texts.",
           "struct ZerocoinGroupVector {",
           "    const char* p;",
           "    const char* q;",
           "    const char* g;",
           "    const char* h;",
           "};",
           "",
           "struct ZerocoinParamsVector {",
           "    const char* comment;",
           "    bool fModulusV1;",
           "    ZerocoinGroupVector coin, serial, internal;",
           "    const char* qrnG;",
           "    const char* qrnH;",
           "    int schnorrMultiplier;",
           "    const char* coinValueLowerBound;",
           "    size_t serializedSize;",
           "    const char* serializedSha256; // hex of the digest bytes in order",
           "};",
           "",
           "static const ZerocoinParamsVector zerocoinParamsVectors[] = {"]
    for comment, fv1, prm in sets:
        ser = prm.ser()
        out.append('    {"%s", %s,' % (comment, "true" if fv1 else "false"))
        write_group(out, "coin commitment group", prm.coin)
        write_group(out, "serial commitment group", prm.serial)
        write_group(out, "accumulator internal group", prm.internal)
        out.append("        %s,\n        %s,\n        %d, %s, %d, \"%s\"}," % (
            c_hex(prm.qrn.g), c_hex(prm.qrn.h), prm.schnorr_multiplier, c_hex(prm.lower), len(ser),
            sha256(ser).hex()))
    out.append("};")

    # Commitments for fixed (x, r) in both groups of the version-2 set.
    out += ["", "// Commitments of the version-2 set: group 0 coin, 1 serial, 2 internal.",
            "struct ZerocoinCommitmentVector {", "    int group;", "    const char* x;", "    const char* r;",
            "    const char* value;", "};", "", "static const ZerocoinCommitmentVector zerocoinCommitmentVectors[] = {"]
    groups = [v2.coin, v2.serial, v2.internal]
    for gi, grp in enumerate(groups):
        for x, r in ((1, 0), (0, 1), (drbg.below(grp.q), drbg.below(grp.q)), (grp.q - 1, grp.q + 5)):
            out.append("    {%d, %s, %s, %s}," % (gi, c_hex(x), c_hex(r), c_hex(commit(grp, x, r))))
    out.append("};")

    out += ["", "struct ZerocoinExpandSeedVector {", "    const char* seed; // uint256 text",
            "    const char* expansion;", "};", "",
            "static const ZerocoinExpandSeedVector zerocoinExpandSeedVectors[] = {"]
    for seed in (0, 1, M256 - 2, drbg.below(M256 - 1), drbg.below(M256 - 1)):
        out.append('    {"%s", %s},' % (hex256(seed), c_hex(expand_seed(seed))))
    out.append("};")

    # Coins minted by the model under the version-2 set; then the accumulator after each.
    coins = [Coin(v2, 10, drbg, 2) for _ in range(3)]
    acc = v2.base
    out += ["", "// Coins of denomination 10 under the version-2 set, and the accumulator after each.",
            "struct ZerocoinAccumulatorVector {", "    const char* coin;", "    const char* accumulator;", "};", "",
            "static const ZerocoinAccumulatorVector zerocoinAccumulatorVectors[] = {"]
    for c in coins:
        acc = accumulate(v2, acc, [c.value])
        out.append("    {%s,\n     %s}," % (c_hex(c.value), c_hex(acc)))
    out.append("};")

    # The three challenge hashes for fixed inputs (not proofs: the hash alone).
    va, vb, aa, ab = (drbg.below(v2.serial.p) for _ in range(4))
    cc = commitment_challenge(v2.serial, v2.internal, va, vb, aa, ab)
    C = drbg.below(v2.internal.p)
    fields10 = [drbg.below(v2.N) for _ in range(10)]
    ac = acc_challenge(v2, C, fields10)
    sC, ss, sm = drbg.below(v2.serial.p), drbg.below(M256), drbg.below(M256)
    ts = [drbg.below(v2.serial.p) for _ in range(v2.rounds)]
    sh = sok_hash(v2, sC, ss, sm, ts)
    out += ["", "// Challenge hashes under the version-2 set for fixed inputs.",
            "static const char* const zerocoinCommitmentChallengeInputs[4] = {%s, %s, %s, %s}; // A, B, tA, tB" % (
                c_hex(va), c_hex(vb), c_hex(aa), c_hex(ab)),
            "static const char* const zerocoinCommitmentChallenge = %s;" % c_hex(cc),
            "static const char* const zerocoinAccumulatorChallengeC = %s;" % c_hex(C),
            "static const char* const zerocoinAccumulatorChallengeFields[10] = {"]
    out += ["    %s," % c_hex(f) for f in fields10]
    out += ["};", "static const char* const zerocoinAccumulatorChallenge = %s;" % c_hex(ac),
            "static const char* const zerocoinSignatureStatement[3] = {%s, %s, \"%s\"}; // C, serial, message" % (
                c_hex(sC), c_hex(ss), hex256(sm)),
            "static const char* const zerocoinSignatureAnnouncements[%d] = {" % v2.rounds]
    out += ["    %s," % c_hex(t) for t in ts]
    out += ["};", 'static const char* const zerocoinSignatureHash = "%s"; // digest bytes in order' % sh.hex()]

    # Spends proven by the model: version 2 (type 0 and 1) under the version-2 set, and a
    # version-1 coin whose coin parameters are the version-1 set.
    out += ["", "// Spends proven by the model; coin set 1 = version 1, 2 = version 2.",
            "struct ZerocoinSpendVector {", "    int nCoinSet;", "    int nAccumulatorSet;", "    int denomination;",
            "    const char* accumulator;", "    const char* signatureHash; // uint256 text", "    const char* spend; // hex",
            "};", "", "static const ZerocoinSpendVector zerocoinSpendVectors[] = {"]
    v1coin = Coin(v1, 10, drbg, 1)
    cases = [(2, 2, coins[0], 0), (2, 2, coins[1], 1), (1, 2, v1coin, 0)]
    for coin_set, acc_set, coin, spend_type in cases:
        cp, ap = (v1 if coin_set == 1 else v2), (v1 if acc_set == 1 else v2)
        others = [c.value for c in coins if c is not coin]
        witness = accumulate(ap, ap.base, others)
        acc_value = accumulate(ap, witness, [coin.value])
        sp = make_spend(cp, ap, coin, acc_value, 0x12345678, witness, drbg.below(M256), spend_type, drbg)
        raw = sp.serialize()
        assert verify_spend(cp, ap, parse_spend(raw), acc_value, coin.denom)
        out.append('    {%d, %d, %d, %s,\n     "%s",\n     "%s"},' % (
            coin_set, acc_set, coin.denom, c_hex(acc_value), hex256(hash_to_int(sp.signature_hash())), raw.hex()))
    out += ["};", "", "#endif // ZELQUENT_TEST_DATA_ZEROCOIN_VECTORS_H"]
    print("\n".join(out))


def verify_tool(tool):
    """Each line of the tool: coinset accset denom accumulator-hex spend-hex."""
    lines = subprocess.run([tool], check=True, capture_output=True, text=True).stdout.split("\n")
    sets = {}
    failures = 0
    count = 0
    for line in lines:
        if not line.strip():
            continue
        cs, accs, denom, acc_hex, spend_hex = line.split()
        for s in (cs, accs):
            if s not in sets:
                sets[s] = Params(int(RSA2048_TEXT, 16) if s == "1" else RSA2048)
        raw = bytes.fromhex(spend_hex)
        acc_value = int(acc_hex, 16)
        count += 1
        ok = verify_spend(sets[cs], sets[accs], parse_spend(raw), acc_value, int(denom))
        # One byte changed inside the proofs must fail.
        bad = bytearray(raw)
        bad[200] ^= 0x01
        try:
            bad_ok = verify_spend(sets[cs], sets[accs], parse_spend(bytes(bad)), acc_value, int(denom))
        except (EOFError, ValueError, IndexError):
            bad_ok = False
        print("spend %d: %s, mutated: %s" % (count, "verifies" if ok else "FAILS", "verifies" if bad_ok else "fails"))
        if not ok or bad_ok:
            failures += 1
    print("%d passed, %d failed" % (count - failures, failures))
    return 0 if failures == 0 and count > 0 else 1


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--verify-tool":
        sys.exit(verify_tool(sys.argv[2]))
    generate()
