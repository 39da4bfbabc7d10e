// The node tag list: what the caller on this node has tagged for download, one line per
// entry in the home directory ({n}taglist.dat). A line is Name|SendPath|SourcePath; a line
// whose first character is "+" is a removed entry, an empty line is no entry. Live entries
// are numbered from 1 in file order. The editor's rewrite copy ({n}rtaglis.dat) and the flag
// file that keeps the list across a chain back from the request door ({n}extreq.fla) carry
// the node number too.
//
// Writers (listing pages, search, request door): APPENDTAG. Readers (download, editor):
// READTAGS or READTAGLINES. The editor: REWRITETAGS. The download and the start-up:
// DELETETAGS.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TaglistEntry {
    std::string Name;        // the file name as the caller saw it
    std::string SendPath;    // full path of the copy that is sent (deleted after a remote send)
    std::string SourcePath;  // full path of the file that is measured, copied and logged
};

// The taglist-empty flag: 1 after the editor showed a list without a live entry; every
// append by the door and the end of a download set it to 0. 0 when the program starts.
extern int TaglistEmpty;

// The separator between the fields.
constexpr char TagSeparator = '|';

// ---- lines ------------------------------------------------------------------------------
// True for a live entry's line: not empty, first character not "+".
bool TAGLIVE(std::string_view line);
// The fields of a live line, split at its first two separators (a missing separator leaves
// the fields after it empty). nullopt for a removed or empty line.
std::optional<TaglistEntry> PARSETAGLINE(std::string_view line);
// The line of an entry: the three fields joined by separators.
std::string TAGLINE(const TaglistEntry& e);
// True when the entry can be stored: no field holds the separator or a line break.
bool TAGSTORABLE(const TaglistEntry& e);
// A live line marked removed: "+" and the line with leading and trailing blanks removed.
std::string TAGREMOVED(std::string_view line);

// ---- the file -----------------------------------------------------------------------------
// DOS paths of the node's files in the home directory.
std::string TAGLISTPATH();
std::string RTAGLISTPATH();
std::string EXTREQPATH();

// True when the node tag list exists (it can be opened for reading).
bool TAGSEXIST();
// Appends one entry (the file is created when missing) and sets TaglistEmpty to 0. False,
// with nothing written, when the entry cannot be stored (TAGSTORABLE) or the file cannot be
// written.
bool APPENDTAG(const TaglistEntry& e);
// Every line of the list as it stands (empty when the list is missing).
std::vector<std::string> READTAGLINES();
// The live entries in file order (entry n is element n-1).
std::vector<TaglistEntry> READTAGS();
// Rewrites the list with removal marks: every live entry whose number (from 1) remove()
// chooses is marked removed, every other line is written as read. Through the rewrite copy,
// which then replaces the list with one rename. Nothing happens when the list is missing.
void REWRITETAGS(const std::function<bool(int number)>& remove);
// Deletes the list when it exists.
void DELETETAGS();

// Appends one line to the flag file (created when missing). False when it cannot be written.
bool APPENDEXTREQ(std::string_view line);
