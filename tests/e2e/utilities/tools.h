// Running the sysop's tools in a test BBS home: a tool with its command tail, started in a
// DOS directory of drive C, with the sysop's console on a pty.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness/harness.h"

namespace tooltest {

struct ToolRun {
    std::string Prog;           // tarndcn1, pathmend, lanedirs, shipdesk
    std::string Tail;           // the command tail (one argument; none when empty)
    std::string Cwd = "\\BBS";  // current directory of drive C
    int ClockScale = 50;        // the tools' pauses take a fiftieth of their time
    std::vector<std::pair<std::string, std::string>> Env;
    // Headless (PC_CONSOLE=none) with these answers as standard input, when set; the tool's
    // text is then in its log (standard output).
    std::optional<std::string> Stdin;
};

// A run of prog with tail in the DOS directory cwd of drive C.
ToolRun TOOL(std::string prog, std::string tail, std::string cwd = "\\BBS");

std::unique_ptr<e2e::Program> RUNTOOL(e2e::BbsHome& home, const ToolRun& run);

// What a tool left: its console's last picture and its standard output and error.
struct ToolOutput {
    std::string Screen;
    std::string Log;
};

// Runs the tool to its end; false (with the screen in the failure message) when it does not
// end in time or ends with another code than 0.
::testing::AssertionResult RUNTOEND(e2e::BbsHome& home, const ToolRun& run,
                                    ToolOutput* out = nullptr);

}  // namespace tooltest
