// The plain file copy: the source opened without ever creating it, the copy in pieces, no
// partial file left behind.
#include "common/filecopy.h"

#include <algorithm>
#include <string>

#include "pc/dos/dos.h"

namespace {
// The copy moves at most 4096 bytes at a time through one buffer, as the door always has.
constexpr size_t CopyPiece = 4096;
}  // namespace

int OPENCOPYSOURCE(std::string_view source)
{
    int f = dos::FREEFILE();
    if (dos::TRYOPEN(f, source, dos::OpenMode::BinaryRead)) return f;
    // The open's own fault for a file that is there (access denied, no free number); the
    // copy's not-found fault otherwise.
    if (dos::EXISTS(source)) {
        dos::OPEN(f, source, dos::OpenMode::BinaryRead);
        return f;
    }
    int code = dos::LASTERROR().Code ? dos::LASTERROR().Code : dos::ErrFileNotFound;
    if (code != dos::ErrPathNotFound && code != dos::ErrInvalidDrive && code != dos::ErrBadName)
        code = dos::ErrFileNotFound;
    std::string dev = dos::DEVICEOF(source);
    dos::SETERROR(code, dev);
    throw dos::DosFault(code, dev, "File not found: " + std::string(source));
}

// Copies the rest of an open source to destination, unless both are one file (the same
// host file, whatever spelling, case or link names it).
void COPYOPENED(int src, int64_t length, std::string_view destination)
{
    int dst = dos::FREEFILE();
    bool opened = false;
    try {
        if (!dos::OPENUNLESSSAME(dst, destination, dos::OpenMode::Output, src)) {
            dos::CLOSE(src);
            return;
        }
        opened = true;
        char piece[CopyPiece];
        int64_t left = length;
        while (left > 0) {
            size_t want = static_cast<size_t>(std::min<int64_t>(left, CopyPiece));
            size_t got = dos::GETBYTES(src, piece, want);
            if (got == 0) break;  // the source got shorter meanwhile
            dos::PUTBYTES(dst, piece, got);
            left -= static_cast<int64_t>(got);
        }
    } catch (...) {
        dos::CLOSE(dst);
        dos::CLOSE(src);
        // A copy that failed half-way (a full disk, a read error) leaves no partial file.
        if (opened) dos::KILL(destination);
        throw;
    }
    dos::CLOSE(dst);
    dos::CLOSE(src);
}

void COPYFILENOCHECK(std::string_view source, std::string_view destination)
{
    int src = OPENCOPYSOURCE(source);
    COPYOPENED(src, dos::LOF(src), destination);
}
