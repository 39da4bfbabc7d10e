// A BBS home with the door installed for end-to-end tests: the fixture screens, door
// configuration and zip comment file in C:\DOOR, the node directory C:\TEMP\1, and the side
// door stand-in installed under the side doors' names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness/harness.h"

namespace doortest {

struct DoorHome {
    e2e::BbsHome Home;
    e2e::DoorSys Drop;
    e2e::SessionCfg Config;           // lines 1-11 (the serial interface in 5-8)
    std::string Cfg;                  // the session configuration path (the door's argument)
    std::string LineVar = "PC_COM1";  // the caller's endpoint variable

    // remote: the caller on COM1: (a pty), else at the console (COM0:).
    explicit DoorHome(bool remote);
    // Installs the side door stand-in as prog in the host directory dir (default C:\DOOR).
    void InstallSideStub(const std::string& prog, const std::string& hostDir = "");
    // Writes DOOR.SYS and the session configuration (after changes to Drop or Config).
    void WriteDrop();
    // Runs tarn2dor (or the program at path) with the session configuration path.
    std::unique_ptr<e2e::Program> Start(const std::string& path = "", int clockScale = 0);
    // The side door stand-in's report lines (name, tail, directory, program directory).
    std::vector<std::string> SideReport() const;
    bool Remote;
};

// The screen the test reads: the caller's for a remote caller, the console's for a local one.
e2e::Screen& VIEW(e2e::Program& p, bool remote);
::testing::AssertionResult WAITVIEW(e2e::Program& p, bool remote, std::string_view text);
void TYPE(e2e::Program& p, bool remote, std::string_view keys);

}  // namespace doortest
