#ifndef ZELQUENT_WALLET_ORDERPOS_H
#define ZELQUENT_WALLET_ORDERPOS_H

// The order position of a wallet transaction or accounting entry rides in its stored
// value map under "n", as decimal text; -1 (not yet ordered) stores nothing.

#include <cstdint>
#include <map>
#include <string>

typedef std::map<std::string, std::string> mapValue_t;

void WriteOrderPos(const int64_t& nOrderPos, mapValue_t& mapValue);
/** -1 when "n" is absent; otherwise its leading decimal number (0 without digits). */
void ReadOrderPos(int64_t& nOrderPos, mapValue_t& mapValue);

#endif // ZELQUENT_WALLET_ORDERPOS_H
