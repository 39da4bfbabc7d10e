// The work behind each file of a download: the ZIP comment stamp, the transfer batch file
// that runs dsz, the success flag, the download logs, the day-record credit and the batch
// file that runs PATHMEND. The batch files and the flag carry the node number in front of
// their names ({n}dn.bat, {n}ok.fla, {n}pmnd.bat) in the home directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/taglist.h"

// One file of a download run: the entry, its size in bytes, the protocol key (Z, X, 1, Y).
struct DownloadItem {
    TaglistEntry Entry;
    int64_t Size = 0;
    char ProtocolKey = 'Z';
};

// ---- formats ------------------------------------------------------------------------------
// The protocol part of the dsz command line, with its blanks (" ha both sz -r " for Z);
// empty for a key that names no protocol.
std::string PROTOCOLPART(char key);
// "dsz portx " + the port argument (trimmed) + the protocol part + the send path.
std::string DSZCOMMAND(char key, std::string_view portArg, std::string_view sendPath);
// The nine lines of the transfer batch file; okName is the flag file's name that its
// delete line names.
std::vector<std::string> TRANSFERBATCH(std::string_view dszCommand, std::string_view okName);
// A line of the download log or the failed-download log: user (control characters as
// blanks), HH:MM:SS, MM-DD-YYYY, source path, protocol key and outcome, joined by single
// blanks.
std::string DOWNLOADLOGLINE(std::string_view user, std::string_view time, std::string_view date,
                            std::string_view source, char key, std::string_view outcome);
// PATHMEND's command line: -file -drive -dir -user -bytes.
std::string MENDARGS(std::string_view fileName, std::string_view drive, std::string_view dir,
                     std::string_view user, int64_t bytes);
// The four lines of the crediting batch file.
std::vector<std::string> MENDBATCH(std::string_view homeDrive, std::string_view homeDir,
                                   std::string_view mendArgs);
// True when the name may go into the crediting batch file: none of < > | % -, no control
// character.
bool MENDNAMEOK(std::string_view name);
// k + bytes / 1024, rounded to the nearest whole number (an exact half to the even one),
// held within 32 bits.
int32_t KCREDIT(int32_t k, int64_t bytes);

// Names of the node's working files in the home directory.
std::string TRANSFERBATCHNAME();  // {n}dn.bat
std::string OKFLAGNAME();         // {n}ok.fla
std::string MENDBATCHNAME();      // {n}pmnd.bat

// ---- routines -------------------------------------------------------------------------------
// Stamps the zip comment file's text into the copy at sendPath when name ends "ZIP" (any
// case); a note on the local screen only. The home directory is current afterwards.
void ZIPNOTE(std::string_view sendPath, std::string_view name);
// Creates the success flag, writes the transfer batch file and, for a remote caller, runs it;
// a failed send (the flag gone, or a command interpreter that could not be run) is logged
// through RECORDBAD; the sent copy is deleted after a remote send.
void TRANSFER(const DownloadItem& item);
// True while the success flag exists.
bool OKFLAGSET();
// Deletes the success flag when it exists.
void OKFLAGCLEAR();
// A sent file: the day record, the download log, KDownloaded.
void RECORDOK(const DownloadItem& item);
// A failed send: the failed-download log.
void RECORDBAD(const DownloadItem& item);
// PATHMEND for a sent file (not for the sysop, not for a name MENDNAMEOK refuses, not when
// its command line does not fit in a DOS command tail: the sysop's note says so).
void RUNMEND(const DownloadItem& item);
