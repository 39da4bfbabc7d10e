// The sysop page and the sysop chat. The page rings for about 30 seconds while the caller
// sees dots; the sysop answers with Ctrl-F10, which opens the chat. The chat is one text
// stream on both screens: the sysop's text in green, the caller's in white, words wrapped at
// column 76; its time is given back to the caller. GETKEY opens a chat on the sysop's F10.
#pragma once

#include <cstdint>
#include <string>

// ---- the chat's module state (shared with WRAPCHATWORD) ----
extern int16_t ChatWrapCol;   // the wrap column, 76
extern int16_t ChatCol;       // characters on the current chat line
extern std::string ChatWord;  // the word being typed (since the last blank, backspaces applied)
extern int16_t ChatWordOn;    // a word is being followed; 0 after a line end until a blank

// Pages the sysop: 30 turns of a dot and a bell to the caller (and the speaker's two-tone
// call on even turns). Returns when the page is answered (Ctrl-F10, into a chat), aborted
// (Ctrl-K from either side) or over ("... is not in at the moment.").
void PAGESYSOP();
// Runs a chat until Escape or Ctrl-X from either side; the minutes it took are credited.
void SYSOPCHAT();
// One character of the chat stream: 8 (or 127), 13, 32-255.
void CHATCHAR(int ch);
// Moves the word being typed to a new line.
void WRAPCHATWORD();
