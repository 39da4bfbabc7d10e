// Free space, the file copy in both forms, and free file numbers.
#include <algorithm>
#include <cstdint>

#include "door/config.h"
#include "door/services.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/session.h"

namespace {

int64_t (*FreeSpaceProbe)(char) = nullptr;

// The copy moves at most 4096 bytes at a time through one buffer, as the door always has.
constexpr size_t CopyPiece = 4096;

std::string STRFORM(int64_t n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }

// Opens the source for reading as binary without ever creating it.
int OPENSOURCE(std::string_view source)
{
    int f = FREECHAN();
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
void COPYOPEN(int src, int64_t length, std::string_view destination)
{
    int dst = FREECHAN();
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

[[noreturn]] void REFUSECOPY(int64_t length)
{
    bios::CONOUT("\x07");
    CLEARSCREEN();
    LOCATEXY(10, 1);
    PRINTLINE("   Sorry, your request of " + STRFORM(length) + " bytes exceeds the ", 1, 1);
    PRINTLINE("   " + STRFORM(FREEBYTE(DoorConfig.TempDrive)) + " bytes diskspace available.", 1,
              1);
    NEWLINES(1);
    PRINTLINE("   Please alert the sysop!", 1, 1);
    NEWLINES(1);
    ANYKEY();
    RETURNTOBBS();
}

}  // namespace

void SETFREESPACEPROBE(int64_t (*probe)(char)) { FreeSpaceProbe = probe; }

int32_t FREEBYTE(std::string_view drive)
{
    if (drive.empty()) return -1;
    char letter = drive[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return -1;
    int64_t free = FreeSpaceProbe ? FreeSpaceProbe(letter) : dos::FREESPACE(letter);
    if (free < 0) return -1;
    if (free > INT32_MAX) free = INT32_MAX;
    if (free == 0) bios::CONOUT("\x07");
    return static_cast<int32_t>(free);
}

void COPYFILE(std::string_view source, std::string_view destination)
{
    int src = OPENSOURCE(source);
    int64_t length = dos::LOF(src);
    int32_t free = FREEBYTE(DoorConfig.TempDrive);
    if (length >= free) {
        dos::CLOSE(src);
        REFUSECOPY(length);
    }
    COPYOPEN(src, length, destination);
}

void COPYFILENOCHECK(std::string_view source, std::string_view destination)
{
    int src = OPENSOURCE(source);
    COPYOPEN(src, dos::LOF(src), destination);
}

int FREECHAN() { return dos::FREEFILE(); }
