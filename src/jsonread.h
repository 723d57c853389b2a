#ifndef ZELQUENT_JSONREAD_H
#define ZELQUENT_JSONREAD_H

// Every JSON text the daemon reads goes through ReadJSON, in front of the UniValue reader.
// That reader joins the halves of an escaped surrogate pair with an OR where the sum is
// needed, so the characters of planes 2 to 16 would be read 0x10000 too low ("\ud840\udc00",
// U+20000, as U+10000), and it reads overlong UTF-8 forms as other characters (C0 AF as "/").

#include <string>

class UniValue;

/**
 * Reads one JSON text (RFC 8259) into value; false when it is not JSON. Each escaped
 * surrogate pair is handed to the reader as the UTF-8 bytes of its character, so every
 * escape is read as exactly the character it means. Refused, as well as what the reader
 * refuses: a text that is not UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing
 * past U+10FFFF), and a lone or mismatched surrogate escape, which names no character.
 * A copy made for the reader is wiped: request texts may carry pass phrases.
 */
bool ReadJSON(const std::string& strText, UniValue& value);

/** The array a JSON text holds (read with ReadJSON); an empty array when the text is not
 *  JSON or holds something else. The built-in lists are read this way. */
UniValue ReadJSONArray(const std::string& strText);

#endif // ZELQUENT_JSONREAD_H
