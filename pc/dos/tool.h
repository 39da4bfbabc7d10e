// The console of the sysop's tools (DOS console programs that use nothing of the session
// layer): output through the console layer, drawn on the sysop's terminal or, headless, as
// plain text on standard output (bios::CONSOLETOOL); answers and key waits from the console
// keyboard or, headless, from standard input, whose end is an empty answer and ends every
// key wait, so that a tool never hangs in a script.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// Every tool calls this first, after STARTUP: tool mode of the console, and the last picture
// is drawn on the terminal however the program ends, and stays there after it.
void TOOLSTART();
void TOOLCLS();                         // clears the text window, cursor home
void TOOLCOLOR(int colour);             // PC colour 0-15 as the foreground (COLOR n)
void TOOLWRITE(std::string_view text);  // text as it stands (ANSI sequences allowed)
void TOOLPRINT(std::string_view text);  // text and a line end
void TOOLBEEP();
// Waits the seconds given (program time); a key ends the wait early and is used up.
void TOOLPAUSE(int seconds);
// Shows the prompt and reads an answer up to Enter (echoed; Backspace takes back a
// character; at most 255). Headless: a line of standard input; "" once the input has ended.
std::string TOOLASK(std::string_view prompt);

}  // namespace dos
