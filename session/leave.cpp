// The ends of a session: back to the BBS, lost carrier, hand-over to the next door
// program, and the end forced by an unexpected error. Every one closes the port and the
// files and ends the process with exit code 0.
#include <cstdlib>
#include <exception>
#include <string>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "session/serial/serial.h"
#include "session/session.h"
#include "session/visit.h"

namespace {

constexpr size_t MaxTail = 126;

std::string Tail;
bool TailSet = false;

bool Ending = false;  // an end is under way: a second fault must not start another

// Every end but a chain ends the caller's visit too.
[[noreturn]] void endProcess()
{
    VISITEND();
    bios::REFRESH();
    std::exit(0);  // the line's output goes out on the way (the layer drains it at exit)
}

[[noreturn]] void onTerminate()
{
    std::string what;
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            what = x.what();
        } catch (...) {
        }
    }
    FAULTEXIT(what);
}

}  // namespace

void INSTALLEXITGUARDS()
{
    static bool done = false;
    if (done) return;
    done = true;
    // A write to a vanished peer fails (a lost carrier) instead of killing us.
    bios::WATCHHANGUP();
    // SIGTERM ends the session as a hang-up does (LINEHUNGUP), not the process at once.
    bios::WATCHTERMINATE();
    std::set_terminate(onTerminate);
}

bool LINEHUNGUP()
{
    // A hang-up of the sysop's terminal only leaves the program headless; the caller's
    // line going away is a lost carrier, now and at every later test.
    static bool lineGone = false;
    if (!lineGone && bios::HANGUPCAME()) lineGone = bios::HANGUPISLINE();
    return lineGone || bios::TERMINATED();
}

void ENDCHECK()
{
    if (bios::TERMINATED()) CARRIERLOST();
    if (Session.LocalMode == 0 && PortIsOpen == 1) CARRIERCHECK();
}

void CLOSEEVERYTHING()
{
    COMCLOSE();
    dos::CLOSEALL();
    SessionCfgFile = 0;
}

void ENDPROGRAM()
{
    CLOSEEVERYTHING();
    endProcess();
}

void RETURNTOBBS()
{
    Ending = true;
    const std::string& crlf = Session.CrLf;
    ANSIPRINT("\x1b[0;1;33m");
    CONPRINT(crlf + crlf + "Returning to " + Session.BbsName + "." + crlf);
    WAITSECS(1);
    if (Session.LocalMode == 0) COMCLOSE();
    CLOSEEVERYTHING();
    bios::SETCURSORPOS(0, 0);
    endProcess();
}

void CARRIERLOST()
{
    if (!Ending && bios::TERMINATED())
        dos::TRACE("Told to end (SIGTERM): the session ends as on a hang-up.");
    Ending = true;
    COMCLOSE();
    CARRIEREXIT();
}

void CARRIEREXIT()
{
    Ending = true;
    Session.LocalMode = 1;
    const std::string& crlf = Session.CrLf;
    CONPRINT(crlf + crlf + "Lost Carrier!" + crlf + crlf);
    CLOSEEVERYTHING();
    endProcess();
}

void BREAKOFF()
{
    // Ctrl-C and Ctrl-Break do nothing for the rest of the program.
    dos::IGNOREBREAK();
}

const std::string& CURRENTTAIL()
{
    if (!TailSet) {
        Tail = dos::COMMANDTAIL();
        TailSet = true;
    }
    return Tail;
}

bool SETTAIL(std::string_view text)
{
    if (text.size() > MaxTail) return false;
    Tail.assign(text);
    TailSet = true;
    return true;
}

ChainFailure CHAINTO(std::string_view program, std::string_view tail)
{
    if (Session.LocalMode == 0) COMCLOSE();
    if (!SETTAIL(tail)) return ChainFailure::TailTooLong;
    dos::CLOSEALL();
    SessionCfgFile = 0;
    VISITHANDOVER();
    bios::REFRESH();
    dos::CHAIN(program, CURRENTTAIL());  // flushes the line's output first
    return ChainFailure::NotStarted;
}

void HANDOVER(std::string_view program)
{
    Ending = true;
    const ChainFailure why = CHAINTO(program, dos::COMMANDTAIL());
    // Only when the next program cannot be started: end here, never retry.
    const std::string& crlf = Session.CrLf;
    Session.LocalMode = 1;
    const std::string text =
        (why == ChainFailure::TailTooLong ? "Command Line Too Long For " : "Could Not Start ") +
        std::string(program);
    CONPRINT(crlf + crlf + text + crlf);
    dos::TRACE(text);
    CLOSEEVERYTHING();
    endProcess();
}

void FAULTEXIT(std::string_view message)
{
    if (Ending) {
        // A fault while ending: the port is closed already or being closed; stop now.
        COMCLOSE();
        std::_Exit(0);
    }
    Ending = true;
    COMCLOSE();
    Session.LocalMode = 1;
    if (!message.empty()) {
        const std::string& crlf = Session.CrLf;
        CONPRINT(crlf + crlf + std::string(message) + crlf);
        dos::TRACE(message);
    }
    CLOSEEVERYTHING();
    endProcess();
}
