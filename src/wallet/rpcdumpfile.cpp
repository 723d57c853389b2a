#include "wallet/rpcdumpfile.h"

#include "allocators.h"
#include "base58.h"
#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "clientversion.h"
#include "key.h"
#include "logging.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "sync.h"
#include "ui_interface.h"
#include "utiltime.h"
#include "wallet/dumpfileformat.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/walletrpcguards.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/** Keys an import commits together: few enough for the database's lock table, many
 *  enough that commits cost little. */
const unsigned int IMPORT_KEYS_PER_TXN = 500;

[[noreturn]] void ThrowCannotOpen()
{
    throw JSONRPCError(RPC_INVALID_PARAMETER, "Cannot open wallet dump file");
}

/** A new file of its own for the dump: created, never an existing file or a symlink
 *  (which could name wallet.dat or any other file), readable by the owner only. */
class DumpFileWriter
{
public:
    explicit DumpFileWriter(const std::string& strFile) : strPath(strFile)
    {
        fd = open(strFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0)
            ThrowCannotOpen();
    }
    ~DumpFileWriter()
    {
        if (fd >= 0) {
            close(fd);
            // An incomplete dump must not pass for a complete one.
            unlink(strPath.c_str());
        }
    }
    DumpFileWriter(const DumpFileWriter&) = delete;
    DumpFileWriter& operator=(const DumpFileWriter&) = delete;

    void Write(const LockedString& strText)
    {
        size_t nDone = 0;
        while (nDone < strText.size()) {
            const ssize_t n = write(fd, strText.data() + nDone, strText.size() - nDone);
            if (n < 0)
                ThrowWriteFailed();
            nDone += static_cast<size_t>(n);
        }
    }
    void Write(const std::string& strText) { Write(LockedString(strText.c_str())); }

    /** Synced to disk and closed; a failure leaves no file. */
    void Commit()
    {
        if (fsync(fd) != 0)
            ThrowWriteFailed();
        const int fdDone = fd;
        fd = -1;
        if (close(fdDone) != 0) {
            unlink(strPath.c_str());
            ThrowWriteFailed();
        }
    }

private:
    [[noreturn]] static void ThrowWriteFailed()
    {
        throw JSONRPCError(RPC_WALLET_ERROR, "Error: writing the wallet dump file failed");
    }

    std::string strPath;
    int fd;
};

/** The regular file to import, read line by line. */
class DumpFileReader
{
public:
    explicit DumpFileReader(const std::string& strFile)
    {
        // Non-blocking, so that a FIFO given by mistake does not hang the open.
        const int fd = open(strFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            ThrowCannotOpen();
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            ThrowCannotOpen();
        }
        file = fdopen(fd, "r");
        if (file == nullptr) {
            close(fd);
            ThrowCannotOpen();
        }
        nSize = std::max<int64_t>(st.st_size, 1);
    }
    ~DumpFileReader()
    {
        WipeMemory(vchLine.data(), vchLine.size());
        std::fclose(file);
    }
    DumpFileReader(const DumpFileReader&) = delete;
    DumpFileReader& operator=(const DumpFileReader&) = delete;

    /**
     * The next line without its line break; false at the end. A line longer than
     * MAX_DUMP_LINE_SIZE is read through and skipped (logged): it cannot be a key line,
     * and neither the lines after it nor the memory held may depend on it.
     */
    bool ReadLine(LockedString& strLine)
    {
        while (true) {
            strLine.clear();
            if (std::fgets(vchLine.data(), static_cast<int>(vchLine.size()), file) == nullptr)
                return false;
            nLine++;
            const size_t nLength = std::char_traits<char>::length(vchLine.data());
            if (nLength > 0 && vchLine[nLength - 1] == '\n') {
                strLine.assign(vchLine.data(), nLength - 1);
                return true;
            }
            // Without a line break the buffer ended the read, or the file did.
            if (nLength <= MAX_DUMP_LINE_SIZE) {
                strLine.assign(vchLine.data(), nLength);
                return true;
            }
            int c;
            do {
                c = std::getc(file);
            } while (c != '\n' && c != EOF);
            LogFormatted("importwallet: skipping line %u, longer than %u bytes\n", nLine, MAX_DUMP_LINE_SIZE);
        }
    }

    /** The share of the file read, 0 to 100. */
    int Percent() const { return static_cast<int>(static_cast<double>(std::ftell(file)) / nSize * 100); }

private:
    FILE* file;
    int64_t nSize;
    unsigned int nLine = 0;
    // A longest line, one byte more (its break, or the sign of a longer line) and the terminator.
    std::vector<char> vchLine = std::vector<char>(MAX_DUMP_LINE_SIZE + 2);
};

/** The line's blank-separated tokens; neighbouring blanks give empty tokens. */
std::vector<std::string> SplitTokens(const LockedString& strLine, size_t nFrom)
{
    std::vector<std::string> vTokens;
    size_t nStart = nFrom;
    while (true) {
        const size_t nBlank = strLine.find(' ', nStart);
        vTokens.emplace_back(strLine.substr(nStart, nBlank == LockedString::npos ? LockedString::npos : nBlank - nStart)
                                 .c_str());
        if (nBlank == LockedString::npos)
            return vTokens;
        nStart = nBlank + 1;
    }
}

} // namespace

UniValue dumpwallet(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "dumpwallet \"filename\"\n"
            "\nDumps all wallet keys in a human-readable format.\n" +
            HelpRequiringPassphrase() +
            "\n\nThe file is created new, readable by its owner only; an existing file is not replaced.\n"
            "\nArguments:\n"
            "1. \"filename\"    (string, required) The filename, relative to the working directory\n"
            "\nResult:\n"
            "{\n"
            "  \"filename\": \"path\"   (string) The absolute path of the file written\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("dumpwallet", "\"test\"") + HelpExampleRpc("dumpwallet", "\"test\""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureWalletIsUnlocked();

    const std::string strFile = params[0].get_str();
    const boost::filesystem::path pathAbsolute = boost::filesystem::absolute(strFile);
    DumpFileWriter file(strFile);

    std::map<CKeyID, int64_t> mapKeyBirth;
    wallet.GetKeyBirthTimes(mapKeyBirth);
    std::set<CKeyID> setKeyPool;
    wallet.GetAllReserveKeyHashes(setKeyPool);
    std::vector<std::pair<int64_t, CKeyID>> vKeyBirth;
    for (const auto& entry : mapKeyBirth)
        vKeyBirth.emplace_back(entry.second, entry.first);
    std::sort(vKeyBirth.begin(), vKeyBirth.end());

    const CBlockIndex* ptip = chainActive.Tip();
    file.Write(FormatToString("# Wallet dump created by ZELQuent %s (%s)\n", GetClientBuildString(), strClientDate));
    file.Write(FormatToString("# * Created on %s\n", FormatDumpTime(GetTimeOrMock())));
    file.Write(FormatToString("# * Best block at time of backup was %i (%s),\n", chainActive.Height(),
                              ptip != nullptr ? ptip->GetBlockHash().GetHex() : uint256().GetHex()));
    file.Write(FormatToString("#   mined on %s\n", FormatDumpTime(ptip != nullptr ? ptip->GetBlockTime() : 0)));
    file.Write(std::string("\n"));
    for (const auto& entry : vKeyBirth) {
        const CKeyID& keyid = entry.second;
        CKey key;
        if (!wallet.GetKey(keyid, key))
            continue;
        CBase58Secret secret;
        secret.SetKey(key);
        LockedString strLine(secret.ToString().c_str());
        strLine += " ";
        strLine += FormatDumpTime(entry.first).c_str();
        const std::string strAddr = CBase58Address(keyid).ToString();
        const auto itBook = wallet.mapAddressBook.find(keyid);
        if (itBook != wallet.mapAddressBook.end())
            strLine += (" label=" + EncodeDumpString(itBook->second.name)).c_str();
        else if (setKeyPool.count(keyid) != 0)
            strLine += " reserve=1";
        else
            strLine += " change=1";
        strLine += (" # addr=" + strAddr + "\n").c_str();
        file.Write(strLine);
    }
    file.Write(std::string("\n# End of dump\n"));
    file.Commit();

    UniValue reply(UniValue::VOBJ);
    reply.pushKV("filename", pathAbsolute.string());
    return reply;
}

UniValue importwallet(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "importwallet \"filename\"\n"
            "\nImports keys from a wallet dump file (see dumpwallet).\n" +
            HelpRequiringPassphrase() +
            "\n\nArguments:\n"
            "1. \"filename\"    (string, required) The wallet file\n"
            "\nExamples:\n"
            "\nDump the wallet\n" +
            HelpExampleCli("dumpwallet", "\"test\"") + "\nImport the wallet\n" +
            HelpExampleCli("importwallet", "\"test\"") + "\nImport using the json rpc call\n" +
            HelpExampleRpc("importwallet", "\"test\""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureWalletIsUnlocked();

    DumpFileReader file(params[0].get_str());
    LockedString strLine;

    const int64_t nNow = GetTimeOrMock();
    int64_t nTimeBegin = chainActive.Tip() != nullptr ? chainActive.Tip()->GetBlockTime() : 0;
    bool fGood = true;
    // One handle for the whole import, a key with its time and label per unit: a crash
    // keeps every committed key whole, and no key loses its label or time.
    std::unique_ptr<CWalletDBBatch> pbatch;
    if (wallet.fFileBacked)
        pbatch.reset(new CWalletDBBatch(wallet.strWalletFile, IMPORT_KEYS_PER_TXN));
    CWalletDB* const pwalletdb = pbatch ? &pbatch->Handle() : nullptr;
    wallet.ShowProgress(TranslateText("Importing..."), 0);
    while (true) {
        wallet.ShowProgress("", std::max(1, std::min(99, file.Percent())));
        if (!file.ReadLine(strLine))
            break;
        if (strLine.empty() || strLine[0] == '#')
            continue;
        const size_t nKeyEnd = strLine.find(' ');
        if (nKeyEnd == LockedString::npos)
            continue;
        const LockedString strSecret(strLine.substr(0, nKeyEnd));
        const std::vector<std::string> vTokens = SplitTokens(strLine, nKeyEnd + 1);

        CBase58Secret secret;
        if (!secret.SetString(strSecret.c_str()))
            continue;
        const CKey key = secret.GetKey();
        const CPubKey pubkey = key.GetPubKey();
        if (!key.VerifyPubKey(pubkey))
            throw std::logic_error("the public key of an imported key does not verify");
        const CKeyID keyid = pubkey.GetID();
        const std::string strAddress = CBase58Address(keyid).ToString();
        if (wallet.HaveKey(keyid)) {
            LogFormatted("Skipping import of %s (key already present)\n", strAddress);
            continue;
        }

        // A time in the future would make later rescans skip this key's coins.
        const int64_t nTime = std::max<int64_t>(1, std::min(nNow, ParseDumpTime(vTokens[0])));
        std::string strLabel;
        bool fLabel = true;
        for (size_t n = 1; n < vTokens.size(); n++) {
            if (vTokens[n].compare(0, 1, "#") == 0)
                break;
            if (vTokens[n] == "change=1" || vTokens[n] == "reserve=1")
                fLabel = false;
            if (vTokens[n].compare(0, 6, "label=") == 0) {
                strLabel = DecodeDumpString(vTokens[n].substr(6));
                fLabel = true;
            }
        }

        LogFormatted("Importing %s...\n", strAddress);
        // The key record is written with the parsed time, not the metadata held before.
        wallet.mapKeyMetadata[keyid].nCreateTime = nTime;
        if (!wallet.AddKeyPubKeyTo(pwalletdb, key, pubkey)) {
            wallet.mapKeyMetadata.erase(keyid);
            fGood = false;
            continue;
        }
        if (fLabel)
            wallet.SetAddressBookTo(pwalletdb, keyid, strLabel, "receive");
        if (pbatch && !pbatch->EndUnit())
            fGood = false;
        nTimeBegin = std::min(nTimeBegin, nTime);
    }
    if (pbatch && !pbatch->Finish())
        fGood = false;
    pbatch.reset();
    wallet.ShowProgress("", 100);

    CBlockIndex* pindex = chainActive.Tip();
    while (pindex != nullptr && pindex->pprev != nullptr && pindex->GetBlockTime() > nTimeBegin - 7200)
        pindex = pindex->pprev;
    if (wallet.nTimeFirstKey == 0 || nTimeBegin < wallet.nTimeFirstKey)
        wallet.nTimeFirstKey = nTimeBegin;
    LogFormatted("Rescanning last %i blocks\n", pindex != nullptr ? chainActive.Height() - pindex->nHeight + 1 : 0);
    wallet.ScanForWalletTransactions(pindex);
    wallet.MarkDirty();

    if (!fGood)
        throw JSONRPCError(RPC_WALLET_ERROR, "Error adding some keys to wallet");
    return NullUniValue;
}
