// The console of a DOS console program (the sysop's tools): console output, line input and
// key waits.
//
// On a terminal, output goes through the ANSI console driver (bios::CONOUT) into the screen
// model that is drawn there, and input comes from the console's keyboard. Headless
// (PC_CONSOLE=none, or no terminal) output is plain text on standard output: escape
// sequences, CR, BEL and NUL are left out, other bytes go out as they are (CP437). Input is
// then read from standard input: a line is one line of it, and a key wait takes one line (the
// Enter a script types); the end of input gives an empty answer and ends every key wait at
// once, so a tool never hangs in a script.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// Call once at the start of a console tool: opens the terminal (if there is one) and makes
// sure the last picture is drawn however the program ends. From then on the output of the
// command lines the tool runs (SHELL) goes where the tool's own output goes.
void CONSOLETOOL();
bool CONSOLEISTOOL();

void CONWRITE(std::string_view text);          // text as it stands
void CONLINE(std::string_view text = {});      // text, then CR LF
void CONCLS();                                 // clears the text window, cursor home
void CONCOLOR(int colour);                     // PC colour 0-15 as the foreground (COLOR n)
void CONBEEP();

// Reads one line: the keys typed up to Enter, echoed, Backspace taking back the last one,
// at most maxlen characters. Headless: one line of standard input without its line end.
// False (line empty) only at the end of standard input.
bool CONINPUT(std::string& line, size_t maxlen = 255);

// Waits up to ms of program time (ms < 0: without limit) for a key; true when a key (or,
// headless, a line or the end of standard input) ended the wait early.
bool CONWAIT(int ms);

}  // namespace dos
