// The request door: start-up, menu, new request, status, collecting, leaving.
#include "requests/reqdoor.h"

#include <exception>
#include <optional>

#include "door/cdselect.h"
#include "door/collected.h"
#include "door/config.h"
#include "door/doorutil.h"
#include "door/screens.h"
#include "door/services.h"
#include "door/taglist.h"
#include "pc/dos/dos.h"
#include "requests/queue.h"
#include "session/keys.h"
#include "session/session.h"

// Set from the configuration before the menu starts and not empty from then on; MOVEHELD and
// PREPREQ build the held paths from it.
std::string HoldingDir;
// Set by REQSTAT and not set back here, so one look at the status opens D for the rest of the run.
bool StatusShown = false;
// Set when REQSTAT lists at least one ready record of the caller; PREPREQ goes no further without
// it.
bool ReadyShown = false;

namespace {

// These go through colour() at every use and are not printed as they stand.
const char* const Cyan = "[0;1;36m";
const char* const White = "[0;1;37m";
const char* const Green = "[0;1;32m";
const char* const Red = "[0;1;31m";

std::string colour(const char* seq) { return ANSICOLOUR(seq); }

// Changes a to z only; other characters of a path stay as they are.
std::string upperCase(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// An input field of width characters at row, col.
std::string field(int row, int col, int width)
{
    LOCATEXY(row, col);
    // The length of the string gives the field its width. INPUTLINE leaves the answer in the same
    // string, which may come back empty.
    std::string answer(static_cast<size_t>(width), ' ');
    INPUTLINE(answer);
    return answer;
}

void promptEnd()
{
    LOCATEXY(20, 2);
    ANYKEY();
}

// The order counts: the status bar and the board's name are written over the screen just sent.
void drawScreen(const char* screen)
{
    CLEARSCREEN();
    SENDSCREEN(screen);
    STATUSBAR(2);
    LOCATEPRINT(3, 39, Session.BbsName);
}

// The catalogue lines of the CDs this caller may ask for: the title is the text before the
// first comma; a CD the caller could not choose in the door (security level, user list) is
// not offered, one that is not online is.
std::vector<std::string> catalogueTitles()
{
    std::vector<std::string> titles;
    for (const CatalogueLine& cd : READCATALOGUE(false)) {
        // A line without a comma is taken whole as the title, since find then gives npos.
        const std::string title = cd.Text.substr(0, cd.Text.find(','));
        if (!CDOPENTOCALLER(cd.Entry)) continue;
        // Tested here because ADDREQUEST writes the title into the line unchecked.
        if (!REQUESTFIELDOK(title)) {
            LOCALNOTE("cdsonlin.lst line " + std::to_string(cd.LineNo) +
                      ": a title holding \"|\" cannot be requested; skipped.");
            continue;
        }
        titles.push_back(title);
    }
    return titles;
}

}  // namespace

// Prepares the session and the node, then stays in REQMENU, which has no return of its own: the
// run ends through HANDOVER or through one of the fault exits below.
void REQUESTDOOR()
{
    OPENDOORPROGRAM();
    try {
        READDOORCONFIG(SessionConfig.DoorConfigPath);
        // Turns the directory setting just read into the one for this node, so it has to follow
        // READDOORCONFIG.
        DoorConfig.TempDirSpec = NODEDIRFOR(DoorConfig.TempDirSpec, Session.NodeNumber);
        NODECLAIM();
        RESUMEVISIT();
        // A request configuration without a holding directory serves nobody either.
        const std::optional<std::string> cfg = READREQUESTCONFIG();
        if (!cfg || cfg->empty()) {
            PRINTLINE(colour(Cyan) + "Requested files are not allowed at this time.", 1, 1);
            ANYKEY();
            // Control must not come back from here, as the next statement reads cfg, which may
            // hold nothing.
            HANDOVER("tarn2dor");
        }
        HoldingDir = *cfg;
        REQMENU();
    } catch (const std::exception& e) {
        FAULTEXIT(std::string("Request door: ") + e.what());
    } catch (...) {
        FAULTEXIT("Request door: unexpected error");
    }
}

// Each action returns here and the menu is drawn afresh; an unknown answer does the same. Only Q
// leaves, by way of HANDOVER, and a fault goes up to REQUESTDOOR.
void REQMENU()
{
    for (;;) {
        drawScreen("freq");
        const std::string answer = field(10, 10, 1);
        if (answer == "M")
            NEWREQ();
        else if (answer == "I")
            REQSTAT();
        else if (answer == "D")
            PREPREQ();
        else if (answer == "Q")
            LEAVEREQUESTS();
    }
}

// Collects the file name, the CD and a confirmation, and touches the records only in the last
// line, so giving up at any question leaves no half-made request.
void NEWREQ()
{
    // A name the queue's separator would split: its record could never be found again.
    if (!REQUESTFIELDOK(Session.UserName)) {
        drawScreen("oreq");
        LOCATEPRINT(6, 27, colour(Cyan) + "Sorry!  A name with \"|\" cannot be kept in the queue.");
        promptEnd();
        CLEARSCREEN();
        return;
    }
    MAKEQUEUE();
    // With four lines counted a fifth request is accepted, with five it is refused. Not-found
    // records count until D or Q drops them, ready ones until D does.
    const bool full = COUNTREQUESTS(Session.UserName) >= 5;
    drawScreen("oreq");
    LOCATEXY(6, 27);
    if (full) {
        LOCATEPRINT(6, 27, colour(Cyan) + "Sorry!  Request queue (5 Files MAX) is full.");
        LOCATEPRINT(7, 27, colour(Cyan) + "No more requests possible until queue is empty.");
        promptEnd();
        CLEARSCREEN();
        return;
    }
    LOCATEPRINT(6, 27, colour(Cyan) + "What is the name of the file you want?");
    DOORPAUSE(1);
    // The 40 blanks cover the 38 characters of the question, so the input field opens on a clear
    // row.
    LOCATEPRINT(6, 27, std::string(40, ' '));
    // Twelve characters hold the longest 8.3 name: eight, the dot and three.
    const std::string file = field(6, 27, 12);
    if (file.empty()) return;
    if (!REQUESTNAMEOK(file)) {
        LOCATEPRINT(7, 27, colour(Cyan) + "That file name cannot be used here.");
        promptEnd();
        return;
    }
    LOCATEXY(7, 27);
    LOCATEPRINT(7, 27, colour(Cyan) + "Name of the CDRom where file exists?");
    DOORPAUSE(1);

    std::string chosen;
    // Offers the titles one by one on the same row. Anything but "Y" moves on to the next, and
    // running out of titles leaves chosen empty, which ends the request.
    for (const std::string& title : catalogueTitles()) {
        LOCATEPRINT(7, 27, std::string(45, ' '));
        LOCATEPRINT(7, 27,
                    colour(White) + "Is it " + colour(Green) + title + colour(White) + "? [" +
                        colour(Red) + "y/N" + colour(White) + "]: ");
        std::string a(1, ' ');
        INPUTLINE(a);
        if (a == "Y") {
            chosen = title;
            break;
        }
    }
    if (chosen.empty()) return;

    LOCATEPRINT(12, 2,
                colour(Green) + "You have selected " + colour(White) + "[" + colour(Red) + file +
                    colour(White) + "]" + colour(Green) + " on CDRom: " + colour(White) + "[" +
                    colour(Red) + chosen + colour(White) + "].");
    LOCATEPRINT(14, 2,
                colour(Green) + "Is this correct? " + colour(White) + "[" + colour(Red) + "Y/n" +
                    colour(White) + "]: ");
    std::string a(1, ' ');
    INPUTLINE(a);
    // Enter means yes here, unlike at the CD question, where it means no. Any other answer drops
    // the request without a message.
    if (a == "Y" || a.empty()) ADDREQUEST(Session.UserName, chosen, file);
}

void REQSTAT()
{
    // Set even when nothing is listed, so that D then answers with its "no file requests filled
    // yet" text and not with the advice to look here first.
    StatusShown = true;
    LOCATEXY(12, 1);
    bool listed = false;
    for (const std::string& raw : READQUEUE()) {
        if (!CALLERREQUEST(raw, Session.UserName)) continue;
        // Stripped before REQUESTSTATE sees it, because a blank after "OK" would make a ready
        // record look pending.
        const std::string line = STRIPREQUEST(raw);
        const RequestRecord r = SPLITREQUEST(line);
        const std::string head = colour(Green) + " Your request: " + colour(White) + "[" +
                                 colour(Red) + r.FileName + colour(White) + "]" + colour(Green);
        const bool ansi = Session.AnsiOn == 1;
        switch (REQUESTSTATE(line)) {
        case RequestState::Ready:
            PRINTLINE(ansi ? head + " is now ready."
                           : " Your request:  [" + r.FileName + "] is now ready.",
                      0, 1);
            ReadyShown = true;
            break;
        case RequestState::NotFound:
            PRINTLINE(ansi ? head + " was not found on the CD: " + colour(White) + "[" +
                                 colour(Red) + r.CdTitle + colour(White) + "]."
                           : " Your request: [" + r.FileName + "] was not found on the CD: [" +
                                 r.CdTitle + "].",
                      0, 1);
            break;
        case RequestState::Pending:
            PRINTLINE(ansi ? head + " is still pending."
                           : " Your request: [" + r.FileName + "] is still pending.",
                      0, 1);
            break;
        }
        listed = true;
    }
    if (!listed) LOCATEPRINT(12, 1, "You have no files on request at this time.");
    promptEnd();
}

// Moves one held file to the node's directory in steps: copy, compare sizes, note, tag, and only
// then delete the held file. A step that fails before the deletion returns false with the held
// file still in place, so the record can be tried again.
bool MOVEHELD(const std::string& record)
{
    const std::string file = SPLITREQUEST(record).FileName;
    // The name was read from the queue, so it is tested before it becomes part of a path.
    if (!REQUESTNAMEOK(file)) return false;
    const std::string held = REQUESTPATH(HoldingDir, file);
    const std::string copy = REQUESTPATH(NODEDIR(), file);
    if (NOACCESS(held) == 1) return false;
    const std::optional<std::string> heldFull = dos::FULLPATH(held);
    const std::optional<std::string> copyFull = dos::FULLPATH(copy);
    // This return also comes before the cleanup at the end: if both paths were the same file,
    // deleting the "copy" there would delete the held file.
    if (!heldFull || !copyFull || *heldFull == *copyFull) return false;  // nothing would be moved
    bool complete = false;
    try {
        COPYFILENOCHECK(held, copy);
        const int64_t want = dos::FILELEN(held);
        // A negative length is no match: two failed length queries would otherwise compare equal
        // and pass as a complete copy.
        complete = want >= 0 && dos::FILELEN(copy) == want;
    } catch (const std::exception&) {
        complete = false;
    }
    // Noted as this visit's before it is tagged, so that it goes back if it is not sent.
    const TaglistEntry tag{file, REQUESTPATH(upperCase(HoldingDir), file), copy};
    if (complete && NOTECOLLECTED({*heldFull, *copyFull, STRIPREQUEST(record)})) {
        if (APPENDTAG(tag)) {
            APPENDEXTREQ("Offline request collected");
            dos::KILL(held);
            return true;
        }
        // The visit's note exists but the tag does not, so the note is settled before the copy it
        // names is deleted.
        COLLECTEDDONE(tag);
    }
    // A broken copy is no file for the caller; the held file stays for another try.
    if (dos::EXISTS(copy) && !dos::ISDIR(copy)) dos::KILL(copy);
    return false;
}

// Works through the caller's ready records as the queue stood at the start and gathers the
// finished ones in done; the queue itself changes only in the purge at the end.
void PREPREQ()
{
    if (!StatusShown) {
        LOCATEPRINT(12, 2, colour(Green) + "Please check to see your requests' status...");
        promptEnd();
        return;
    }
    if (!ReadyShown) {
        LOCATEPRINT(12, 2,
                    colour(Green) + "You have no file requests filled yet...  Please be patient!");
        promptEnd();
        return;
    }
    LOCATEPRINT(12, 2,
                colour(Green) + "Preparing your requested files for downloading...  Please wait.");
    DOORPAUSE(2);
    MAKEQUEUE();
    // The ready records done with: those whose files were moved, and those with no held file
    // to lose. One whose held file is there but could not be moved stays for another try.
    std::vector<std::string> done;
    for (const std::string& raw : READQUEUE()) {
        if (!CALLERREQUEST(raw, Session.UserName)) continue;
        const std::string line = STRIPREQUEST(raw);
        if (REQUESTSTATE(line) != RequestState::Ready) continue;
        const std::string file = SPLITREQUEST(line).FileName;
        NEWLINES(1);
        if (MOVEHELD(line)) {
            PRINTLINE(colour(Cyan) + " Your file: " + file + " is now available for downloading.",
                      0, 1);
            done.push_back(line);
        } else {
            if (Session.AnsiOn == 1)
                PRINTLINE(colour(Cyan) + " Hmmm...  your file: " + file +
                              " is not where it should be.  Tell Sysop!",
                          1, 1);
            else
                PRINTLINE(
                    " Hmmm... your file: " + file + " is not where it should be.  Tell Sysop!", 1,
                    1);
            // The name is tested first, so an unusable one is dropped from the queue without being
            // made into a path. A held file that still exists keeps its record ready for the next
            // D.
            if (!REQUESTNAMEOK(file) || !dos::EXISTS(REQUESTPATH(HoldingDir, file)))
                done.push_back(line);
        }
        PRINTLINE(" ", 0, 0);
        ANYKEY();
    }
    NEWLINES(1);
    PRINTLINE(" You should now exit back to the main cdrom door to download your requested", 0, 1);
    PRINTLINE(" files via the 'D)ownload' command.  Thanks for using the offline request", 0, 1);
    PRINTLINE(" module.  Keep in mind that offline requests require a special effort by", 0, 1);
    PRINTLINE(" your sysop, so be sure to thank him and don't abuse this service.", 1, 1);
    NEWLINES(1);
    ANYKEY();
    // Comes after the last key prompt. If the run ends before this line, the records are still in
    // the queue although their files were moved, a case RETURNREQUESTS allows for by not adding
    // such lines twice.
    PURGECOLLECTED(Session.UserName, done);
}

// The purge comes first because HANDOVER gives control to the main door. Pending and ready records
// stay for a later visit.
void LEAVEREQUESTS()
{
    PURGENOTFOUND(Session.UserName);
    HANDOVER("tarn2dor");
}
