// The door's file services: drive selection, free space, the file copy (with the door's
// free-space check, and the plain form the other programs use), free file numbers and the
// node lock that keeps the nodes from reading the CD drive at the same time.
#pragma once

#include "common/filecopy.h"

#include <cstdint>
#include <string>
#include <string_view>

// Makes the drive named by the first character of path current (a-z upper-cased). A
// character that names no drive, or an empty path, changes nothing. The door's own form, a
// global routine as the door's others are; the sysop tools' dosdir::SETDRIVE
// (catalog/dosdir.h) is the same but for an empty text, which is an error there. Both end
// in dos::SETDRIVE, the DOS call on a drive letter.
void SETDRIVE(std::string_view path);

// Free bytes on the drive named by the first character of drive (at most 2^31-1); -1 when
// drive is empty or names no drive. A full disk (0) also sounds the local bell.
int32_t FREEBYTE(std::string_view drive);

// The door's copy: refuses (and ends the session with the sysop alert) when the source is
// not smaller than the free space of the node directories' drive (door configuration slot
// 4); otherwise copies source to destination in pieces of at most 4096 bytes. Copying a file
// onto itself leaves it unchanged. A source that cannot be read or a destination that cannot
// be written throws DosFault; a copy that fails once the destination was opened deletes it,
// so no partial file is left.
void COPYFILE(std::string_view source, std::string_view destination);
// The plain copy (request door, request filler, wildcard copy) is COPYFILENOCHECK.

// The lowest file number not in use.
int FREECHAN();

// The wait text shown while another node holds the node lock (39 characters).
extern const char* const NodeWaitText;

// The node lock (off when door configuration slot 17 reads "NONE"). Callers use it in one
// order: NODEWAIT, NODELOCK, the copy from the CD drive (or the view of a file on it),
// NODEFREE. Exclusion is an OS lock on w.lck in the home directory, tried every 2 seconds
// while the wait text shows; w.now is the marker of the node that holds it. A node that dies
// drops the OS lock with its process; the next holder removes the w.now it left.
void NODEWAIT();
void NODELOCK();
void NODEFREE();
// A copy from the CD drive under the node lock: NODEWAIT, NODELOCK, COPYFILE, NODEFREE. The
// lock is released on every way out of the copy, a failing one included. A working copy (the
// default) in the node directory is noted first, so that the next start-up removes it when
// this node dies before it is deleted; a copy meant to stay (a local caller's download) is not.
void LOCKEDCOPY(std::string_view source, std::string_view destination, bool workCopy = true);
// True while this process holds the node lock.
bool NODEHELD();

// The node in use: every door program holds {n}inuse.lck in the home directory (an OS lock,
// never deleted; the door configuration must be read) from its start-up, before it touches
// any file of the node, to its end, and hands it on across its chains. A start on a node
// that another door program serves is refused here: a line on standard error, a short
// message to its caller, back to the BBS, nothing of the node touched. A holder that dies
// drops the lock with its process.
void NODECLAIM();
// The lock file's name in the home directory for a node.
std::string NODEINUSEFILE();

// For tests: replaces the free-space query behind FREEBYTE (nullptr restores it).
void SETFREESPACEPROBE(int64_t (*probe)(char letter));
