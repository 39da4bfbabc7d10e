/*
 * Checks a file name against lock.lst and leaves the outcome in two global flags. LOCKCHK reads
 * the list line by line, splits each with PARSELOCKLINE and, on a match, either refuses outright
 * or asks for the key. Nothing here clears the flags, so a refusal stands until the caller resets
 * it.
 */
#include "door/filelock.h"

#include "door/config.h"
#include "door/doorutil.h"
#include "door/screens.h"
#include "door/services.h"
#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/session.h"
#include "session/values.h"

int LockRefused = 0;
int KeyRefused = 0;

namespace {

// Sends a screen of the lock check: every line with a line end and a bell to the caller.
void sendBelled(std::string_view base)
{
    LOCATEXY(20, 1);
    const int f = FREECHAN();
    dos::OPEN(f, HOMEPATH(SCREENFILE(base)), dos::OpenMode::Input);
    std::string line;
    try {
        while (dos::LINEINPUT(f, line)) PRINTLINE(line, 1, 1);
    } catch (...) {
        dos::CLOSE(f);
        throw;
    }
    dos::CLOSE(f);
}

void refuse(int& flag)
{
    sendBelled("forb");
    flag = 1;
    DOORPAUSE(1);
}

}  // namespace

FileLockEntry PARSELOCKLINE(std::string_view line)
{
    FileLockEntry e;
    const size_t a = line.find(',');
    // Without a comma, a is npos and the whole line becomes the file part, leaving the key empty:
    // "game.zip,abc,x" gives GAME.ZIP and ABC, "game.zip" a lock no key opens.
    e.File = UPPERCASE(line.substr(0, a));
    if (a != std::string_view::npos) {
        const std::string_view rest = line.substr(a + 1);
        e.Key = UPPERCASE(rest.substr(0, rest.find(',')));
    }
    return e;
}

void LOCKCHK(std::string_view name)
{
    const std::string list = HOMEPATH("lock.lst");
    // No list means no locks.
    if (NOACCESS(list) == 1) return;
    const std::string want = UPPERCASE(name);
    const int f = FREECHAN();
    dos::OPEN(f, list, dos::OpenMode::Input);
    std::string line;
    try {
        while (dos::LINEINPUT(f, line)) {
            READINGCHECK();
            const FileLockEntry e = PARSELOCKLINE(line);
            if (e.File != want) continue;
            if (e.Key.empty()) {
                refuse(LockRefused);
                // Reading goes on after a match, so a name listed twice must pass both entries.
                continue;
            }
            sendBelled("lockey");
            LOCATEPRINT(21, 46, std::string(15, ' '));
            LOCATEXY(21, 47);
            std::string answer(7, ' ');
            INPUTLINE(answer, '*');
            if (answer != e.Key) refuse(KeyRefused);
        }
    } catch (...) {
        dos::CLOSE(f);
        throw;
    }
    dos::CLOSE(f);
}
