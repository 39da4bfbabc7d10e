// The node's working files: the door's own names in the node directory, the list of copies
// the node made there, and the start-up clean-up of what a node that was killed left behind.
#pragma once

#include <string>
#include <string_view>

// Working names in the node directory that no caller's choice can replace: the copy a text
// file from the CD is viewed from, and the directory the archive viewer extracts a member
// into (so that a file or member named like one of the node's own files, the zip comment
// copy among them, never replaces it). Both exist only while their view runs.
extern const char* const ViewCopyName;  // VIEW.TMP
extern const char* const UnzipDirName;  // UNZIP.TMP

// The node directory + "\" + name.
std::string NODEPATH(std::string_view name);

// Notes a copy that is about to be made at destination when it lies in the node directory
// ({n}copies.lst in the home directory, one line each), so that the next start-up removes it
// if this node dies before it deletes it.
void NOTEWORKCOPY(std::string_view destination);

// Empties a working directory of its files and removes it (nothing when it is missing).
void REMOVEWORKDIR(std::string_view dir);

// Start-up: removes what a node killed in the middle of its work left: the copies noted in
// {n}copies.lst (except the files a kept tag list still sends from), the viewers' working
// files, and {n}dn.bat, {n}ok.fla, {n}pmnd.bat and {n}rtaglis.dat in the home directory. The
// node's configuration must be read (node directory formed).
void NODECLEANUP();
