// TARN2FRQ, the request door: a side door chained to from the door's main menu. M places a
// request for a file on one of the sysop's CDs (at most five per caller), I shows the state
// of the caller's requests, D moves the files the sysop found into the node directory and
// the node tag list, Q drops the caller's not-found requests and chains back to the door.
#pragma once

#include <string>

// The whole program. Never returns.
[[noreturn]] void REQUESTDOOR();

// The menu loop, the keys' routines and the way back (for tests of one visit).
[[noreturn]] void REQMENU();
void NEWREQ();
void REQSTAT();
void PREPREQ();
[[noreturn]] void LEAVEREQUESTS();

// The visit's state.
extern std::string HoldingDir;  // line 1 of freqsub.cnf
extern bool StatusShown;        // I ran during this visit
extern bool ReadyShown;         // I listed a ready request during this visit

// Moves the held file of one ready record (its stripped line) into the node directory:
// copies it there and, only once the copy is complete, noted as collected in this visit and
// its tag line written, deletes it from the holding directory. False (the held file
// untouched, no partial copy left) when it is not held or cannot be moved.
bool MOVEHELD(const std::string& record);
