// Sending the sysop's screen files.
#include "door/screens.h"

#include "door/config.h"

#include "door/services.h"
#include "pc/dos/dos.h"
#include "session/session.h"

std::string SCREENFILE(std::string_view base)
{
    return std::string(base) + (Session.AnsiOn == 1 ? ".ans" : ".asc");
}

void SENDFILE(std::string_view name)
{
    int f = FREECHAN();
    dos::OPEN(f, name, dos::OpenMode::Input);
    std::string line;
    try {
        while (dos::LINEINPUT(f, line)) PRINTLINE(line, 0, 1);
    } catch (...) {
        dos::CLOSE(f);
        throw;
    }
    dos::CLOSE(f);
}

// Screens live in the home directory: opened by their full path there, whatever is current.
void SENDSCREEN(std::string_view base) { SENDFILE(HOMEPATH(SCREENFILE(base))); }

std::string ANSICOLOUR(std::string_view seq)
{
    return Session.AnsiOn == 1 ? "\x1b" + std::string(seq) : std::string();
}

std::string ENTRYLABEL(int n)
{
    const std::string s = std::to_string(n);
    return s.size() < 3 ? std::string(3 - s.size(), '0') + s : s;
}
