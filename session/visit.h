// The visit: one caller's stay in the door programs, from the BBS's hand-over to the return
// to the BBS, across the chains between them. Its time limit counts over the whole visit:
// the seconds used and the sysop's adjustments and credits go from program to program in the
// node's visit file in the door's home directory (four lines: the caller's name, a
// fingerprint of DOOR.SYS, the seconds used, MinutesAdjust). A program reads it at start and
// goes on with it when it names this caller and this DOOR.SYS; a chain rewrites it; every
// end of the visit removes it. DOOR.SYS is the BBS's file and is never written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The DOOR.SYS lines the session read (READDOORSYS), kept as a fingerprint (FNV-1a): the BBS
// writes the file afresh for every call (the call count and the minutes left change), so a
// visit file left by a program that was killed never passes for the next call of the same
// caller.
void VISITNOTEDROP(const std::vector<std::string>& lines);
// At a door program's start, the session open: path is the DOS path of the node's visit
// file (kept for the chain and the end). When the file holds this visit, the program goes on
// with its time: the session's start moves back by the seconds used before, and the
// adjustments come back. Otherwise a visit begins here; a file of another visit is removed.
void VISITRESUME(std::string_view path);
// True after VISITRESUME found this visit under way (this program was chained to).
bool VISITCONTINUED();
// Before a chain: writes the visit's time for the next program. Nothing when VISITRESUME has
// not run.
void VISITHANDOVER();
// A step of the program's own that the end of the visit runs first (nullptr: none). It runs
// once, after the port and the files are closed, and sends nothing to the caller; a failure
// in it is noted on standard error and ends nothing else.
void VISITENDSTEP(void (*step)());
// The end of the visit (every end of the session but a chain): the step, then the visit file
// removed. Runs once.
void VISITEND();

// For tests: forget the visit.
void VISITRESET();
