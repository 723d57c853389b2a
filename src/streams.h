#ifndef ZELQUENT_STREAMS_H
#define ZELQUENT_STREAMS_H

// The streams that carry serialized data: CDataStream in memory, CSpanReader over bytes
// held elsewhere, CAutoFile over an owned file, CBufferedFile for scanning block files.
// Each carries a serialization type and a version for the formats that consult them.

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "serialize.h"
#include "wipeonfreeallocator.h"

// In-memory stream with a read position. Writes append at the end; reads take from the
// read position. Its storage is wiped whenever it is released.
class CDataStream
{
public:
    typedef std::vector<char, WipeOnFreeAllocator<char>> vector_type;
    typedef vector_type::size_type size_type;
    typedef vector_type::difference_type difference_type;
    typedef vector_type::reference reference;
    typedef vector_type::const_reference const_reference;
    typedef vector_type::value_type value_type;
    typedef vector_type::iterator iterator;
    typedef vector_type::const_iterator const_iterator;

private:
    vector_type vch;
    uint32_t nReadPos = 0;
    int nType;
    int nVersion;

public:
    CDataStream(int nTypeIn, int nVersionIn) : nType(nTypeIn), nVersion(nVersionIn) {}

    CDataStream(const char* pbegin, const char* pend, int nTypeIn, int nVersionIn)
        : vch(pbegin, pend), nType(nTypeIn), nVersion(nVersionIn) {}

    CDataStream(const_iterator itBegin, const_iterator itEnd, int nTypeIn, int nVersionIn)
        : vch(itBegin, itEnd), nType(nTypeIn), nVersion(nVersionIn) {}

    CDataStream(const std::vector<unsigned char>& vchIn, int nTypeIn, int nVersionIn)
        : vch(vchIn.begin(), vchIn.end()), nType(nTypeIn), nVersion(nVersionIn) {}

    CDataStream(const std::vector<char>& vchIn, int nTypeIn, int nVersionIn)
        : vch(vchIn.begin(), vchIn.end()), nType(nTypeIn), nVersion(nVersionIn) {}

    // The unread bytes.
    std::string str() const { return std::string(begin(), end()); }

    const_iterator begin() const { return vch.begin() + nReadPos; }
    iterator begin() { return vch.begin() + nReadPos; }
    const_iterator end() const { return vch.end(); }
    iterator end() { return vch.end(); }
    size_type size() const { return vch.size() - nReadPos; }
    bool empty() const { return vch.size() == nReadPos; }
    void reserve(size_type n) { vch.reserve(n + nReadPos); }
    // Grows with zero bytes or cuts the unread bytes to n.
    void resize(size_type n, value_type c = 0) { vch.resize(n + nReadPos, c); }
    // Empties the stream; the storage is kept for reuse.
    void clear()
    {
        vch.clear();
        nReadPos = 0;
    }
    // Byte access relative to the read position.
    const_reference operator[](size_type pos) const { return vch[pos + nReadPos]; }
    reference operator[](size_type pos) { return vch[pos + nReadPos]; }
    char* data() { return vch.data() + nReadPos; }
    const char* data() const { return vch.data() + nReadPos; }

    // Inserting in front of the unread bytes reuses already consumed room when there is any.
    iterator insert(iterator it, value_type x)
    {
        if (it == begin() && nReadPos > 0) {
            --nReadPos;
            vch[nReadPos] = x;
            return begin();
        }
        return vch.insert(it, x);
    }

    // Erasing the first unread byte only moves the read position.
    iterator erase(iterator it)
    {
        if (it == begin()) {
            if (++nReadPos >= vch.size()) {
                clear();
                return vch.end();
            }
            return begin();
        }
        return vch.erase(it);
    }

    int GetType() const { return nType; }
    int GetVersion() const { return nVersion; }
    void SetType(int n) { nType = n; }
    void SetVersion(int n) { nVersion = n; }

    void write(const char* pch, size_t n) { vch.insert(vch.end(), pch, pch + n); }

    void read(char* pch, size_t n)
    {
        // In 64 bits, so a huge n cannot wrap past the end of the buffer.
        const uint64_t nNext = uint64_t(nReadPos) + n;
        if (nNext > vch.size()) ThrowStreamFailure("CDataStream::read() : end of data");
        if (n != 0) std::memcpy(pch, vch.data() + nReadPos, n);
        if (nNext == vch.size()) {
            // Read to the exact end: start over, keeping the capacity for reuse.
            vch.clear();
            nReadPos = 0;
        } else {
            nReadPos = static_cast<uint32_t>(nNext);
        }
    }

    template <typename T>
    CDataStream& operator<<(const T& obj)
    {
        ::Serialize(*this, obj);
        return *this;
    }

    template <typename T>
    CDataStream& operator>>(T&& obj)
    {
        ::Unserialize(*this, obj);
        return *this;
    }

    // Written into another stream, a data stream gives its whole buffer, from its first
    // byte, with no length in front.
    template <typename Stream>
    void Serialize(Stream& s) const
    {
        if (!vch.empty()) s.write(vch.data(), vch.size());
    }
};

// Reads serialized data in place from bytes it does not own, which must outlive it: a
// large image is parsed without a copy. Reading past the end throws as CDataStream does,
// with its text, so that a parse moved from one to the other fails the same way.
class CSpanReader
{
    const char* pchNext;
    const char* const pchEnd;
    const int nType;
    const int nVersion;

public:
    CSpanReader(const char* pbegin, const char* pend, int nTypeIn, int nVersionIn)
        : pchNext(pbegin), pchEnd(pend), nType(nTypeIn), nVersion(nVersionIn) {}

    int GetType() const { return nType; }
    int GetVersion() const { return nVersion; }
    // The unread bytes.
    size_t size() const { return static_cast<size_t>(pchEnd - pchNext); }
    bool empty() const { return pchNext == pchEnd; }

    void read(char* pch, size_t n)
    {
        if (n > size()) ThrowStreamFailure("CDataStream::read() : end of data");
        if (n != 0) std::memcpy(pch, pchNext, n);
        pchNext += n;
    }

    template <typename T>
    CSpanReader& operator>>(T&& obj)
    {
        ::Unserialize(*this, obj);
        return *this;
    }
};

// An owned C file with serialization operators; the file is closed on destruction. A
// stream built around a failed open holds a null handle and fails every operation.
class CAutoFile
{
    FILE* file;
    int nType;
    int nVersion;

public:
    CAutoFile(FILE* fileIn, int nTypeIn, int nVersionIn) : file(fileIn), nType(nTypeIn), nVersion(nVersionIn) {}
    ~CAutoFile() { fclose(); }
    CAutoFile(const CAutoFile&) = delete;
    CAutoFile& operator=(const CAutoFile&) = delete;

    void fclose()
    {
        if (file != nullptr) {
            ::fclose(file);
            file = nullptr;
        }
    }

    // Hands the file over to the caller, who must close it.
    FILE* release()
    {
        FILE* ret = file;
        file = nullptr;
        return ret;
    }

    FILE* Get() const { return file; }
    bool IsNull() const { return file == nullptr; }

    int GetType() const { return nType; }
    int GetVersion() const { return nVersion; }

    void read(char* pch, size_t n)
    {
        if (file == nullptr) ThrowStreamFailure("CAutoFile::read : file handle is NULL");
        if (fread(pch, 1, n, file) != n)
            ThrowStreamFailure(feof(file) ? "CAutoFile::read : end of file" : "CAutoFile::read : fread failed");
    }

    void write(const char* pch, size_t n)
    {
        if (file == nullptr) ThrowStreamFailure("CAutoFile::write : file handle is NULL");
        if (n != 0 && fwrite(pch, 1, n, file) != n) ThrowStreamFailure("CAutoFile::write : write failed");
    }

    template <typename T>
    CAutoFile& operator<<(const T& obj)
    {
        if (file == nullptr) ThrowStreamFailure("CAutoFile::operator<< : file handle is NULL");
        ::Serialize(*this, obj);
        return *this;
    }

    template <typename T>
    CAutoFile& operator>>(T&& obj)
    {
        if (file == nullptr) ThrowStreamFailure("CAutoFile::operator>> : file handle is NULL");
        ::Unserialize(*this, obj);
        return *this;
    }
};

// Buffered reader over an owned C file, with a read limit and a rewind window: the last
// nRewind consumed bytes always stay in the ring, so the reader can step back over them.
// File byte p (counted from where reading began) lives at ring index p % buffer size.
class CBufferedFile
{
    int nType;
    int nVersion;
    FILE* src;
    uint64_t nSrcPos = 0;   // bytes read from the file so far
    uint64_t nReadPos = 0;  // bytes consumed by the reader, never above nSrcPos
    uint64_t nReadLimit = std::numeric_limits<uint64_t>::max();
    uint64_t nRewind;
    std::vector<char> vchBuf;

    // Reads more of the file into the ring, never so far ahead that the rewind window
    // would be overwritten.
    void Fill()
    {
        if (src == nullptr) ThrowStreamFailure("CBufferedFile::Fill : fread failed");
        const uint64_t nSize = vchBuf.size();
        const uint64_t pos = nSrcPos % nSize;
        const uint64_t nAhead = nSrcPos - nReadPos;
        if (nAhead + nRewind >= nSize) return;
        const uint64_t nCount = std::min(nSize - pos, nSize - nAhead - nRewind);
        if (nCount == 0) return;
        const size_t nRead = fread(vchBuf.data() + pos, 1, nCount, src);
        if (nRead == 0)
            ThrowStreamFailure(feof(src) ? "CBufferedFile::Fill : end of file" : "CBufferedFile::Fill : fread failed");
        nSrcPos += nRead;
    }

public:
    CBufferedFile(FILE* fileIn, uint64_t nBufSize, uint64_t nRewindIn, int nTypeIn, int nVersionIn)
        : nType(nTypeIn), nVersion(nVersionIn), src(fileIn), nRewind(nRewindIn), vchBuf(nBufSize, 0)
    {
        // A window as large as the ring would leave no room to read into.
        assert(nRewindIn < nBufSize);
    }
    ~CBufferedFile() { fclose(); }
    CBufferedFile(const CBufferedFile&) = delete;
    CBufferedFile& operator=(const CBufferedFile&) = delete;

    int GetType() const { return nType; }
    int GetVersion() const { return nVersion; }

    void fclose()
    {
        if (src != nullptr) {
            ::fclose(src);
            src = nullptr;
        }
    }

    // At the end of the file with everything read consumed.
    bool AtEnd() { return nReadPos == nSrcPos && (src == nullptr || feof(src)); }

    void read(char* pch, size_t n)
    {
        if (nReadPos > nReadLimit || n > nReadLimit - nReadPos) ThrowStreamFailure("Read attempted past buffer limit");
        if (n > vchBuf.size() || nRewind > vchBuf.size() - n) ThrowStreamFailure("Read larger than buffer size");
        const uint64_t nSize = vchBuf.size();
        while (n > 0) {
            if (nReadPos == nSrcPos) Fill();
            const uint64_t pos = nReadPos % nSize;
            uint64_t nNow = n;
            nNow = std::min(nNow, nSize - pos);
            nNow = std::min(nNow, nSrcPos - nReadPos);
            std::memcpy(pch, vchBuf.data() + pos, nNow);
            nReadPos += nNow;
            pch += nNow;
            n -= nNow;
        }
    }

    uint64_t GetReadPos() const { return nReadPos; }

    // Moves the read position; false when it had to be clamped to the bytes still held.
    bool SetReadPos(uint64_t nPos)
    {
        if (nSrcPos > nRewind && nPos < nSrcPos - nRewind) {
            nReadPos = nSrcPos - nRewind;
            return false;
        }
        if (nPos > nSrcPos) {
            nReadPos = nSrcPos;
            return false;
        }
        nReadPos = nPos;
        return true;
    }

    // No read may pass nPos; false (and nothing changed) when nPos is behind the reader.
    bool SetReadLimit(uint64_t nPos = std::numeric_limits<uint64_t>::max())
    {
        if (nPos < nReadPos) return false;
        nReadLimit = nPos;
        return true;
    }

    // Leaves the read position on the first byte equal to ch, reading on as needed, and
    // returns true; false after nMaxSkip other bytes, so that a caller scanning an endless
    // file can look up. The end of the file ends the search with the refill failure.
    bool SkipToByte(char ch, uint64_t nMaxSkip = std::numeric_limits<uint64_t>::max())
    {
        for (uint64_t nSkipped = 0; nSkipped < nMaxSkip; ++nSkipped) {
            if (nReadPos == nSrcPos) Fill();
            if (vchBuf[nReadPos % vchBuf.size()] == ch) return true;
            ++nReadPos;
        }
        return false;
    }

    template <typename T>
    CBufferedFile& operator>>(T&& obj)
    {
        ::Unserialize(*this, obj);
        return *this;
    }
};

#endif // ZELQUENT_STREAMS_H
