// A BBS home for the offline requests end to end: the door's fixture home with the download
// screens, the sample freq and oreq screens, a catalogue with an online CD, an offline one,
// one above the caller's level and one whose user list leaves the caller out, freqsub.cnf
// naming C:\HOLD, and the offline CD's files on drive G for the filler.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness/files.h"
#include "tests/e2e/harness/harness.h"

namespace reqtest {

struct ReqHome {
    e2e::BbsHome Home;
    std::string Data;  // the requested file that is on the offline CD (G:\UTIL\FOUND.BIN)

    ReqHome();
    // Node n's session configuration C:\NODEn\NODEn.CFG with its DOOR.SYS (caller name),
    // node directory C:\TEMP\n; returns the configuration's DOS path.
    std::string Node(int n, const std::string& user, bool ansi = true);
    std::unique_ptr<e2e::Program> Door(const std::string& cfg,
                                       const std::string& program = "tarn2dor");
    std::unique_ptr<e2e::Program> Filler(bool console = true, const std::string& input = "");
    // The queue's lines (split at CR LF).
    std::vector<std::string> Queue() const;
    void SetQueue(const std::vector<std::string>& lines);
};

using e2e::CRLFLINES;

// From the door's opening screen to the request door's menu (R), and the menu's choice prompt.
::testing::AssertionResult TOREQUESTS(e2e::Program& p);
::testing::AssertionResult MENU(e2e::Program& p);
// One request through M: the file, then N to each CD until the one wanted (by its position
// among the offered ones, from 0), then Enter at "Is this correct?".
::testing::AssertionResult REQUEST(e2e::Program& p, const std::string& file, int cd);
// D for the one ready file shown, with its keys (the file's line, any key, the thanks), back
// at the request door's menu.
::testing::AssertionResult COLLECT(e2e::Program& p, const std::string& file);
// The filler's action prompt for the record whose file name is shown, on the sysop's console.
::testing::AssertionResult ACTION(e2e::Program& f, const std::string& file);

}  // namespace reqtest
