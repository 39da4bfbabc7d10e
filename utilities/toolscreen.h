// The sysop tools' screen and keyboard: DOS console output through the console layer (drawn
// on the sysop's terminal, or plain text on standard output when headless), PC colours,
// the beep, timed pauses that a key ends early, and answers typed at the keyboard (headless:
// lines of standard input, whose end is an empty answer).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Every tool's main calls this first, after dos::STARTUP.
void TOOLSTART();
void TOOLCLS();
// The PC text colour 0-15 (7 grey, 10 light green, 12 light red, 14 yellow).
void TOOLCOLOR(int colour);
// The text and a line end, shown at once.
void TOOLPRINT(std::string_view text);
void TOOLBEEP();
// Waits the seconds given; a key ends the wait early (and is used up).
void TOOLPAUSE(int seconds);
// Shows the prompt and reads an answer up to Enter; the empty text when the input ended.
std::string TOOLASK(std::string_view prompt);
// One line for the sysop's log on standard error (unless that is a terminal).
void TOOLERROR(std::string_view text);
