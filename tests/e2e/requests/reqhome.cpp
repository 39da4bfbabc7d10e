// The offline requests' test home.
#include "tests/e2e/requests/reqhome.h"

#include <filesystem>

#include "tests/e2e/harness/files.h"

namespace fs = std::filesystem;

namespace reqtest {

namespace {

// The bytes come from a fixed seed through a 32-bit generator that wraps on overflow, so each run
// gets the same content and a copied file can be compared byte for byte.
std::string payload(size_t n)
{
    std::string s;
    uint32_t x = 99;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23 of x, because the low bits of such a generator repeat after a short
        // period. The first step from 99 gives 1873839200, whose byte here is 0xB0.
        s += static_cast<char>(x >> 16);
    }
    return s;
}

// Copies one level only: a subdirectory in the source would make copy_file throw.
void copyDir(const std::string& from, const std::string& to)
{
    for (const auto& f : fs::directory_iterator(from))
        fs::copy_file(f.path(), to + "/" + f.path().filename().string(),
                      fs::copy_options::overwrite_existing);
}

}  // namespace

ReqHome::ReqHome() : Data(payload(20000))
{
    const std::string door = Home.Host("DOOR");
    // Order matters: a later copy replaces a file of the same name, and the files written below
    // replace both.
    copyDir(e2e::SOURCEPATH("tests/fixtures/doorhome"), door);
    copyDir(e2e::SOURCEPATH("tests/fixtures/download"), door);
    for (const char* s : {"freq.ans", "freq.asc", "oreq.ans", "oreq.asc"})
        fs::copy_file(e2e::SOURCEPATH(std::string("demo/home/DOOR/") + s), door + "/" + s,
                      fs::copy_options::overwrite_existing);
    // The tests' callers are offered only the first and last entries, so REQUEST's cd is 0 for
    // Test CD and 1 for Offline Archive.
    Home.WriteFile("DOOR/cdsonlin.lst",
                   "Test CD,10,TESTCD.LST,OK,E:,*\r\n"
                   "Staff Only,200,STAFF.LST,OK,E:,*\r\n"
                   "Private,10,PRIV.LST,OK,E:,PRIV.USR\r\n"
                   "Offline Archive,10,ARCH.LST,-,G:,*\r\n"
                   "\r\n");
    Home.WriteFile("DOOR/PRIV.USR", "SOMEBODY ELSE\r\n");
    Home.WriteFile("DOOR/FREQSUB.CNF", "C:\\HOLD\r\n");
    Home.MakeDir("HOLD");
    Home.MakeDir("TEMP/1");
    Home.AddDrive('G');
    // One file lies in a subdirectory and one in the root, so fills are tried at both depths.
    Home.WriteFile("UTIL/FOUND.BIN", Data, 'G');
    Home.WriteFile("README.TXT", "The archive CD.\r\n", 'G');
}

std::string ReqHome::Node(int n, const std::string& user, bool ansi)
{
    const std::string dir = "C:\\NODE" + std::to_string(n);
    e2e::DoorSys d;
    d.Set(e2e::ds::Node, std::to_string(n)).Set(e2e::ds::UserName, user);
    if (!ansi) d.Set(e2e::ds::Graphics, "NG");
    Home.WriteDoorSys(d, dir);
    Home.MakeDir("TEMP/" + std::to_string(n));
    e2e::SessionCfg c;
    c.Set(e2e::sc::DoorSysDir, dir);
    return Home.WriteSessionCfg(c, dir + "\\NODE" + std::to_string(n) + ".CFG");
}

std::unique_ptr<e2e::Program> ReqHome::Door(const std::string& cfg, const std::string& program)
{
    e2e::Options o;
    o.Path = e2e::BIN(program);
    o.Args = {cfg};
    o.Line = e2e::LineKind::Pty;
    o.Console = e2e::ConsoleKind::None;
    o.ClockScale = 10;
    return std::make_unique<e2e::Program>(Home, o);
}

// The input is used only without a console; it goes to a file that must be written before the
// program is made.
std::unique_ptr<e2e::Program> ReqHome::Filler(bool console, const std::string& input)
{
    e2e::Options o;
    o.Path = e2e::BIN("pickdesk");
    o.Line = e2e::LineKind::None;
    o.Console = console ? e2e::ConsoleKind::Pty : e2e::ConsoleKind::None;
    o.ClockScale = 10;
    if (!console) {
        o.StdinFile = Home.Root() + "/pickdesk-input.txt";
        e2e::SPIT(o.StdinFile, input);
    }
    return std::make_unique<e2e::Program>(Home, o);
}

std::vector<std::string> ReqHome::Queue() const
{
    // A missing queue file reads as no lines, the same as an empty one.
    return CRLFLINES(Home.ReadFile("DOOR/freqfile.lst").value_or(""));
}

void ReqHome::SetQueue(const std::vector<std::string>& lines)
{
    std::string t;
    for (const std::string& l : lines) t += l + "\r\n";
    Home.WriteFile("DOOR/freqfile.lst", t);
}

::testing::AssertionResult MENU(e2e::Program& p)
{
    return p.WaitUntil(
        [&] {
            // The text can be on screen before the field takes input, so the cursor must have
            // arrived too.
            return p.Caller().Contains("Choice:") && p.Caller().Cursor() == e2e::Pos{10, 10};
        },
        "the request menu's choice field at row 10, column 10");
}

::testing::AssertionResult TOREQUESTS(e2e::Program& p)
{
    if (auto r = p.WaitCaller("OPENING SCREEN"); !r) return r;
    p.CallerType("\r");
    if (auto r = p.WaitCaller("MAIN MENU"); !r) return r;
    p.CallerType("R\r");
    if (auto r = p.WaitCaller("Make a request"); !r) return r;
    return MENU(p);
}

::testing::AssertionResult COLLECT(e2e::Program& p, const std::string& file)
{
    p.CallerType("D\r");
    if (auto r = p.WaitCaller(" Your file: " + file + " is now available for downloading."); !r)
        return r;
    if (auto r = p.WaitCaller("Press [Any Key]"); !r) return r;
    p.CallerType(" ");
    if (auto r = p.WaitCaller("your sysop, so be sure to thank him"); !r) return r;
    p.CallerType(" ");
    return MENU(p);
}

::testing::AssertionResult REQUEST(e2e::Program& p, const std::string& file, int cd)
{
    p.CallerType("M\r");
    if (auto r = p.WaitUntil(
            [&] {
                return p.Caller().Cursor() == e2e::Pos{6, 27} &&
                       !p.Caller().Contains("What is the name");
            },
            "the file name field");
        !r)
        return r;
    // Marks where this request's output starts, so questions from earlier requests are not
    // counted.
    const size_t from = p.CallerBytes().size();
    p.CallerType(file + "\r");
    auto questions = [&] {
        size_t n = 0;
        for (size_t at = p.CallerBytes().find("Is it ", from); at != std::string::npos;
             at = p.CallerBytes().find("Is it ", at + 1))
            ++n;
        return n;
    };
    for (int i = 0; i <= cd; ++i) {
        if (auto r = p.WaitUntil(
                [&] {
                    // Questions share row 7, so the count tells a new one from the last, and the
                    // ending shows it is fully drawn. With cd = 1, N answers the first and Y the
                    // second.
                    return questions() == static_cast<size_t>(i + 1) &&
                           p.Caller().Row(7).ends_with("]:");
                },
                "CD question " + std::to_string(i));
            !r)
            return r;
        p.CallerType(i == cd ? "Y\r" : "N\r");
    }
    if (auto r = p.WaitCaller("Is this correct?"); !r) return r;
    // Enter alone accepts the default, Y.
    p.CallerType("\r");
    return MENU(p);
}

::testing::AssertionResult ACTION(e2e::Program& f, const std::string& file)
{
    return f.WaitUntil(
        [&] {
            // Compares only as many characters as file has, so a longer name starting with it
            // would match too.
            return f.Console().Text(8, 16, static_cast<int>(file.size())) == file &&
                   f.Console().Cursor() == e2e::Pos{14, 28};
        },
        "the action prompt for " + file);
}

}  // namespace reqtest
