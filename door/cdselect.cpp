// The CD selection: reads the catalogue, shows the CDs this caller may see in two columns
// and copies the chosen CD's list file to the node CD file.
#include "door/cdselect.h"

#include <cmath>

#include "door/config.h"
#include "door/dirmenu.h"
#include "door/services.h"
#include "door/doorutil.h"
#include "door/screens.h"
#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/session.h"
#include "session/values.h"

// Refilled by each drawSelection. State here may differ from the catalogue: it is lowered to "-"
// when the caller is not on the CD's user list, and PICKCD relies on that.
CdCatalogEntry CdTable[CdTableSize + 1];
// An index into CdTable, so it means something only while the table still holds the drawing the
// choice was made from.
int ChosenCd = 0;

namespace {

std::string titleColour(const std::string& state)
{
    if (state == "OK") return ANSICOLOUR("[0;1;32m");
    if (state == "RO") return ANSICOLOUR("[0;1;35m");
    return ANSICOLOUR("[0;35m");  // "-" and any state that cannot be chosen
}

// A catalogue entry whose names may become paths: list and user list files plain DOS names
// in the home directory, the drive a letter and a colon.
bool entryUsable(const CdCatalogEntry& e)
{
    const std::string list = TRIMBLANKS(e.ListFile);
    if (!dos::PLAINNAME(list)) return false;
    if (e.UserListFile != "*" && !dos::PLAINNAME(TRIMBLANKS(e.UserListFile))) return false;
    const std::string drive = TRIMBLANKS(e.Drive);
    return drive.size() == 2 && drive[1] == ':' &&
           ((drive[0] >= 'A' && drive[0] <= 'Z') || (drive[0] >= 'a' && drive[0] <= 'z'));
}

// One CD's row in the two columns of the selection screen: CDs 1-17 on the left, the
// rest on the right, rows 4 to 20.
void showEntry(int n, const CdCatalogEntry& e)
{
    // The row wraps after 17 CDs: CD 17 lands on row 20 of the left column, CD 18 on row 4 of the
    // right one and CD 34 on row 20 there.
    const int row = 4 + (n - 1) % 17;
    const int base = n <= 17 ? 10 : 47;
    LOCATEPRINT(row, base - 5, ANSICOLOUR("[0;1;37m") + ENTRYLABEL(n));
    LOCATEPRINT(row, base, titleColour(e.State) + e.Title);
    LOCATEPRINT(row, base + 27, ANSICOLOUR("[0;1;33m") + e.State);
}

// Draws the selection screen; returns how many CDs were shown. A CD whose user list does
// not name the caller is shown with the state "-".
int drawSelection()
{
    CLEARSCREEN();
    // A redraw may show fewer CDs than the last one, so old entries are blanked first.
    for (auto& e : CdTable) e = CdCatalogEntry{};
    SENDSCREEN("cdsonlin");
    STATUSBAR(2);

    int shown = 0;
    bool overflow = false;
    for (CatalogueLine& cd : READCATALOGUE(true)) {
        CdCatalogEntry& e = cd.Entry;
        // This test comes first, so a CD above the caller's level takes no number on the screen
        // and causes no note.
        if (Session.SecurityLevel < LEADVALUE(e.MinLevel)) continue;
        if (!entryUsable(e)) {
            LOCALNOTE("cdsonlin.lst line " + std::to_string(cd.LineNo) +
                      " names a file or drive that is not a plain DOS name; skipped.");
            continue;
        }
        // Only CDs that passed the tests above count towards the limit. The loop goes on rather
        // than stopping, so unusable entries further down still get their note.
        if (shown == CdTableSize) {
            overflow = true;
            continue;
        }
        ++shown;
        // State is tested first, so a user list is read only for a CD that could be chosen. The
        // change must come before the entry is copied to CdTable.
        if ((e.State == "OK" || e.State == "RO") && e.UserListFile != "*" &&
            !USERLISTED(TRIMBLANKS(e.UserListFile), Session.UserName))
            e.State = "-";
        CdTable[shown] = e;
        showEntry(shown, e);
    }
    if (overflow)
        LOCALNOTE("cdsonlin.lst shows more than 34 CDs to this caller; only 34 are offered.");
    return shown;
}

}  // namespace

std::vector<std::string> CATALOGFIELDS(std::string_view line)
{
    std::vector<std::string> fields;
    // The value line.size() + 1 for i means that no field is left, while line.size() means that
    // one empty field follows. For "A," the comma moves i to 2, the length, so a second, empty
    // field is added and only then i becomes 3.
    size_t i = 0;
    while (true) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::string field;
        if (i < line.size() && line[i] == '"') {
            size_t close = line.find('"', i + 1);
            // A quote that is never closed takes the rest of the line as the field. That leaves i
            // one past the end, hence the std::min in the search for the comma.
            if (close == std::string_view::npos) close = line.size();
            field = std::string(line.substr(i + 1, close - i - 1));
            i = close + 1;
            // Text between the closing quote and the next comma is dropped, so "A"x,B gives the
            // fields A and B. Blanks inside the quotes are kept.
            size_t comma = line.find(',', std::min(i, line.size()));
            i = comma == std::string_view::npos ? line.size() + 1 : comma + 1;
        } else {
            size_t comma = line.find(',', i);
            if (comma == std::string_view::npos) {
                field = std::string(line.substr(std::min(i, line.size())));
                i = line.size() + 1;
            } else {
                field = std::string(line.substr(i, comma - i));
                i = comma + 1;
            }
            while (!field.empty() && field.back() == ' ') field.pop_back();
        }
        fields.push_back(field);
        if (i > line.size()) break;
    }
    return fields;
}

std::vector<CatalogueLine> READCATALOGUE(bool noteBroken)
{
    std::vector<CatalogueLine> cds;
    const int f = dos::FREEFILE();
    dos::OPEN(f, "cdsonlin.lst", dos::OpenMode::Input);
    std::string line;
    int lineNo = 0;
    while (dos::LINEINPUT(f, line)) {
        ++lineNo;
        const std::vector<std::string> fields = CATALOGFIELDS(line);
        // An empty line still splits into one empty field, which is why a single blank field is
        // passed over without a note.
        if (fields.size() == 6) {
            cds.push_back(
                {lineNo,
                 line,
                 {fields[0], fields[1], fields[2], UPPERCASE(fields[3]), fields[4], fields[5]}});
        } else if (noteBroken && !(fields.size() == 1 && TRIMBLANKS(fields[0]).empty())) {
            LOCALNOTE("cdsonlin.lst line " + std::to_string(lineNo) +
                      " is not six fields; skipped.");
        }
    }
    dos::CLOSE(f);
    return cds;
}

int ANSWERNUMBER(std::string_view answer, double* value)
{
    const double v = LEADVALUE(answer);
    if (value) *value = v;
    // The range is checked before the cast, because converting a double that does not fit an int
    // is undefined. Such an answer returns 0, while *value keeps the large number.
    if (!(v > -2147483648.0 && v < 2147483647.0)) return 0;
    return static_cast<int>(std::nearbyint(v));
}

bool USERLISTED(std::string_view listfile, std::string_view username)
{
    if (NOACCESS(listfile) == 1) return true;
    // The name must fill the whole line. Lines are not trimmed, so a blank after a name in the
    // list keeps it from matching.
    const std::string want = UPPERCASE(username);
    const int f = dos::FREEFILE();
    if (!dos::TRYOPEN(f, listfile, dos::OpenMode::Input)) return true;
    std::string line;
    bool found = false;
    while (!found && dos::LINEINPUT(f, line)) found = UPPERCASE(line) == want;
    dos::CLOSE(f);
    return found;
}

bool CDOPENTOCALLER(const CdCatalogEntry& e)
{
    if (Session.SecurityLevel < LEADVALUE(e.MinLevel)) return false;
    return e.UserListFile == "*" || USERLISTED(TRIMBLANKS(e.UserListFile), Session.UserName);
}

std::string CHOSENDRIVE()
{
    if (ChosenCd < 1 || ChosenCd > CdTableSize) return "";
    return TRIMBLANKS(CdTable[ChosenCd].Drive);
}

void PICKCD()
{
    CLEARLAYOUT();
    GOHOME();
    // The file of an earlier choice goes first, so that leaving with Q, or with no CD to show,
    // ends without a node CD file. Callers take its existence as the sign of a choice.
    if (NOACCESS(NODECDFILE()) == 0) dos::KILL(NODECDFILE());

    int shown = drawSelection();
    while (true) {
        if (shown == 0) {
            LOCATEPRINT(22, 36, "Sorry, you have no CDRom access.");
            DOORPAUSE(2);
            LOCATEPRINT(22, 36, std::string(31, ' '));
            return;
        }
        LOCATEXY(22, 36);
        PRINTLINE(" ", 0, 0);
        LOCATEXY(22, 36);
        std::string answer(3, ' ');
        INPUTLINE(answer);
        double v = 0;
        const int n = ANSWERNUMBER(answer, &v);
        // The unrounded value decides between a complaint and a redraw. ".3" rounds to 0 but is
        // above 0, so it gets the "Oops"; 34.6 rounds to 35 and fails the test against shown. "0",
        // "35" and plain text skip this block.
        if (v > 0 && v < 35) {
            if (n >= 1 && n <= shown && (CdTable[n].State == "OK" || CdTable[n].State == "RO")) {
                ChosenCd = n;
                COPYFILE(TRIMBLANKS(CdTable[n].ListFile), NODECDFILE());
                return;
            }
            LOCATEPRINT(22, 36, "Oops!  Please select an 'OK' CDRom.");
            DOORPAUSE(1);
            LOCATEPRINT(22, 36, std::string(36, ' '));
            continue;
        }
        if (answer == "Q") return;
        // Any other answer reads the catalogue again, so shown may change, even to 0, which the
        // top of the loop then handles.
        shown = drawSelection();
    }
}
