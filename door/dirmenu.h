// The CD list file (header and directory lines), the chosen CD's layout values and the
// directory menu.
#pragma once

#include <string>
#include <string_view>

// The list file's header: title ":" listing name ":" layout.
struct CdListHeader {
    std::string Title;
    std::string ListingName;
    std::string Layout;  // "IN", or the first three characters of an outtie layout
    std::string OuttieDir;
    std::string OuttieDrive;  // "D:" or empty
};

// One directory line of the list file.
struct CdListLine {
    std::string ListingName;  // outtie: the line's own listing name
    std::string Dir;          // as written (innie: may end in "@" + listing name)
    std::string Description;
};

constexpr int DirTableSize = 230;

// The chosen CD's layout values, set when the directory menu is drawn, cleared when the CD
// selection starts; the listing and search code read them.
extern std::string CdLayout;
extern std::string CdOuttieDir;
extern std::string CdOuttieDrive;
void CLEARLAYOUT();

// Header rules: false when the header lacks its two separators.
bool PARSELISTHEADER(std::string_view line, CdListHeader& header);
// An innie layout is one that reads "IN" in any case; every other one is outtie.
bool INNIELAYOUT(std::string_view layout);
// Directory line rules for the layout; false when the line lacks its separators.
bool PARSELISTLINE(std::string_view line, bool innie, CdListLine& entry);

// The six strings handed to the listing pages for one directory, in the order they go.
struct OpenDirArgs {
    std::string ListingName;  // the header's listing name
    std::string Second;       // innie: the directory as written; outtie: the outtie dir
    std::string Dir;          // the directory as written (innie) or the line's directory
    std::string OuttieDir;    // the outtie directory (empty for innie)
    std::string LineListing;  // outtie: the line's listing name; innie: empty
    std::string Description;  // the line's description
};
OpenDirArgs OPENDIRARGS(const CdListHeader& header, const CdListLine& entry, bool innie);
// True when the names of a directory's listing are plain DOS names that may become paths
// (listing names plain, directories made of plain names).
bool SAFEDIRARGS(const OpenDirArgs& args, bool innie);

void DIRMENU();
// A chosen CD whose list file has no valid header: the sysop gets a note, the caller a
// message and a key prompt (the visit goes on).
void LISTFILEUNREADABLE();
void CLRMENU();
// Hands directory n (1-based) to the listing pages.
void OPENDIR(int n);
