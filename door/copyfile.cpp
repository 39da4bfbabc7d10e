// Free space, the file copy in both forms, and free file numbers.
#include <sys/stat.h>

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

std::string DEVICEOF(std::string_view path)
{
    if (path.size() >= 2 && path[1] == ':') {
        char l = path[0];
        if (l >= 'a' && l <= 'z') l = static_cast<char>(l - 'a' + 'A');
        return std::string(1, l) + ":";
    }
    return std::string(1, dos::GETDRIVE()) + ":";
}

// True when both DOS paths reach one host file (the same device and inode), whatever
// spelling, case or route they take.
bool SAMEFILE(int sourceFile, std::string_view destination)
{
    auto dst = dos::HOSTPATH(destination, true);
    if (!dst) return false;
    struct stat a {}, b {};
    if (::fstat(dos::HOSTFD(sourceFile), &a) != 0 || ::stat(dst->c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the source for reading as binary without ever creating it.
int OPENSOURCE(std::string_view source)
{
    if (!dos::EXISTS(source)) {
        int code = dos::LASTERROR().Code ? dos::LASTERROR().Code : dos::ErrFileNotFound;
        if (code != dos::ErrPathNotFound && code != dos::ErrInvalidDrive &&
            code != dos::ErrBadName)
            code = dos::ErrFileNotFound;
        std::string dev = DEVICEOF(source);
        dos::SETERROR(code, dev);
        throw dos::DosFault(code, dev, "File not found: " + std::string(source));
    }
    int f = FREECHAN();
    dos::OPEN(f, source, dos::OpenMode::BinaryRead);
    return f;
}

// Copies the rest of an open source to destination, unless both are one file.
void COPYOPEN(int src, int64_t length, std::string_view destination)
{
    if (SAMEFILE(src, destination)) {
        dos::CLOSE(src);
        return;
    }
    int dst = FREECHAN();
    bool opened = false;
    try {
        dos::OPEN(dst, destination, dos::OpenMode::Output);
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
