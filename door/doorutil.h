// Small helpers of the door's screens: the timed pause and notes for the sysop.
#pragma once

#include <string_view>

// Waits seconds of session time; a key pressed at the local keyboard ends the pause early
// (the key stays queued). Serves nothing else.
void DOORPAUSE(int seconds);
// Shows a note for the sysop on row 23 of the local screen only (the caller sees nothing),
// cut at a word to the row's 79 columns; the cursor stays where it was. The whole note also
// goes to standard error (dos::TRACE), so a headless node leaves it in the BBS's log.
void LOCALNOTE(std::string_view text);
// The same on row 23 only, nothing on standard error: a label of what the local screen shows
// (a record for the sysop is a LOCALNOTE).
void LOCALLABEL(std::string_view text);
// The note as row 23 shows it: 79 columns, a longer text cut at its last blank that fits.
std::string NOTEROW(std::string_view text);
// Inside a long read (a huge tag list or lock.lst): checks a remote caller's carrier at most
// every 200 ms of real time, so that a caller who hung up ends the session (CARRIERLOST)
// instead of leaving the node reading for nobody. Cheap enough to call for every line.
void READINGCHECK();
