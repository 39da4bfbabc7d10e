// Keys, input fields and limits (first stubs; TRIMRIGHT and the directory helpers are real).
#include "session/keys.h"

#include <cstdlib>

#include "pc/dos/dos.h"

int GETKEY() { return 0; }
int READKEY() { return 0; }
int KEYPRESSED() { return 0; }
void INPUTLINE(std::string& buffer) { buffer = TRIMRIGHT(""); }
void ANYKEY() {}
void MOREPROMPT() {}
void TIMECHECK() {}
void IDLECHECK() {}
void CLOCKTICK() {}
void TIMECREDIT(int) {}
void DOSSHELL() {}
void SYSOPTWIT() { std::exit(0); }

std::string TRIMRIGHT(std::string_view text) {
    std::string s(text);
    if (!s.empty() && s.back() == '\0') s.back() = ' ';
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string CURDRIVE() { return std::string(1, dos::GETDRIVE()) + ":"; }

std::string SAVEDIR() {
    std::string d = CURDRIVE();
    return d.substr(0, 1) + ":\\" + dos::GETDIR(0);
}

void RESTOREDIR(std::string_view dir) {
    if (dir.empty()) return;
    char l = dir[0];
    if (l >= 'a' && l <= 'z') l = static_cast<char>(l - 'a' + 'A');
    dos::SETDRIVE(l);
    dos::CHDIR(dir);
}

void KEYSRESET() {}
