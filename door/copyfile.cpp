// Free space, the door's file copy (the plain one with a free-space check) and free file
// numbers.
#include <cstdint>
#include <string>

#include "common/filecopy.h"
#include "door/config.h"
#include "door/services.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/session.h"

namespace {

// Measures free space and guards the door's copy with it. COPYFILE opens the source and compares
// its length with FREEBYTE's answer for the temp drive. It then hands the open file to COPYOPENED,
// or closes it and calls refuseCopy, which does not return. FREEBYTE asks FreeSpaceProbe when one
// is set, otherwise DOS.
int64_t (*FreeSpaceProbe)(char) = nullptr;

std::string strForm(int64_t n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }

[[noreturn]] void refuseCopy(int64_t length)
{
    bios::CONOUT("\x07");
    CLEARSCREEN();
    LOCATEXY(10, 1);
    PRINTLINE("   Sorry, your request of " + strForm(length) + " bytes exceeds the ", 1, 1);
    PRINTLINE("   " + strForm(FREEBYTE(DoorConfig.TempDrive)) + " bytes diskspace available.", 1,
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
    // Larger drives are reported as 2147483647, so the result fits its type.
    if (free > INT32_MAX) free = INT32_MAX;
    if (free == 0) bios::CONOUT("\x07");
    return static_cast<int32_t>(free);
}

void COPYFILE(std::string_view source, std::string_view destination)
{
    int src = OPENCOPYSOURCE(source);
    int64_t length = dos::LOF(src);
    int32_t free = FREEBYTE(DoorConfig.TempDrive);
    // A file exactly as long as the free space is refused too. A drive that cannot be measured
    // gives -1, which refuses even an empty file.
    if (length >= free) {
        dos::CLOSE(src);
        refuseCopy(length);
    }
    COPYOPENED(src, length, destination);
}

int FREECHAN() { return dos::FREEFILE(); }
