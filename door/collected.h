// The offline requests the request door collected on this node and the door has not sent
// yet: {n}collect.lst in the home directory, one line per file: the held path (where the file
// waited: holding directory + "\" + name), its copy in the node directory and the request's
// record as it stood in the queue, separated by "|" (the record is all the text after the
// second, "|" included).
//
// They belong to the visit that collected them. Whatever of them is not sent goes back where
// it came from, the file into the holding directory and its record into the request queue,
// ready as before: when the node tag list is deleted without them sent (at a download's end,
// at a start-up that does not keep the list), when that visit ends (any way; the node tag
// list and its flag go with them), and when a start-up finds them left by a visit that ended
// without its end steps. So the requester collects them again at the next visit, on any
// node, and no other caller sees them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/taglist.h"

struct CollectedEntry {
    std::string HeldPath;  // holding directory + "\" + name, as freqsub.cnf gives it
    std::string CopyPath;  // node directory + "\" + name
    std::string Record;    // the request's line in the queue (stripped)
};

// The DOS path of the node's list.
std::string COLLECTEDPATH();
// The line of an entry, and an entry of a line (false for a line without two "|").
std::string COLLECTEDLINE(const CollectedEntry& e);
bool PARSECOLLECTED(std::string_view line, CollectedEntry& e);
// Every entry of the list in order (none when it is missing).
std::vector<CollectedEntry> READCOLLECTED();
// Adds an entry. False when it cannot be written.
bool NOTECOLLECTED(const CollectedEntry& e);
// A tagged file the door is done with (sent, or for a local caller copied out; or never
// tagged after all): the first entry whose copy is the tag's source goes. Nothing when none
// is.
void COLLECTEDDONE(const TaglistEntry& e);
// True when the node's list holds an entry.
bool COLLECTEDLEFT();
// Gives every entry back: its copy into the holding directory (a held file of that name that
// is there already stays, and the copy goes), its record into the queue. An entry whose file
// cannot be put back stays listed for a later try; one whose file is nowhere any more is
// dropped (noted on standard error). Makes the home directory current.
void RETURNCOLLECTED();
// The end of the visit: when the visit collected something, it goes back (RETURNCOLLECTED)
// and the node tag list and its flag, which name it, are deleted.
void ENDCOLLECTED();
