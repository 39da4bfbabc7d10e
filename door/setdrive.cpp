// The door's SETDRIVE: the drive of a path made current through the DOS call dos::SETDRIVE.
// (The sysop tools' form is dosdir::SETDRIVE, catalog/dosdir.cpp.)
#include "door/services.h"

#include "pc/dos/dos.h"

void SETDRIVE(std::string_view path)
{
    if (path.empty()) return;
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return;
    dos::SETDRIVE(letter);
}
