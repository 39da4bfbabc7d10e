// The door's test home.
#include "tests/e2e/door/doorhome.h"

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace doortest {

// Drop is chosen from the parameter, not from Remote: Remote is declared last, so it is still
// unset when Drop is initialised.
DoorHome::DoorHome(bool remote)
    : Drop(remote ? e2e::DoorSys() : e2e::DoorSys::Local()), Remote(remote)
{
    const std::string fixtures = e2e::SOURCEPATH("tests/fixtures/doorhome");
    for (const auto& f : fs::directory_iterator(fixtures))
        fs::copy_file(f.path(), Home.Host("DOOR") + "/" + f.path().filename().string(),
                      fs::copy_options::overwrite_existing);
    Home.MakeDir("TEMP/1");
    // Sets Cfg, which Start passes as the program's only argument; a test that changes Drop or
    // Config afterwards must call WriteDrop again before Start.
    WriteDrop();
}

void DoorHome::WriteDrop()
{
    Home.WriteDoorSys(Drop);
    Cfg = Home.WriteSessionCfg(Config);
}

// hostDir is a host path, not a DOS one. Linking throws if prog already exists there, so install
// each name once per directory.
void DoorHome::InstallSideStub(const std::string& prog, const std::string& hostDir)
{
    std::string dir = hostDir.empty() ? Home.Host("DOOR") : hostDir;
    fs::create_directories(dir);
    fs::create_symlink(e2e::TESTBIN("sidestub"), dir + "/" + prog);
}

std::unique_ptr<e2e::Program> DoorHome::Start(const std::string& path, int clockScale)
{
    e2e::Options o;
    o.Path = path.empty() ? e2e::BIN("tarn2dor") : path;
    o.Args = {Cfg};
    o.Line = Remote ? e2e::LineKind::Pty : e2e::LineKind::None;
    o.LineVar = LineVar;
    o.ClockScale = clockScale;
    return std::make_unique<e2e::Program>(Home, o);
}

std::vector<std::string> DoorHome::SideReport() const
{
    std::vector<std::string> lines;
    auto text = Home.ReadFile("DOOR/sidestub.out");
    // A missing report gives an empty list, just as an empty file does.
    if (!text) return lines;
    std::istringstream in(*text);
    std::string l;
    while (std::getline(in, l)) {
        // getline leaves the CR of a CRLF ending: "AB\r" becomes "AB". Blank lines stay, so later
        // lines keep their index.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

e2e::Screen& VIEW(e2e::Program& p, bool remote) { return remote ? p.Caller() : p.Console(); }

::testing::AssertionResult WAITVIEW(e2e::Program& p, bool remote, std::string_view text)
{
    return remote ? p.WaitCaller(text) : p.WaitConsole(text);
}

void TYPE(e2e::Program& p, bool remote, std::string_view keys)
{
    if (remote)
        p.CallerType(keys);
    else
        p.SysopType(keys);
}

}  // namespace doortest
