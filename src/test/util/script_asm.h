#ifndef ZELQUENT_TEST_UTIL_SCRIPT_ASM_H
#define ZELQUENT_TEST_UTIL_SCRIPT_ASM_H

// A tiny assembler so script test tables stay readable. Tokens, separated by blanks:
//   OP_NAME    the opcode with that text name (OP_DUP, OP_NOP2, ...)
//   123, -1    PushInt64 of the decimal value (so 0..16 become OP_0..OP_16)
//   0x4c01ff   raw bytes appended as they are
//   [aabb]     the hex bytes as one data push with the shortest prefix
//   'abc'      the ASCII text as one data push

#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "script/script.h"
#include "utilstrencodings.h"

inline CScript AssembleScript(const std::string& text)
{
    static const std::map<std::string, opcodetype> mapNames = [] {
        std::map<std::string, opcodetype> m;
        for (int op = 0; op <= 0xff; ++op) {
            const std::string name = GetOpcodeName(static_cast<opcodetype>(op));
            if (name.compare(0, 3, "OP_") == 0 && name != "OP_UNKNOWN") m[name] = static_cast<opcodetype>(op);
        }
        m["OP_CHECKLOCKTIMEVERIFY"] = OP_NOP2;
        m["OP_1NEGATE"] = OP_1NEGATE;
        for (int n = 0; n <= 16; ++n)
            m["OP_" + std::to_string(n)] = EncodeOpN(n);
        return m;
    }();

    CScript script;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok) {
        if (tok.size() > 2 && tok.compare(0, 2, "0x") == 0) {
            const std::vector<unsigned char> raw = HexToBytes(tok.substr(2));
            script.insert(script.end(), raw.begin(), raw.end());
        } else if (tok.front() == '[' && tok.back() == ']') {
            script << HexToBytes(tok.substr(1, tok.size() - 2));
        } else if (tok.size() >= 2 && tok.front() == '\'' && tok.back() == '\'') {
            script << std::vector<unsigned char>(tok.begin() + 1, tok.end() - 1);
        } else if (mapNames.count(tok)) {
            script << mapNames.at(tok);
        } else {
            size_t nUsed = 0;
            const long long n = std::stoll(tok, &nUsed);
            if (nUsed != tok.size()) throw std::runtime_error("bad script token " + tok);
            script.PushInt64(n);
        }
    }
    return script;
}

#endif // ZELQUENT_TEST_UTIL_SCRIPT_ASM_H
