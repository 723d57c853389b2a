/*
 * Encodes and decodes base64 through an OpenSSL chain of a base64 filter in front of a memory
 * buffer, with input and result held in LockedString. Both functions build the chain with
 * MakeBase64Chain, which takes ownership of the end it is given, and BioChainPtr frees the whole
 * chain on every way out, exceptions included.
 */
#include "lockedbase64.h"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>

#include <climits>
#include <stdexcept>

namespace {

// BIO_free_all walks the chain, so freeing the filter at its head also frees the memory end behind
// it.
struct BioChainFree {
    void operator()(BIO* b) const { BIO_free_all(b); }
};
typedef std::unique_ptr<BIO, BioChainFree> BioChainPtr;

// A base64 filter without line breaks in front of the given sink or source.
BioChainPtr MakeBase64Chain(BIO* pEnd)
{
    BIO* b64 = BIO_new(BIO_f_base64());
    // Either allocation may have failed. BIO_free accepts null, so both can be released without
    // asking which one it was.
    if (b64 == nullptr || pEnd == nullptr) {
        BIO_free(b64);
        BIO_free(pEnd);
        throw std::bad_alloc();
    }
    BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    return BioChainPtr(BIO_push(b64, pEnd));
}

} // namespace

LockedString LockedBase64Encode(const LockedString& input)
{
    // The BIO calls take an int length, so a longer input would not survive the cast.
    if (input.size() > static_cast<size_t>(INT_MAX))
        throw std::length_error("LockedBase64Encode: input too long");
    BioChainPtr chain = MakeBase64Chain(BIO_new(BIO_s_mem()));
    if (!input.empty())
        BIO_write(chain.get(), input.data(), static_cast<int>(input.size()));
    (void)BIO_flush(chain.get());

    BUF_MEM* pBuf = nullptr;
    // The request passes through the filter to the memory end. The flush before it pushed out the
    // last partial group with its padding, so a single byte "M" is complete here as "TQ==". The
    // buffer still belongs to the chain, hence the copy.
    BIO_get_mem_ptr(chain.get(), &pBuf);
    LockedString output;
    if (pBuf != nullptr && pBuf->length > 0) {
        output.assign(pBuf->data, pBuf->length);
    }
    // The encoded text must not stay in the filter's ordinary heap buffer.
    if (pBuf != nullptr && pBuf->data != nullptr)
        WipeMemory(pBuf->data, pBuf->max);
    return output;
}

LockedString LockedBase64Decode(const LockedString& input)
{
    if (input.size() % 4 != 0)
        throw std::runtime_error("Input length should be a multiple of 4");
    if (input.size() > static_cast<size_t>(INT_MAX))
        throw std::length_error("LockedBase64Decode: input too long");

    // Four characters hold at most three bytes, so this is the upper bound and the real length is
    // set at the end. "TWE=" gets 3 bytes of room, reads 2 and is cut to 2.
    LockedString output(input.size() / 4 * 3, '\0');
    if (input.empty())
        return output;
    BioChainPtr chain = MakeBase64Chain(BIO_new_mem_buf(input.data(), static_cast<int>(input.size())));
    size_t nRead = 0;
    while (nRead < output.size()) {
        // One read may deliver less than asked for, so the loop goes on behind the bytes already
        // stored.
        const int n = BIO_read(chain.get(), &output[nRead], static_cast<int>(output.size() - nRead));
        if (n < 0) {
            // Bytes decoded before the error are secret as well and are wiped before the string is
            // emptied.
            WipeMemory(&output[0], output.size());
            output.clear();
            return output;
        }
        if (n == 0)
            break;
        nRead += static_cast<size_t>(n);
    }
    output.resize(nRead);
    return output;
}
