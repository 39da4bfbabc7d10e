// Shared set-up of the session layer's tests: one drive C mounted on a fresh temporary
// directory per process, a headless console, a fast clock, and a clean session record.
#pragma once

#include <string>
#include <vector>

namespace sessiontest {

// Mounts C: (once per process), resets the record, the module state and the screen, and
// returns a fresh empty host directory that is C:\<name> for this test.
struct Home {
    std::string HostDir;  // host path of the test's directory
    std::string DosDir;   // the same as a DOS path, "C:\Tnn"
};
Home FRESHHOME();

// Writes lines (CR LF after each) to host path.
void WRITELINES(const std::string& path, const std::vector<std::string>& lines);

// Text of screen row (1-based), 80 characters.
std::string ROWTEXT(int row);

// Registers an exit hook that copies the screen's rows 1-23 to stderr, so that a death
// test can match what a program showed before it ended.
void DUMPSCREENATEXIT();

}  // namespace sessiontest
