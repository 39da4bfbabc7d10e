// Small helpers of the door's screens: the timed pause and notes for the sysop.
#pragma once

#include <string_view>

// Waits seconds of session time; a key pressed at the local keyboard ends the pause early
// (the key stays queued). Serves nothing else.
void DOORPAUSE(int seconds);
// Shows a note for the sysop on row 23 of the local screen only (the caller sees nothing);
// the cursor stays where it was.
void LOCALNOTE(std::string_view text);
// LOCALNOTE, and the same line on standard error for the sysop's records unless standard
// error is a terminal (where it would spoil the console screen).
void SYSOPNOTE(std::string_view text);
