# The golden bytes and hashes of the budget tests (budget_tests.cpp), recomputed from the
# stated wire forms with the standard library alone: python3 budget_golden.py
import hashlib, struct
def dsha(b): return hashlib.sha256(hashlib.sha256(b).digest()).digest()
def u256(hexs): return bytes.fromhex(hexs)[::-1]
def hexof(h): return h[::-1].hex()
def cs(n):
    if n < 253: return bytes([n])
    if n <= 0xffff: return b'\xfd'+struct.pack('<H',n)
    return b'\xfe'+struct.pack('<I',n)
def vstr(b): return cs(len(b))+b
T='a1'+'00'*30+'0b'
P='c0ffee'+'00'*28+'0d'
F='fee0'+'11'*29+'ff'
outpoint=u256(T)+struct.pack('<I',1)
vin=outpoint+vstr(b'')+struct.pack('<I',0xffffffff)
sig=bytes([1,2,3])
vote_body=vin+u256(P)+struct.pack('<i',1)+struct.pack('<q',1700000000)
vote=vote_body+vstr(sig)
print('VOTE', vote.hex()); print('VOTEHASH', hexof(dsha(vote_body)))
print('VOTETEXT', T+'-1'+P+'1'+'1700000000')
payee=bytes.fromhex('76a914'+'42'*20+'88ac')
name=b'dev-fund'; url=b'https://example.org/p'
pb=vstr(name)+vstr(url)+struct.pack('<q',1700000100)+struct.pack('<i',1800)+struct.pack('<i',3602)+struct.pack('<q',100*10**8)+vstr(payee)+u256(F)
print('PROPB', pb.hex())
ph=dsha(vstr(name)+vstr(url)+struct.pack('<i',1800)+struct.pack('<i',3602)+struct.pack('<q',100*10**8)+vstr(payee))
print('PROPHASH', hexof(ph))
key=dsha(outpoint)
full=vstr(name)+vstr(url)+struct.pack('<q',1700000100)+struct.pack('<i',1800)+struct.pack('<i',3602)+struct.pack('<q',100*10**8)+vstr(payee)+struct.pack('<q',1700000100)+u256(F)+cs(1)+key+vote
print('PROPFULL', full.hex())
payment=vstr(payee)+struct.pack('<q',100*10**8)+u256(P)
print('PAYMENT', payment.hex())
fname=b'main'
fbb=vstr(fname)+struct.pack('<i',1800)+cs(1)+payment
fh=dsha(fbb)
print('FBHASH', hexof(fh))
fb=fbb+u256(F)
print('FBB', fb.hex())
fvote_body=vin+fh+struct.pack('<q',1700000000)
fvote=fvote_body+vstr(sig)
print('FVOTE', fvote.hex()); print('FVOTEHASH', hexof(dsha(fvote_body)))
print('FVOTETEXT', T+'-1'+hexof(fh)+'1700000000')
ffull=vstr(fname)+u256(F)+struct.pack('<q',1700000100)+struct.pack('<i',1800)+cs(1)+payment+b'\x00'+cs(1)+key+fvote
print('FBFULL', ffull.hex())
print('COMMIT', (b'\x6a\x20'+ph).hex())
