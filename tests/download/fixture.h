// Shared set-up of the download tests: a fresh temporary tree per test mounted as drive C
// (the door's home C:\DOOR, the node directory C:\TEMP\1) and drive D (a CD), a headless
// console, the door configuration and a session record of a caller on node 1.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "tests/e2e/harness/files.h"

namespace dltest {

class DownloadTest : public ::testing::Test {
protected:
    std::string Root, C, D;  // host directories: the tree, drive C, drive D

    void SetUp() override;
    void TearDown() override;

    // Host paths of files in the home directory, the node directory and on the CD.
    std::string HomeFile(const std::string& name) const { return C + "/DOOR/" + name; }
    std::string NodeFile(const std::string& name) const { return C + "/TEMP/1/" + name; }
    std::string CdFile(const std::string& rel) const { return D + "/" + rel; }

    // A bin directory of this test put in front of PATH, for stand-ins of outside programs.
    std::string FakeBin();
    // Writes an executable shell script into FakeBin().
    void FakeProgram(const std::string& name, const std::string& script);
    // Points COMSPEC at the real command interpreter.
    void RealCommand();
    // Points COMSPEC at a stand-in that appends every batch file it runs to Capture.
    void CaptureCommand(int exitCode = 0);
    std::string Capture;
};

// Inside EXPECT_EXIT: the session's end that follows is what the test expects.
void EXITOK();

using e2e::SLURP;
using e2e::SPIT;
bool EXISTS(const std::string& path);
// Lines of a file split at CR LF (every line must end CR LF; a stray ending fails the test).
std::vector<std::string> CRLFLINES(const std::string& text);
// Text of a screen row (1-based), 80 characters, from the local screen model.
std::string ROWTEXT(int row);
// Pushes local keys (characters; "\r" is Enter) for the prompts to read.
void KEYS(const std::string& keys);

}  // namespace dltest
