// The command interpreter that COMSPEC names: "/C line" runs one command line (a batch file
// among them) and ends with its error level; without "/C" it reads command lines from
// standard input until EXIT or the end of the input (the sysop's DOS shell).
//
// What it understands is what the system's batch files use: "@", ECHO (OFF, ON, text),
// ":label", GOTO, IF ERRORLEVEL n command, DEL, CD, a drive change "X:", redirection of
// standard input and output ("<", ">", ">>", "NUL"), and outside commands found without
// regard to case in the current directory, then along PATH, or named by a DOS path. A batch
// file called from a batch file takes its place, as on DOS. Nothing else has a meaning: no
// "%" expansion, no pipes, no "&". A command that cannot be found sets error level 1.
// It never calls a shell.
#pragma once

#include <string>
#include <string_view>

namespace outside {

// A command line's redirections of standard input and output.
struct Redirection {
    bool HasIn = false, HasOut = false, Append = false;
    std::string In, Out;
};

// Takes every "<name", ">name" and ">>name" (a blank after the sign is allowed) out of the
// line into r, the rest into rest; the last of each kind counts, as on DOS. False when a
// sign has no name after it.
bool TAKEREDIRECTIONS(std::string_view line, std::string& rest, Redirection& r);

int COMMANDMAIN(int argc, char** argv);

}  // namespace outside
