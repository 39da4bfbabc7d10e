// The CD catalogue (cdsonlin.lst) and the CD selection screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One CD of the catalogue: six comma-separated fields.
struct CdCatalogEntry {
    std::string Title;
    std::string MinLevel;      // kept as written; read as a number
    std::string ListFile;      // the CD's list file in the home directory
    std::string State;         // "OK", "RO" or "-" (upper-cased)
    std::string Drive;         // "E:"
    std::string UserListFile;  // "*" or a user list file in the home directory
};

constexpr int CdTableSize = 34;

// The CDs shown in the last drawing of the selection screen, entries 1-34 (index 0 unused).
extern CdCatalogEntry CdTable[CdTableSize + 1];
// The entry the caller chose last (0: none yet).
extern int ChosenCd;

// Splits one catalogue line into its fields: commas separate, a field in double quotes may
// hold commas (the quotes go), leading blanks of a field are dropped.
std::vector<std::string> CATALOGFIELDS(std::string_view line);
// One CD line of cdsonlin.lst: its number in the file, its text as written, and its entry
// (the state upper-cased).
struct CatalogueLine {
    int LineNo = 0;
    std::string Text;
    CdCatalogEntry Entry;
};
// The CD lines of the catalogue, in file order: the lines of six fields. Blank lines are
// passed over; with noteBroken every other line that is not six fields gets a note to the
// sysop. A catalogue that cannot be opened is an error.
std::vector<CatalogueLine> READCATALOGUE(bool noteBroken);
// The number an answer begins with, rounded to the nearest whole number (a half to the
// even neighbour); 0 when it begins with none.
int ANSWERNUMBER(std::string_view answer, double* value = nullptr);
// True when the caller's name stands in the user list file (any letter case). A list that
// cannot be opened restricts nobody.
bool USERLISTED(std::string_view listfile, std::string_view username);

// True when the CD is open to this caller as the selection judges it: the security level
// reaches its MinLevel, and its user list (unless "*") names the caller. The CD's own state
// is not looked at (the request door offers CDs that are not online).
bool CDOPENTOCALLER(const CdCatalogEntry& e);

// The CD selection: returns when a CD was chosen, Q was answered, or the caller may see no
// CD. Afterwards a CD is chosen exactly when the node CD file exists.
void PICKCD();

// The drive of the chosen CD ("E:"), "" when none is chosen.
std::string CHOSENDRIVE();
