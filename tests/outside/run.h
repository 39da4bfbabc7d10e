// Running the stand-in programs for the tests: a BBS home (drive C, current directory
// C:\DOOR), a directory of small test programs on PATH, and the run's output and exit code.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness/harness.h"

namespace outside_test {

using Ran = e2e::Ran;

// A small program in dir: a /bin/sh script (the tests' own helpers; the interpreter under
// test never calls a shell itself, the kernel runs the script).
void SCRIPT(const std::string& dir, const std::string& name, const std::string& body);

// The tool directory of a home (created on first use) with the helpers every test uses:
//   tell  prints "[<its one argument>]"       code  exits with its argument
//   upcase copies standard input upper-cased to standard output
std::string TOOLS(e2e::BbsHome& home);

// Runs BIN_DIR/<prog> with args, PATH = BIN_DIR, the tools, the host PATH.
Ran RUN(e2e::BbsHome& home, const std::string& prog, std::vector<std::string> args,
        std::vector<std::pair<std::string, std::string>> env = {});
// COMSPEC /C line, as the door runs it.
Ran COMMAND(e2e::BbsHome& home, const std::string& line,
            std::vector<std::pair<std::string, std::string>> env = {});

}  // namespace outside_test
