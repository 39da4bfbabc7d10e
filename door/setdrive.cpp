// The door's drive selection (kept in a file of its own: the sysop tools link their own).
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
