// Host files in tests: read whole, write whole.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

// The whole file in binary ("" when it cannot be read).
std::string SLURP(const std::string& hostPath);
// Writes text as the whole file, creating its directories.
void SPIT(const std::string& hostPath, const std::string& text);

// A file's text split at its CR LF line ends; a last line without one is marked "<no CR LF>".
std::vector<std::string> CRLFLINES(const std::string& text);

// A door entry script of the sysop's guide at guidePath (the bash block whose second line
// begins "# " + name, followed by a blank or ":"), with each example text replaced by the
// real one; "" when the guide has no such block.
std::string GUIDESCRIPT(const std::string& guidePath,
                        const std::vector<std::pair<std::string, std::string>>& paths,
                        std::string_view name = "door-node");

// A fresh temporary root (canonical path) for an in-process test, holding c/DOOR (the door's
// home) and c/TEMP/1 (node 1's directory); prefix names it in /tmp.
std::string TEMPHOME(const std::string& prefix);

// Starts the DOS view of an in-process test: only the drives given are mounted (letter, host
// directory), C:\DOOR is current, the console headless, the clock 100 times faster; then
// the DOS layer, the screen model and the keys' state start afresh under the name prog.
void STARTINPROCESS(const std::vector<std::pair<char, std::string>>& drives, const char* prog);

}  // namespace e2e
