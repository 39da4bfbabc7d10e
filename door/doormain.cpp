// TARN2DOR: start-up, opening screen, main menu loop, hand-off to the side doors.
#include "door/doormain.h"

#include "door/collected.h"
#include "door/config.h"
#include "door/errexit.h"
#include "door/hooks.h"
#include "door/screens.h"
#include "door/services.h"
#include "door/userday.h"
#include "door/workfiles.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "session/chat.h"
#include "session/keys.h"
#include "session/serial/serial.h"
#include "session/session.h"
#include "session/values.h"
#include "session/visit.h"

int PendingAction = PendingNone;
std::string DoorCommandLine;

namespace {

std::string joinDir(std::string_view dir, std::string_view name)
{
    std::string p(dir);
    if (p.empty() || p.back() != '\\') p += '\\';
    return p + std::string(name);
}

// Reads a one-character answer at row, col (upper-cased, Enter ends it).
std::string oneKey(int row, int col)
{
    LOCATEXY(row, col);
    std::string answer(1, ' ');
    INPUTLINE(answer);
    return answer;
}

// The door configuration, the node directory it names, the node claimed for this program
// and the caller's daily kilobytes. Nothing of the node is touched before it is this
// program's.
void readConfiguration()
{
    READDOORCONFIG(SessionConfig.DoorConfigPath);
    DoorConfig.TempDirSpec = NODEDIRFOR(DoorConfig.TempDirSpec, Session.NodeNumber);
    NODECLAIM();
    Session.KDailyLimit = DAILYLIMIT(Session.SecurityLevel, DoorConfig.KPerSevenLevels);
}

// The zip comment file, copied into the node directory for the stamps of the sends. Without
// it the sysop is told and the caller goes back to the BBS.
void copyZipComment()
{
    const std::string& note = DoorConfig.ZipCommentFile;
    if (note.empty() || NOACCESS(note) == 1) {
        bios::CONOUT("\x07");
        const std::string text =
            "Sysop: The file: " + note + " is not in SubDir: " + DoorConfig.HomeDir;
        PRINTLINE(text, 1, 1);
        dos::TRACE(text);
        ANYKEY();
        RETURNTOBBS();
    }
    COPYFILE(joinDir(DoorConfig.HomeDir, note), joinDir(NODEDIR(), note));
}

// The node files a start begins without: no CD chosen, and no tags unless the request door
// flagged them. Tags are not kept either when the requests it collected are another visit's
// (left by one that ended without its end steps). What it collected goes back to the request
// queue with a list that is not kept.
void clearLastVisit()
{
    const std::string tags = NODETAGLIST();
    const std::string extreq = NODEEXTREQ();
    if (NOACCESS(extreq) == 1 || (!VISITCONTINUED() && COLLECTEDLEFT())) {
        if (NOACCESS(tags) == 0) dos::KILL(tags);
        RETURNCOLLECTED();
    }
    const std::string cdfile = NODECDFILE();
    if (NOACCESS(cdfile) == 0) dos::KILL(cdfile);
    if (NOACCESS(extreq) == 0) dos::KILL(extreq);
}

// The opening screen and its one key: Q goes back to the BBS, any other opens the menu.
void openingScreen()
{
    CLEARSCREEN();
    SENDFILE(HOMEPATH(Session.AnsiOn == 1 ? "opscg" : "opsc"));
    if (oneKey(16, 70) == "Q") RETURNTOBBS();
}

// The door's start once the session is open, under the error exit, and then the menu.
void startUp()
{
    BREAKOFF();
    readConfiguration();

    // What this node left when it was killed (the archive viewer's copy among it).
    SETDRIVE(DoorConfig.TempDrive);
    NODECLEANUP();

    ENTERHOME();
    RESUMEVISIT();
    copyZipComment();
    CLEARSCREEN();
    DAYRECORDSTART();
    ENTERHOME();
    clearLastVisit();
    openingScreen();
    MAINMENU();
}

void notAvailable()
{
    LOCATEPRINT(18, 1, NOTAVAILABLETEXT());
    NEWLINES(1);
    ANYKEY();
}

[[noreturn]] void activate(std::string_view text, std::string_view program)
{
    LOCATEPRINT(16, 3, text);
    HANDOFF(program);
}

}  // namespace

std::string NOTAVAILABLETEXT()
{
    return "\x1b[0;1;36m " + TRIMBLANKS(Session.SysopName) +
           " is not available at this time.  Thanks!";
}

void MAINMENU()
{
    for (;;) {
        if (PendingAction == PendingDirMenu) {
            DIRMENU();
            PendingAction = PendingNone;
        } else if (PendingAction == PendingTagEditor) {
            EDITTAGS();
            PendingAction = PendingNone;
        }

        ENTERHOME();
        CLEARSCREEN();
        SENDSCREEN("main");
        LOCATEXY(3, 39);
        PRINTLINE(Session.BbsName, 0, 1);
        STATUSBAR(2);

        const std::string answer = oneKey(14, 10);
        const char key = answer.empty() ? 0 : answer[0];
        switch (key) {
        case 'A': PICKCD(); break;
        case 'C': DIRMENU(); break;
        case 'V': EDITTAGS(); break;
        case 'S': FINDCD(); break;
        case 'Y': USERSTAT(); break;
        case 'D': DOWNLOAD(); break;
        case 'H': activate("Activating Help Module...  please wait.", "tarn2olh");
        case 'E': activate("Activating Last 16 Files Module...  please wait.", "tarn2fdl");
        case 'R': activate("Activating File Request Module... please wait.", "tarn2frq");
        case 'Q': RETURNTOBBS();
        case 'T': Session.AnsiOn = Session.AnsiOn == 1 ? 0 : 1; break;
        case 'P':
            if (Session.PageBell == 1)
                PAGESYSOP();
            else
                notAvailable();
            break;
        default: break;
        }
    }
}

void HANDOFF(std::string_view program)
{
    CHAINTO(program, DoorCommandLine);
    // Only when the side door cannot be started.
    dos::DosError e = dos::LASTERROR();
    throw dos::DosFault(e.Code ? e.Code : dos::ErrFileNotFound, e.Device,
                        "Cannot start " + std::string(program));
}

void DOORMAIN()
{
    // The session layer's start, then lines 9-11 of the session configuration.
    DoorCommandLine = OPENDOORPROGRAM();
    // From here every error goes to the error exit.
    GUARDED(startUp);
    RETURNTOBBS();
}
