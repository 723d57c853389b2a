// Test tool of the wallet storage: writes wallet files for the daemon tests and the
// record model, runs salvage, derivation and encryption for the independent checks, and
// is the child of the crash test.
//
//     walletdb_tool sample <data directory> <keys> <transactions>
//         a sample wallet.dat; prints "key <public key hex>" per key and "seedhash <hex>"
//     walletdb_tool list <data directory> <file>
//         prints "<key hex> <value hex>" per record
//     walletdb_tool records <data directory>
//         records.dat with one record of each fixed-content kind the record model knows
//     walletdb_tool salvage <data directory> <file> keys|full
//         Recover on the file, its log on standard output, then "result 0|1"
//     walletdb_tool derive <pass phrase> <salt hex> <rounds>
//         prints the derived key and IV in hex
//     walletdb_tool encrypt <key hex> <iv hex> <plaintext hex>
//         prints the ciphertext in hex
//     walletdb_tool crash <data directory> <first index> <seed>
//         writes "name" records from the index on, printing "ack <i>" after each write,
//         rewrites and salvages the file now and then (printing "in <point>" at each test
//         hook inside them), until it is killed

#include "base58.h"
#include "chainparams.h"
#include "key.h"
#include "logging.h"
#include "pubkey.h"
#include "test/util/walletrecords.h"
#include "test/util/walletsample.h"
#include "util.h"
#include "utilstrencodings.h"
#include "utiltime.h"
#include "wallet/crypter.h"
#include "wallet/db.h"
#include "wallet/walletdb.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

void UseDataDirectory(const char* pszDir)
{
    const std::string strArg = std::string("-datadir=") + pszDir;
    const char* args[] = {"walletdb_tool", strArg.c_str()};
    ParseCommandLineOptions(2, args);
    SelectParams(CBaseChainParams::MAIN);
    ResetDataDirectoryCache();
}

LockedByteVector LockedHex(const char* psz)
{
    const std::vector<unsigned char> vch = HexToBytes(psz);
    return LockedByteVector(vch.begin(), vch.end());
}

/** The public key of the private key 1: the curve's generator. */
CPubKey GeneratorPubKey()
{
    return CPubKey(HexToBytes("0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"));
}

uint256 FixedHash(unsigned char ch)
{
    uint256 hash;
    for (unsigned char* p = hash.begin(); p != hash.end(); ++p)
        *p = ch++;
    return hash;
}

int Sample(int argc, char* argv[])
{
    if (argc != 5)
        return 64;
    UseDataDirectory(argv[2]);
    const SampleWallet sample = WriteSampleWallet("wallet.dat", std::atoi(argv[3]), std::atoi(argv[4]));
    walletDbEnv.Flush(true);
    for (const CPubKey& pubkey : sample.vKeys)
        std::printf("key %s\n", BytesToHex(pubkey.begin(), pubkey.end()).c_str());
    std::printf("seedhash %s\n", sample.hashSeed.GetHex().c_str());
    return 0;
}

int List(int argc, char* argv[])
{
    if (argc != 4)
        return 64;
    UseDataDirectory(argv[2]);
    for (const auto& record : ReadAllRecords(argv[3]))
        std::printf("%s %s\n", BytesToHex(record.first.begin(), record.first.end()).c_str(),
                    BytesToHex(record.second.begin(), record.second.end()).c_str());
    walletDbEnv.Flush(true);
    return 0;
}

int Records(int argc, char* argv[])
{
    if (argc != 3)
        return 64;
    UseDataDirectory(argv[2]);
    {
        CWalletDB walletdb("records.dat", "cr+");
        const CPubKey pubkey = GeneratorPubKey();
        walletdb.WriteName("ZAddress1", "label one");
        walletdb.WritePurpose("ZAddress1", "receive");
        walletdb.WriteDestData("ZAddress1", "rr0", "data");
        walletdb.WriteCryptedKey(pubkey, std::vector<unsigned char>(48, 0xc1), CKeyMetadata(1600000000));
        CMasterKey kMasterKey;
        kMasterKey.vchCryptedKey.assign(48, 0xd2);
        kMasterKey.vchSalt.assign(8, 0xe3);
        kMasterKey.nDeriveIterations = 54321;
        walletdb.WriteMasterKey(1, kMasterKey);
        const CScript script = CScript() << OP_TRUE << OP_DROP;
        walletdb.WriteCScript(Hash160(script.begin(), script.end()), script);
        walletdb.WriteWatchOnly(script);
        walletdb.WriteMultiSig(script);
        walletdb.WritePool(5, CKeyPool(1600000005, pubkey));
        walletdb.WriteDefaultKey(pubkey);
        walletdb.WriteBestBlock(CBlockLocator(std::vector<uint256>{FixedHash(1), FixedHash(33)}));
        walletdb.WriteMinVersion(60000);
        walletdb.WriteOrderPosNext(77);
        CAccount account;
        account.vchPubKey = pubkey;
        walletdb.WriteAccount("savings", account);
        CAccountingEntry entry;
        entry.strAccount = "savings";
        entry.nCreditDebit = -250;
        entry.nTime = 1600000100;
        entry.strOtherAccount = "spending";
        entry.strComment = "rent";
        entry.nOrderPos = 5;
        walletdb.WriteAccountingEntry(9, entry);
        walletdb.WriteMultiSend({{"ZMulti0", 10}, {"ZMulti1", 20}});
        walletdb.WriteMSDisabledAddresses({"ZDisabled0"});
        walletdb.WriteMSettings(true, false, 1234);
        walletdb.WriteStakeSplitThreshold(2000);
        walletdb.WriteAutoCombineSettings(true, 500000000);
        const LockedByteVector vchKey(3, 0x4b);
        CZerocoinMint mint(ZQ_FIFTY, CBigNum(123456789), CBigNum(1000), CBigNum(-2000), true, 2, &vchKey);
        mint.SetHeight(99);
        mint.SetTxHash(FixedHash(7));
        walletdb.WriteZerocoinMint(mint);
        CDeterministicMint dMint(2, 3, FixedHash(10), FixedHash(20), FixedHash(30), FixedHash(40));
        dMint.SetTxHash(FixedHash(50));
        dMint.SetHeight(77);
        dMint.SetDenomination(ZQ_FIVE);
        walletdb.WriteDeterministicMint(dMint);
        walletdb.WriteMintPoolPair(FixedHash(60), FixedHash(70), 4);
        walletdb.WriteZZELQSeed(FixedHash(80), LockedByteVector(32, 0x5e));
        walletdb.WriteZZELQCount(12);
        CKeyID keyID;
        CBase58Address(CDestination(pubkey.GetID())).GetKeyID(keyID);
        walletdb.WriteAutoConvertKey(CBase58Address(CDestination(keyID)));
        StandInWalletTx wtx = SampleWalletTx(6, 4);
        wtx.strFromAccount = "savings";
        wtx.nTimeSmart = 1600000200;
        walletdb.WriteTx(CTransaction(wtx.tx).GetHash(), wtx);
    }
    walletDbEnv.Flush(true);
    return 0;
}

int Salvage(int argc, char* argv[])
{
    if (argc != 5)
        return 64;
    UseDataDirectory(argv[2]);
    fLogToConsole = true;
    const bool fKeysOnly = std::string(argv[4]) == "keys";
    if (!walletDbEnv.Open(GetDataDirectory()))
        return 1;
    const bool fResult = CWalletDB::Recover(walletDbEnv, argv[3], fKeysOnly);
    walletDbEnv.Flush(true);
    std::printf("result %d\n", fResult ? 1 : 0);
    return 0;
}

int Derive(int argc, char* argv[])
{
    if (argc != 5)
        return 64;
    CCrypter crypter;
    const std::vector<unsigned char> vchSalt = HexToBytes(argv[3]);
    if (!crypter.SetKeyFromPassphrase(LockedString(argv[2]), vchSalt, std::strtoul(argv[4], nullptr, 10), 0))
        return 1;
    std::printf("%s %s\n", BytesToHex(crypter.KeyBytes(), crypter.KeyBytes() + 32).c_str(),
                BytesToHex(crypter.IVBytes(), crypter.IVBytes() + 16).c_str());
    return 0;
}

int Encrypt(int argc, char* argv[])
{
    if (argc != 5)
        return 64;
    std::vector<unsigned char> vchIV = HexToBytes(argv[3]);
    vchIV.resize(32, 0);
    CCrypter crypter;
    std::vector<unsigned char> vchCiphertext;
    if (!crypter.SetKey(LockedHex(argv[2]), vchIV) || !crypter.Encrypt(LockedHex(argv[4]), vchCiphertext))
        return 1;
    std::printf("%s\n", BytesToHex(vchCiphertext.begin(), vchCiphertext.end()).c_str());
    return 0;
}

/** Crash-test hook: a short random pause at each point inside Rewrite and Recover, so
 *  kills land there too. */
std::mt19937 crashRng;
void CrashHook(const char* pszPoint)
{
    std::printf("in %s\n", pszPoint);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(crashRng() % 15));
}

int Crash(int argc, char* argv[])
{
    if (argc != 5)
        return 64;
    UseDataDirectory(argv[2]);
    int i = std::atoi(argv[3]);
    crashRng.seed(static_cast<unsigned int>(std::strtoul(argv[4], nullptr, 10)));
    SetDbTestHook(CrashHook);
    int64_t nSalvageTime = 1700000000 + static_cast<int64_t>(i) * 1000;
    for (;; i++) {
        {
            CWalletDB walletdb("wallet.dat", "cr+");
            if (!walletdb.WriteName("address" + std::to_string(i), "label " + std::to_string(i)))
                return 1;
        }
        std::printf("ack %d\n", i);
        std::fflush(stdout);
        if (crashRng() % 8 == 0 && !CDB::Rewrite("wallet.dat"))
            return 2;
        if (crashRng() % 16 == 0) {
            // A salvage of a sound file keeps every record; its aside file needs a name of its own.
            SetMockedTime(nSalvageTime++);
            walletDbEnv.Flush(false);
            if (!CWalletDB::Recover(walletDbEnv, "wallet.dat"))
                return 3;
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s sample|list|records|salvage|derive|encrypt|crash ...\n", argv[0]);
        return 64;
    }
    const std::string strCommand = argv[1];
    const bool fNeedsCurve = strCommand == "sample" || strCommand == "salvage" || strCommand == "records";
    if (fNeedsCurve)
        EllipticCurveStart();
    // Public keys are checked on the curve through the verification context.
    std::unique_ptr<CVerifyContextHandle> pVerifyHandle;
    if (fNeedsCurve)
        pVerifyHandle = std::make_unique<CVerifyContextHandle>();
    int nResult = 64;
    if (strCommand == "sample")
        nResult = Sample(argc, argv);
    else if (strCommand == "list")
        nResult = List(argc, argv);
    else if (strCommand == "records")
        nResult = Records(argc, argv);
    else if (strCommand == "salvage")
        nResult = Salvage(argc, argv);
    else if (strCommand == "derive")
        nResult = Derive(argc, argv);
    else if (strCommand == "encrypt")
        nResult = Encrypt(argc, argv);
    else if (strCommand == "crash")
        nResult = Crash(argc, argv);
    pVerifyHandle.reset();
    if (fNeedsCurve)
        EllipticCurveStop();
    return nResult;
}
