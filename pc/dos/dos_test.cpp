// Tests of the DOS layer over a small drive tree built fresh for every test.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"

// posix_spawn in the chaining test takes the environment as an explicit argument; passing this one
// hands the PC_ variables set with setenv on to the spawned probe.
extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class DosTest : public ::testing::Test {
protected:
    // Root is the temporary directory, with the two mounts directly below it. Whatever a test puts
    // straight into Root lies outside both drives, which the link tests rely on.
    std::string Root, C, D;

    void SetUp() override
    {
        char tmpl[] = "/tmp/dostestXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Root = fs::canonical(tmpl).string();
        C = Root + "/c";
        D = Root + "/d";
        // Drive C: a BBS home; drive D: a data drive.
        writeFile(C + "/bbs/door.sys", "COM1:\r\n");
        writeFile(C + "/bbs/node1.cfg", "cfg\r\n");
        writeFile(C + "/bbs/Tools/x.lst", "x");
        writeFile(C + "/readme.txt", "readme");
        writeFile(C + "/LongFileName.txt", "long");
        writeFile(C + "/bad name.txt", "blank");
        writeFile(C + "/FOO.TXT", "upper");
        writeFile(C + "/foo.txt", "lower");
        writeFile(C + "/dirx.lst", "12345");
        writeFile(C + "/DIR2.LST", "");
        writeFile(C + "/files.bbs", "");
        writeFile(C + "/noext", "");
        writeFile(C + "/a.b", "");
        fs::create_directories(C + "/Empty");
        writeFile(D + "/data.dat", "data");
        fs::create_directories(D + "/sub");
        for (char l = 'A'; l <= 'Z'; ++l) {
            ::unsetenv((std::string("PC_DRIVE_") + l).c_str());
            ::unsetenv((std::string("PC_CWD_") + l).c_str());
        }
        ::unsetenv("PC_CURDRIVE");
        ::unsetenv("PC_CLOCK_START");
        ::unsetenv("PC_CLOCK_SCALE");
        ::setenv("PC_DRIVE_C", C.c_str(), 1);
        ::setenv("PC_DRIVE_D", D.c_str(), 1);
        ASSERT_EQ(::chdir("/"), 0);
        Start();
    }

    void TearDown() override
    {
        dos::CLOSEALL();
        if (::chdir("/") != 0) {}
        fs::remove_all(Root);
    }

    void Start()
    {
        char prog[] = "dostest";
        char* argv[] = {prog, nullptr};
        dos::STARTUP(1, argv);
    }

    std::string Rel(const std::string& host)
    {
        if (host.rfind(Root, 0) == 0) return host.substr(Root.size());
        return host;
    }

    std::string Cwd()
    {
        char buf[PATH_MAX];
        return ::getcwd(buf, sizeof buf) ? Rel(buf) : "";
    }
};

// ---- resolution and the root jail --------------------------------------------------------

TEST_F(DosTest, ResolvesPathsWithinTheMount)
{
    struct Case {
        const char* cwd;  // current directory of C before the lookup
        const char* path;
        bool existing;
        const char* host;  // expected host path below Root, or nullptr
        int error;         // expected LASTERROR when nullptr
    };
    const Case cases[] = {
        {"\\", "C:\\BBS\\DOOR.SYS", true, "/c/bbs/door.sys", 0},
        {"\\", "\\bbs\\Door.Sys", true, "/c/bbs/door.sys", 0},
        {"\\", "bbs\\\\door.sys", true, "/c/bbs/door.sys", 0},
        {"\\", "C:\\\\BBS", true, "/c/bbs", 0},
        {"\\", "c:/bbs/door.sys", true, "/c/bbs/door.sys", 0},
        {"\\BBS\\TOOLS", "X.LST", true, "/c/bbs/Tools/x.lst", 0},
        {"\\BBS\\TOOLS", "..\\DOOR.SYS", true, "/c/bbs/door.sys", 0},
        {"\\BBS\\TOOLS", "..\\..\\..\\..\\README.TXT", true, "/c/readme.txt", 0},
        {"\\BBS", "..\\..\\X", false, "/c/X", 0},
        {"\\", "BBS\\TOOLS\\..\\..\\..\\README.TXT", true, "/c/readme.txt", 0},
        {"\\", "\\..", true, "/c", 0},
        {"\\BBS", "D:DATA.DAT", true, "/d/data.dat", 0},
        {"\\", "C:\\BBS\\DOOR.SYS   ", true, "/c/bbs/door.sys", 0},
        {"\\", "C:\\BBS\\DOOR    .SYS", true, "/c/bbs/door.sys", 0},
        {"\\", "C:\\BBS\\NEWFILE.TXT", false, "/c/bbs/NEWFILE.TXT", 0},
        {"\\", "E:\\X", true, nullptr, dos::ErrInvalidDrive},
        {"\\", "1:\\X", true, nullptr, dos::ErrInvalidDrive},
        {"\\", "C:\\NOSUCH\\X", false, nullptr, dos::ErrPathNotFound},
        {"\\", "C:\\README.TXT\\X", false, nullptr, dos::ErrPathNotFound},
        {"\\", "C:\\BBS\\NOSUCH", true, nullptr, dos::ErrFileNotFound},
        {"\\", "C:\\BAD|NAME", false, nullptr, dos::ErrBadName},
        {"\\", "C:\\BAD NAME.TXT", true, nullptr, dos::ErrBadName},
        {"\\", "C:\\A*.TXT", false, nullptr, dos::ErrBadName},
        {"\\", "C:\\A.B.C", false, nullptr, dos::ErrBadName},
        {"\\", "C:\\.PROFILE", false, nullptr, dos::ErrBadName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cwd) + " " + c.path);
        ASSERT_TRUE(dos::CHDIR(std::string("C:") + c.cwd));
        dos::SETERROR(0, "");
        auto host = dos::HOSTPATH(c.path, c.existing);
        if (c.host) {
            ASSERT_TRUE(host.has_value());
            EXPECT_EQ(Rel(*host), c.host);
        } else {
            EXPECT_FALSE(host.has_value());
            EXPECT_EQ(dos::LASTERROR().Code, c.error);
        }
    }
    EXPECT_FALSE(dos::HOSTPATH("E:\\X"));
    EXPECT_EQ(dos::LASTERROR().Device, "E:");
}

TEST_F(DosTest, LinksLeadingOutOfTheMountAreNotThere)
{
    // Outside the mounts: a secret file and a directory.
    writeFile(Root + "/secret.txt", "secret");
    fs::create_directories(Root + "/outdir");
    writeFile(Root + "/outdir/in.txt", "out");
    fs::create_symlink(Root + "/secret.txt", C + "/PASSWD.TXT");   // a file outside
    fs::create_symlink("../secret.txt", C + "/bbs/rel.txt");       // relative, outside
    fs::create_symlink(Root + "/outdir", C + "/OUTDIR");           // a directory outside
    fs::create_symlink(D + "/data.dat", C + "/OND.DAT");           // another drive's mount
    fs::create_symlink(C + "/readme.txt", C + "/bbs/INSIDE.TXT");  // inside: followed
    fs::create_symlink(C + "/bbs", C + "/LINKDIR");                // a directory inside
    fs::create_symlink(Root + "/nowhere", C + "/DANGLE.TXT");      // dangling
    fs::create_symlink(Root + "/made.txt", C + "/NEW.TXT");        // out, not yet there
    Start();

    for (const char* gone : {"C:\\PASSWD.TXT", "C:\\passwd.txt", "C:\\BBS\\REL.TXT",
                             "C:\\OUTDIR\\IN.TXT", "C:\\OUTDIR", "C:\\OND.DAT", "C:\\DANGLE.TXT"}) {
        SCOPED_TRACE(gone);
        EXPECT_FALSE(dos::HOSTPATH(gone, true));
        EXPECT_FALSE(dos::EXISTS(gone));
        int f = dos::FREEFILE();
        EXPECT_FALSE(dos::TRYOPEN(f, gone, dos::OpenMode::Input));
        EXPECT_FALSE(dos::TRYOPEN(f, gone, dos::OpenMode::BinaryRead));
        EXPECT_LT(dos::FILELEN(gone), 0);
    }
    EXPECT_FALSE(dos::ISDIR("C:\\OUTDIR"));
    EXPECT_FALSE(dos::CHDIR("C:\\OUTDIR"));

    // Writing a name that a link leading out holds never reaches the link's target.
    int f = dos::FREEFILE();
    EXPECT_FALSE(dos::TRYOPEN(f, "C:\\NEW.TXT", dos::OpenMode::Output));
    EXPECT_FALSE(dos::TRYOPEN(f, "C:\\PASSWD.TXT", dos::OpenMode::Append));
    EXPECT_FALSE(fs::exists(Root + "/made.txt"));
    EXPECT_EQ(readFile(Root + "/secret.txt"), "secret");

    // Links inside the mount are followed.
    EXPECT_TRUE(dos::EXISTS("C:\\BBS\\INSIDE.TXT"));
    EXPECT_TRUE(dos::EXISTS("C:\\LINKDIR\\DOOR.SYS"));

    // Listings show only what can be opened.
    dos::FindRecord rec;
    std::vector<std::string> names;
    for (int rc = dos::FINDFIRST("C:\\*.*", dos::AttrDirectory, rec); rc == 0;
         rc = dos::FINDNEXT(rec))
        names.push_back(rec.Name);
    for (const char* gone : {"PASSWD.TXT", "OUTDIR", "OND.DAT", "DANGLE.TXT", "NEW.TXT"})
        EXPECT_EQ(std::count(names.begin(), names.end(), std::string(gone)), 0) << gone;
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("LINKDIR")), 1);
}

TEST_F(DosTest, TheLastCriticalErrorOutlivesLaterFailures)
{
    // A missing file is no critical error: it leaves the record as it was.
    const int n = dos::FREEFILE();
    EXPECT_FALSE(dos::TRYOPEN(n, "C:\\NOSUCH.TXT", dos::OpenMode::Input));
    EXPECT_EQ(dos::LASTERROR().Code, dos::ErrFileNotFound);
    const dos::DosError before = dos::LASTCRITICAL();
    EXPECT_EQ(before.Code, 0);
    EXPECT_EQ(before.Device, "");
    // A read fault on E: is: numbered as the critical error handler numbers it (30 - 19).
    dos::SETERROR(dos::ErrReadFault, "E:");
    EXPECT_FALSE(dos::TRYOPEN(n, "C:\\NOSUCH.TXT", dos::OpenMode::Input));
    EXPECT_EQ(dos::LASTCRITICAL().Code, 11);
    EXPECT_EQ(dos::LASTCRITICAL().Device, "E:");
    EXPECT_EQ(dos::LASTERROR().Code, dos::ErrFileNotFound);
}

// What the sysop is told about a drive: its host directory, or why it is not there. A mount
// given whose directory is missing leaves its drive out; C: then never stands in at the
// program's own directory, as it does when no mount is given at all.
TEST_F(DosTest, DriveMapsForTheSysop)
{
    writeFile(Root + "/afile", "x");
    ::setenv("PC_DRIVE_E", (Root + "/nocd").c_str(), 1);
    ::setenv("PC_DRIVE_F", (Root + "/afile").c_str(), 1);
    Start();
    struct Case {
        char letter;
        std::string text;
    };
    const Case cases[] = {
        {'C', "C: is PC_DRIVE_C=" + C},
        {'e', "PC_DRIVE_E=" + Root + "/nocd does not exist"},
        {'F', "PC_DRIVE_F=" + Root + "/afile is not a directory"},
        {'G', "PC_DRIVE_G is not set"},
    };
    for (const Case& c : cases) EXPECT_EQ(dos::DRIVEMAP(c.letter), c.text) << c.letter;
    EXPECT_FALSE(dos::DRIVEVALID('E'));

    ASSERT_EQ(::chdir(C.c_str()), 0);
    ::unsetenv("PC_DRIVE_C");
    ::unsetenv("PC_DRIVE_D");
    ::unsetenv("PC_DRIVE_F");
    Start();
    EXPECT_FALSE(dos::DRIVEVALID('C'));
    EXPECT_EQ(dos::DRIVEMAP('C'), "PC_DRIVE_C is not set");

    ::unsetenv("PC_DRIVE_E");
    Start();
    EXPECT_TRUE(dos::DRIVEVALID('C'));
    EXPECT_EQ(dos::DRIVEMAP('C'), "C: is the directory the program started in, " + C +
                                      " (no PC_DRIVE_<letter> is set)");
}

TEST_F(DosTest, CutsNamesToEightThree)
{
    struct Case {
        const char* path;
        const char* full;
    };
    const Case cases[] = {
        {"C:\\ABCDEFGHIJ.TEXT", "C:\\ABCDEFGH.TEX"},
        {"bbs\\tools\\longname1.html", "C:\\BBS\\TOOLS\\LONGNAME.HTM"},
        {"C:\\a\\b\\..\\c.d", "C:\\A\\C.D"},
        {"D:x", "D:\\X"},
        {"C:\\", "C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto full = dos::FULLPATH(c.path);
        ASSERT_TRUE(full.has_value());
        EXPECT_EQ(*full, c.full);
    }
    // A long name reaches the host cut, and a long host name is invisible to DOS.
    auto created = dos::HOSTPATH("C:\\LongFileName.txt", false);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(Rel(*created), "/c/LongFile.txt");
    EXPECT_FALSE(dos::EXISTS("C:\\LONGFILENAME.TXT"));
}

TEST_F(DosTest, PlainNamesAndDirectories)
{
    struct Case {
        const char* text;
        bool name, dir;
    };
    const Case cases[] = {
        {"DIRX.LST", true, true},
        {"dirx.lst", true, true},
        {"README", true, true},
        {"A-B_C~1.$$$", true, true},
        {"TOOLONGNAME.TXT", false, false},
        {"X.HTML", false, false},
        {"A.B.C", false, false},
        {"..", false, false},
        {".", false, false},
        {"", false, true},
        {"A B.TXT", false, false},
        {"A|B", false, false},
        {"A+B", false, false},
        {"A\x01", false, false},
        {"X.", false, false},
        {"\\UTILS\\DOS", false, true},
        {"E:\\UTILS", false, true},
        {"  UTILS\\DOS  ", false, true},
        {"UTILS\\..\\X", false, false},
        {"UTILS/DOS", false, false},
        {"UTILS\\LONGDIRNAME", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dos::PLAINNAME(c.text), c.name);
        EXPECT_EQ(dos::PLAINDIR(c.text), c.dir);
    }
}

// ---- case-blind open and create ------------------------------------------------------------

TEST_F(DosTest, OpensAndCreatesWithoutRegardToCase)
{
    struct Case {
        const char* path;
        dos::OpenMode mode;
        const char* host;    // the host file the call must reach
        const char* before;  // its content before (for reads), nullptr for writes
    };
    const Case cases[] = {
        {"C:\\BBS\\DOOR.SYS", dos::OpenMode::Input, "/c/bbs/door.sys", "COM1:"},
        {"c:\\Bbs\\tools\\X.LST", dos::OpenMode::Input, "/c/bbs/Tools/x.lst", "x"},
        {"C:\\foo.txt", dos::OpenMode::Input, "/c/foo.txt", "lower"},  // the exact spelling wins
        {"C:\\Foo.Txt", dos::OpenMode::Input, "/c/FOO.TXT", "upper"},  // then the upper-case one
        {"C:\\BBS\\Door.Sys", dos::OpenMode::Output, "/c/bbs/door.sys", nullptr},
        {"C:\\BBS\\NODE1.CFG", dos::OpenMode::Append, "/c/bbs/node1.cfg", nullptr},
        {"C:\\BBS\\NewFile.Txt", dos::OpenMode::Output, "/c/bbs/NewFile.Txt", nullptr},
        {"C:\\BBS\\TOOLS\\Made.Bin", dos::OpenMode::Binary, "/c/bbs/Tools/Made.Bin", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        int n = dos::FREEFILE();
        dos::OPEN(n, c.path, c.mode);
        if (c.before) {
            std::string line;
            ASSERT_TRUE(dos::LINEINPUT(n, line));
            EXPECT_EQ(line, c.before);
        } else {
            dos::PRINTTO(n, "written");
        }
        dos::CLOSE(n);
        if (!c.before) {
            EXPECT_NE(readFile(Root + c.host).find("written\r\n"), std::string::npos);
        }
    }
    // No second spelling of an existing file was made.
    EXPECT_EQ(std::distance(fs::directory_iterator(C + "/bbs"), fs::directory_iterator()), 4);
    EXPECT_EQ(readFile(C + "/bbs/node1.cfg"), "cfg\r\nwritten\r\n");
}

TEST_F(DosTest, MixedCaseLookupsSeeChangesOfTheDirectory)
{
    writeFile(C + "/bbs/Tools/Cache.Txt", "one");
    EXPECT_TRUE(dos::EXISTS("C:\\BBS\\TOOLS\\CACHE.TXT"));
    // A file made afterwards in another spelling is found, and a respelled one too.
    writeFile(C + "/bbs/Tools/Later.Dat", "");
    EXPECT_TRUE(dos::EXISTS("C:\\BBS\\TOOLS\\LATER.DAT"));
    fs::remove(C + "/bbs/Tools/Cache.Txt");
    EXPECT_FALSE(dos::EXISTS("C:\\BBS\\TOOLS\\CACHE.TXT"));
    writeFile(C + "/bbs/Tools/CaChE.tXt", "two");
    auto host = dos::HOSTPATH("C:\\BBS\\TOOLS\\CACHE.TXT");
    ASSERT_TRUE(host.has_value());
    EXPECT_EQ(Rel(*host), "/c/bbs/Tools/CaChE.tXt");
}

// Whether a name is a directory comes with every route that finds it: the exact spelling,
// all upper, all lower, a scan of the directory, and the remembered scan.
TEST_F(DosTest, LookupsFollowEveryChangeByTheProgramOrAnyOther)
{
    // Names come and go in several directories (more than the lookups keep listings of),
    // made and removed by the program itself or behind its back by another one, in every
    // spelling. After each change every lookup agrees with the host: a name is there when
    // some spelling of it is, and the spelling taken is the exact one, else all upper, all
    // lower, else the first in byte order.
    const std::vector<std::string> spellings = {"a.txt", "A.TXT",  "A.txt",
                                                "a.TXT", "b1.dat", "B1.DAT"};
    const int dirs = 6;
    for (int d = 0; d < dirs; ++d) fs::create_directories(C + "/bbs/d" + std::to_string(d));
    auto hostDir = [&](int d) { return C + "/bbs/d" + std::to_string(d); };
    auto dosPath = [&](int d, const std::string& name) {
        return "C:\\BBS\\D" + std::to_string(d) + "\\" + name;
    };
    auto upper = [](std::string n) {
        for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return n;
    };
    auto lower = [](std::string n) {
        for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return n;
    };
    // The spelling a lookup of name must take in directory d, "" when none is there.
    auto expected = [&](int d, const std::string& name) -> std::string {
        std::vector<std::string> there;
        for (const auto& e : fs::directory_iterator(hostDir(d)))
            if (upper(e.path().filename().string()) == upper(name))
                there.push_back(e.path().filename().string());
        auto has = [&](const std::string& n) {
            return std::find(there.begin(), there.end(), n) != there.end();
        };
        if (has(name)) return name;
        if (has(upper(name))) return upper(name);
        if (has(lower(name))) return lower(name);
        return there.empty() ? "" : *std::min_element(there.begin(), there.end());
    };
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 600; ++step) {
        const int d = static_cast<int>(next(dirs));
        const std::string& name = spellings[next(static_cast<uint32_t>(spellings.size()))];
        const std::string host = hostDir(d) + "/" + name;
        SCOPED_TRACE("step " + std::to_string(step) + " " + host);
        switch (next(5)) {
        case 0: writeFile(host, "x"); break;  // another program makes it
        case 1: fs::remove(host); break;      // another program removes it
        case 2: {                             // the program makes one
            int f = dos::FREEFILE();
            if (dos::TRYOPEN(f, dosPath(d, name), dos::OpenMode::Output)) dos::CLOSE(f);
            break;
        }
        case 3: dos::KILL(dosPath(d, name)); break;  // the program removes one
        default: break;                              // lookups only
        }
        for (int k = 0; k < dirs; ++k)
            for (const char* asked : {"a.txt", "A.TXT", "b1.dat"}) {
                const std::string want = expected(k, asked);
                const auto got = dos::HOSTPATH(dosPath(k, asked), true);
                ASSERT_EQ(got.has_value(), !want.empty()) << dosPath(k, asked);
                if (got) {
                    ASSERT_EQ(*got, hostDir(k) + "/" + want) << dosPath(k, asked);
                }
            }
    }
}

TEST_F(DosTest, NamesAreFoundWhenTheirDirectoryCannotBeListed)
{
    // Out of descriptors no directory can be listed: a name made after the directory's last
    // listing is still found by its spellings' stats, and a missing one stays missing.
    EXPECT_FALSE(dos::EXISTS("C:\\BBS\\TOOLS\\NONE.TXT"));
    writeFile(C + "/bbs/Tools/LATE.TXT", "late");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fds;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fds.push_back(fd);
    const bool late = dos::EXISTS("C:\\BBS\\TOOLS\\late.txt");
    const bool none = dos::EXISTS("C:\\BBS\\TOOLS\\NONE.TXT");
    for (int fd : fds) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_TRUE(late);
    EXPECT_FALSE(none);
    EXPECT_TRUE(dos::EXISTS("C:\\BBS\\TOOLS\\LATE.TXT"));
}

TEST_F(DosTest, EveryLookupRouteTellsDirectoriesFromFiles)
{
    fs::create_directories(C + "/Mixed.Dir");
    fs::create_directories(C + "/UPDIR");
    writeFile(C + "/Mixed.Dir/In.Txt", "in");
    writeFile(C + "/Mixed.Fil", "f");
    writeFile(C + "/lowfile", "f");
    struct Case {
        const char* path;
        bool dir;   // ISDIR
        bool file;  // EXISTS
    };
    const Case cases[] = {
        {"C:\\MIXED.DIR", true, false},
        {"C:\\mixed.fil", false, true},
        {"C:\\updir", true, false},
        {"C:\\LOWFILE", false, true},
        {"C:\\Mixed.Dir", true, false},
        {"C:\\MIXED.DIR\\IN.TXT", false, true},
        {"C:\\mixed.dir\\in.txt", false, true},
        {"C:\\UpDir\\X", false, false},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.path) + (pass ? " (again)" : ""));
            EXPECT_EQ(dos::ISDIR(c.path), c.dir);
            EXPECT_EQ(dos::EXISTS(c.path), c.file);
        }
        // A file is no directory on the way to a name.
        for (const char* p : {"C:\\MIXED.FIL\\X", "C:\\Lowfile\\X.TXT", "C:\\MIXED.FIL\\X\\Y"}) {
            SCOPED_TRACE(p);
            EXPECT_FALSE(dos::HOSTPATH(p, false));
            EXPECT_EQ(dos::LASTERROR().Code, dos::ErrPathNotFound);
        }
    }
}

TEST_F(DosTest, OpenFailuresRaiseDosFaults)
{
    struct Case {
        const char* path;
        dos::OpenMode mode;
        int code;
    };
    const Case cases[] = {
        {"C:\\NOSUCH.TXT", dos::OpenMode::Input, dos::ErrFileNotFound},
        {"C:\\NODIR\\X.TXT", dos::OpenMode::Output, dos::ErrPathNotFound},
        {"C:\\BBS", dos::OpenMode::Input, dos::ErrAccessDenied},
        {"Q:\\X", dos::OpenMode::Output, dos::ErrInvalidDrive},
        {"C:\\X<Y", dos::OpenMode::Output, dos::ErrBadName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            dos::OPEN(1, c.path, c.mode);
            ADD_FAILURE() << "no fault";
        } catch (const dos::DosFault& f) {
            EXPECT_EQ(f.Code, c.code);
            EXPECT_EQ(dos::LASTERROR().Code, c.code);
        }
        EXPECT_FALSE(dos::ISOPEN(1));
        EXPECT_FALSE(dos::TRYOPEN(1, c.path, c.mode));
    }
    dos::OPEN(1, "C:\\README.TXT", dos::OpenMode::Input);
    EXPECT_THROW(dos::OPEN(1, "C:\\README.TXT", dos::OpenMode::Input), dos::DosFault);
    EXPECT_EQ(dos::FREEFILE(), 2);
    dos::OPEN(2, "C:\\FILES.BBS", dos::OpenMode::Input);
    dos::CLOSE(1);
    EXPECT_EQ(dos::FREEFILE(), 1);
    // A read-only file cannot be written, deleted or opened for output.
    ::chmod((C + "/readme.txt").c_str(), 0444);
    EXPECT_TRUE(dos::READONLY("C:\\README.TXT"));
    EXPECT_FALSE(dos::TRYOPEN(3, "C:\\README.TXT", dos::OpenMode::Output));
    EXPECT_EQ(dos::LASTERROR().Code, dos::ErrAccessDenied);
    EXPECT_FALSE(dos::KILL("C:\\README.TXT"));
    EXPECT_EQ(dos::LASTERROR().Code, dos::ErrAccessDenied);
    EXPECT_FALSE(dos::TRYOPEN(3, "C:\\README.TXT", dos::OpenMode::Update));
    EXPECT_EQ(dos::LASTERROR().Code, dos::ErrAccessDenied);
    dos::OPEN(3, "C:\\README.TXT", dos::OpenMode::Binary);  // falls back to reading
    char buf[6];
    EXPECT_EQ(dos::GETBYTES(3, buf, 6), 6u);
    EXPECT_EQ(std::string(buf, 6), "readme");
    EXPECT_EQ(readFile(C + "/readme.txt"), "readme");
}

TEST_F(DosTest, CreateNewAndTheOpenThatSparesItsSource)
{
    // CreateNew makes a new file only: a name there in any case is refused with 80 and kept.
    dos::OPEN(1, "C:\\BBS\\W.NOW", dos::OpenMode::CreateNew);
    dos::PRINTTO(1, "Wait");
    EXPECT_THROW(dos::GETBYTES(1, nullptr, 0), dos::DosFault);  // write only
    dos::CLOSE(1);
    EXPECT_EQ(readFile(C + "/bbs/W.NOW"), "Wait\r\n");
    for (const char* there : {"C:\\BBS\\w.now", "C:\\README.TXT", "C:\\BBS\\TOOLS\\X.LST"}) {
        SCOPED_TRACE(there);
        EXPECT_FALSE(dos::TRYOPEN(1, there, dos::OpenMode::CreateNew));
        EXPECT_EQ(dos::LASTERROR().Code, dos::ErrFileExists);
    }
    EXPECT_EQ(readFile(C + "/readme.txt"), "readme");
    // A name that a link leading out holds is not there for DOS, and is never created through.
    fs::create_symlink(Root + "/made.txt", C + "/NEW.TXT");
    EXPECT_FALSE(dos::TRYOPEN(1, "C:\\NEW.TXT", dos::OpenMode::CreateNew));
    EXPECT_FALSE(fs::exists(Root + "/made.txt"));

    // The open that spares its source: the same host file by any spelling or an inside link
    // is left alone, and nothing is opened.
    fs::create_symlink(C + "/readme.txt", C + "/bbs/INSIDE.TXT");
    dos::OPEN(1, "C:\\README.TXT", dos::OpenMode::BinaryRead);
    for (const char* same : {"C:\\readme.txt", "\\BBS\\..\\README.TXT", "C:\\BBS\\INSIDE.TXT"}) {
        SCOPED_TRACE(same);
        EXPECT_FALSE(dos::OPENUNLESSSAME(2, same, dos::OpenMode::Output, 1));
        EXPECT_FALSE(dos::ISOPEN(2));
        EXPECT_EQ(readFile(C + "/readme.txt"), "readme");
    }
    // Another file, present or not, is opened as OPEN would (cut to length 0, or created).
    EXPECT_TRUE(dos::OPENUNLESSSAME(2, "C:\\DIRX.LST", dos::OpenMode::Output, 1));
    dos::CLOSE(2);
    EXPECT_EQ(readFile(C + "/dirx.lst"), "");
    EXPECT_TRUE(dos::OPENUNLESSSAME(2, "C:\\BBS\\COPY.TXT", dos::OpenMode::Output, 1));
    dos::PUTBYTES(2, "abc", 3);
    dos::CLOSEALL();
    EXPECT_EQ(readFile(C + "/bbs/COPY.TXT"), "abc");
    EXPECT_THROW(dos::OPENUNLESSSAME(2, "C:\\NODIR\\X.TXT", dos::OpenMode::Output, 1),
                 dos::DosFault);

    // A directory without a host write bit takes no new file, in the root and below it.
    ::chmod((C + "/bbs/Tools").c_str(), 0555);
    ::chmod(D.c_str(), 0555);
    for (const char* refused : {"C:\\BBS\\TOOLS\\NEW.TXT", "D:\\NEW.TXT"}) {
        SCOPED_TRACE(refused);
        for (dos::OpenMode mode :
             {dos::OpenMode::Output, dos::OpenMode::CreateNew, dos::OpenMode::Append}) {
            EXPECT_FALSE(dos::TRYOPEN(3, refused, mode));
            EXPECT_EQ(dos::LASTERROR().Code, dos::ErrAccessDenied);
        }
    }
    ::chmod((C + "/bbs/Tools").c_str(), 0755);
    ::chmod(D.c_str(), 0755);
}

// ---- files by number -----------------------------------------------------------------------

TEST_F(DosTest, LineInputSplitsAtCrLfAndBareLf)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
        {"bare lf", "one\ntwo\n", {"one", "two"}},
        {"no end", "one\r\ntwo", {"one", "two"}},
        {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"bare cr kept", "a\rb\r\n", {"a\rb"}},
        {"ctrl-z ends",
         std::string("one\r\ntwo\r\n\x1a"
                     "junk\r\n"),
         {"one", "two"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(C + "/lines.txt", c.bytes);
        int n = dos::FREEFILE();
        dos::OPEN(n, "C:\\LINES.TXT", dos::OpenMode::Input);
        std::vector<std::string> got;
        std::string line;
        while (!dos::ATEOF(n)) {
            ASSERT_TRUE(dos::LINEINPUT(n, line));
            got.push_back(line);
        }
        EXPECT_FALSE(dos::LINEINPUT(n, line));
        EXPECT_EQ(got, c.lines);
        dos::CLOSE(n);
    }
    // A CR LF split across the read-ahead boundary is still one line end.
    std::string big(8191, 'a');
    writeFile(C + "/lines.txt", big + "\r\nb\r\n");
    dos::OPEN(1, "C:\\LINES.TXT", dos::OpenMode::Input);
    std::string line;
    ASSERT_TRUE(dos::LINEINPUT(1, line));
    EXPECT_EQ(line, big);
    ASSERT_TRUE(dos::LINEINPUT(1, line));
    EXPECT_EQ(line, "b");
}

TEST_F(DosTest, PrintAppendAndBinaryAccess)
{
    dos::OPEN(1, "C:\\OUT.TXT", dos::OpenMode::Output);
    dos::PRINTTO(1, "first");
    dos::PRINTTO(1, "sec", false);
    dos::PRINTTO(1, "ond");
    dos::CLOSE(1);
    dos::OPEN(1, "C:\\OUT.TXT", dos::OpenMode::Append);
    dos::PRINTTO(1, "third");
    dos::CLOSE(1);
    dos::OPEN(1, "C:\\NEW.LOG", dos::OpenMode::Append);  // created when missing
    dos::PRINTTO(1, "log");
    dos::CLOSEALL();
    EXPECT_EQ(readFile(C + "/OUT.TXT"), "first\r\nsecond\r\nthird\r\n");
    EXPECT_EQ(readFile(C + "/NEW.LOG"), "log\r\n");
    EXPECT_EQ(dos::FILELEN("c:\\out.txt"), 22);

    dos::OPEN(2, "C:\\OUT.TXT", dos::OpenMode::Binary);
    EXPECT_EQ(dos::LOF(2), 22);
    char buf[5];
    EXPECT_EQ(dos::GETBYTES(2, buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "first");
    EXPECT_EQ(dos::LOC(2), 5);
    dos::PUTBYTES(2, "XY", 2);  // written at the logical position
    EXPECT_EQ(dos::LOC(2), 7);
    dos::SEEK(2, 20);
    EXPECT_EQ(dos::GETBYTES(2, buf, 5), 2u);  // only CR LF remain
    EXPECT_EQ(dos::GETBYTES(2, buf, 5), 0u);
    EXPECT_TRUE(dos::ATEOF(2));
    // Every descriptor of the layer is close-on-exec.
    EXPECT_TRUE(::fcntl(dos::HOSTFD(2), F_GETFD) & FD_CLOEXEC);
    dos::CLOSE(2);
    EXPECT_EQ(readFile(C + "/OUT.TXT").substr(0, 9), "firstXYse");
    // Update writes into an existing file and never creates one.
    dos::OPEN(2, "C:\\OUT.TXT", dos::OpenMode::Update);
    dos::SEEK(2, 1);
    dos::PUTBYTES(2, "IR", 2);
    EXPECT_EQ(dos::GETBYTES(2, buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "stX");
    dos::CLOSE(2);
    EXPECT_EQ(readFile(C + "/OUT.TXT").substr(0, 9), "fIRstXYse");
    EXPECT_FALSE(dos::TRYOPEN(2, "C:\\NONE.DAT", dos::OpenMode::Update));
    EXPECT_EQ(dos::LASTERROR().Code, dos::ErrFileNotFound);
    EXPECT_FALSE(fs::exists(C + "/NONE.DAT"));
    EXPECT_THROW(dos::PRINTTO(2, "x"), dos::DosFault);
    dos::CLOSE(2);  // not open: nothing happens
}

// ---- files by name -----------------------------------------------------------------------

TEST_F(DosTest, KillRenameAndDirectories)
{
    EXPECT_TRUE(dos::EXISTS("C:\\README.TXT"));
    EXPECT_FALSE(dos::EXISTS("C:\\BBS"));  // a directory is not a file
    EXPECT_TRUE(dos::ISDIR("C:\\BBS"));
    EXPECT_FALSE(dos::KILL("C:\\NOSUCH.TXT"));
    EXPECT_EQ(dos::LASTERROR().Code, dos::ErrFileNotFound);

    struct Case {
        const char* from;
        const char* to;
        bool ok;
        int error;
    };
    const Case cases[] = {
        {"C:\\README.TXT", "C:\\DIRX.LST", false, dos::ErrAccessDenied},  // target exists
        {"C:\\README.TXT", "C:\\Dirx.Lst", false, dos::ErrAccessDenied},  // in another case
        {"C:\\README.TXT", "D:\\README.TXT", false, dos::ErrNotSameDevice},
        {"C:\\NOSUCH.TXT", "C:\\X.TXT", false, dos::ErrFileNotFound},
        {"C:\\README.TXT", "C:\\BBS\\Moved.Txt", true, 0},
        {"C:\\BBS\\MOVED.TXT", "C:\\README.TXT", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(dos::RENAME(c.from, c.to), c.ok);
        if (!c.ok) {
            EXPECT_EQ(dos::LASTERROR().Code, c.error);
        }
    }
    EXPECT_EQ(readFile(C + "/dirx.lst"), "12345");
    EXPECT_EQ(readFile(C + "/README.TXT"), "readme");

    EXPECT_TRUE(dos::MKDIR("C:\\BBS\\Node2"));
    EXPECT_TRUE(fs::is_directory(C + "/bbs/Node2"));
    EXPECT_FALSE(dos::MKDIR("C:\\BBS\\NODE2"));
    EXPECT_TRUE(dos::CHDIR("C:\\BBS\\NODE2"));
    EXPECT_FALSE(dos::RMDIR("C:\\BBS\\NODE2"));  // the current directory stays
    EXPECT_TRUE(dos::CHDIR(".."));
    EXPECT_TRUE(dos::RMDIR("node2"));
    EXPECT_FALSE(dos::RMDIR("C:\\BBS\\TOOLS"));  // not empty
    EXPECT_TRUE(dos::KILL("c:\\dirx.lst"));
    EXPECT_FALSE(fs::exists(C + "/dirx.lst"));
}

TEST_F(DosTest, DrivesAndDirectoriesFollowTheHost)
{
    EXPECT_EQ(dos::GETDRIVE(), 'C');
    EXPECT_EQ(dos::GETDIR(), "");
    EXPECT_EQ(Cwd(), "/c");
    EXPECT_TRUE(dos::SETDRIVE('d'));
    EXPECT_EQ(dos::GETDRIVE(), 'D');
    EXPECT_EQ(Cwd(), "/d");
    EXPECT_STREQ(std::getenv("PC_CURDRIVE"), "D");
    EXPECT_FALSE(dos::SETDRIVE('Q'));
    EXPECT_EQ(dos::GETDRIVE(), 'D');
    EXPECT_EQ(dos::LASTERROR().Code, dos::ErrInvalidDrive);

    // A change of another drive's directory leaves the host where it is.
    EXPECT_TRUE(dos::CHDIR("c:\\bbs\\tools"));
    EXPECT_EQ(dos::GETDIR('C'), "BBS\\TOOLS");
    EXPECT_EQ(dos::GETDIR('c'), "BBS\\TOOLS");
    EXPECT_STREQ(std::getenv("PC_CWD_C"), "\\BBS\\TOOLS");
    EXPECT_EQ(Cwd(), "/d");
    EXPECT_TRUE(dos::SETDRIVE('C'));
    EXPECT_EQ(Cwd(), "/c/bbs/Tools");
    EXPECT_FALSE(dos::CHDIR("C:\\NOSUCH"));
    EXPECT_EQ(dos::GETDIR(), "BBS\\TOOLS");
    EXPECT_EQ(dos::GETDIR('Q'), "");
    EXPECT_TRUE(dos::CHDIR("\\"));
    EXPECT_EQ(dos::GETDIR(), "");
    EXPECT_FALSE(dos::DRIVEVALID('E'));

    // The environment carries drive and directories into the next program.
    ::setenv("PC_CURDRIVE", "d", 1);
    ::setenv("PC_CWD_C", "\\bbs", 1);
    ::setenv("PC_CWD_D", "SUB", 1);
    Start();
    EXPECT_EQ(dos::GETDRIVE(), 'D');
    EXPECT_EQ(dos::GETDIR('C'), "BBS");
    EXPECT_EQ(dos::GETDIR('D'), "SUB");
    EXPECT_EQ(Cwd(), "/d/sub");
    // Missing ones come from the host working directory when it lies in a mount.
    ::unsetenv("PC_CURDRIVE");
    ::unsetenv("PC_CWD_C");
    ASSERT_EQ(::chdir((C + "/bbs/Tools").c_str()), 0);
    Start();
    EXPECT_EQ(dos::GETDRIVE(), 'C');
    EXPECT_EQ(dos::GETDIR('C'), "BBS\\TOOLS");
}

TEST_F(DosTest, FreeSpaceIsClampedToASignedLong)
{
    struct Case {
        int64_t host, dos;
    };
    const Case cases[] = {
        {0, 0},
        {12345, 12345},
        {INT32_MAX, INT32_MAX},
        {int64_t(INT32_MAX) + 1, INT32_MAX},
        {int64_t(1) << 40, INT32_MAX},
        {-1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(dos::FREECLAMP(c.host), c.dos) << c.host;
    EXPECT_EQ(dos::FREESPACE('Q'), -1);
    int64_t host = dos::HOSTFREE(C);
    int64_t free = dos::FREESPACE('c');
    EXPECT_GE(free, 0);
    EXPECT_LE(free, INT32_MAX);
    if (host > int64_t(INT32_MAX) + (int64_t(1) << 30)) {
        EXPECT_EQ(free, INT32_MAX);
    }
}

// ---- find first / next -------------------------------------------------------------------

TEST_F(DosTest, FindFirstNextWithWildcards)
{
    struct Case {
        const char* spec;
        int attr;
        int first;  // FINDFIRST's result
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"C:\\*.*",
         0,
         0,
         {"A.B", "DIR2.LST", "DIRX.LST", "FILES.BBS", "FOO.TXT", "NOEXT", "README.TXT"}},
        {"C:\\*.*",
         dos::AttrDirectory,
         0,
         {"A.B", "BBS", "DIR2.LST", "DIRX.LST", "EMPTY", "FILES.BBS", "FOO.TXT", "NOEXT",
          "README.TXT"}},
        {"C:\\dir*", 0, 0, {"DIR2.LST", "DIRX.LST"}},
        {"C:\\*.lst", 0, 0, {"DIR2.LST", "DIRX.LST"}},
        {"C:\\file*.*", 0, 0, {"FILES.BBS"}},
        {"C:\\DIR?.LST", 0, 0, {"DIR2.LST", "DIRX.LST"}},
        {"C:\\?.B", 0, 0, {"A.B"}},
        {"C:\\A?.B??", 0, 0, {"A.B"}},  // '?' also matches the blank padding
        {"C:\\*.", 0, 0, {"NOEXT"}},
        {"C:\\NOEXT", 0, 0, {"NOEXT"}},
        {"C:\\*",
         0,
         0,
         {"A.B", "DIR2.LST", "DIRX.LST", "FILES.BBS", "FOO.TXT", "NOEXT", "README.TXT"}},
        {"C:\\D*X.LST", 0, 0, {"DIR2.LST", "DIRX.LST"}},  // after a star the field is done
        {"C:\\README.TXT", 0, 0, {"README.TXT"}},
        {"C:\\BBS\\*.*", dos::AttrDirectory, 0, {".", "..", "DOOR.SYS", "NODE1.CFG", "TOOLS"}},
        {"c:\\bbs\\tools\\*.*", 0, 0, {"X.LST"}},
        {"BBS", 0, dos::ErrNoMoreFiles, {}},  // only a directory matches
        {"C:\\*.ZIP", 0, dos::ErrNoMoreFiles, {}},
        {"C:\\NOSUCH\\*.*", 0, dos::ErrPathNotFound, {}},
        {"E:\\*.*", 0, dos::ErrInvalidDrive, {}},
        {"D:*.*", 0, 0, {"DATA.DAT"}},
        {"C:\\*.*", dos::AttrVolume, dos::ErrNoMoreFiles, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        dos::FindRecord rec;
        std::vector<std::string> got;
        int rc = dos::FINDFIRST(c.spec, c.attr, rec);
        EXPECT_EQ(rc, c.first);
        while (rc == 0) {
            got.emplace_back(rec.Name);
            rc = dos::FINDNEXT(rec);
        }
        EXPECT_EQ(rc, c.first ? c.first : dos::ErrNoMoreFiles);
        EXPECT_EQ(got, c.names);
        EXPECT_EQ(dos::FINDNEXT(rec), dos::ErrNoMoreFiles);  // and again after the end
        EXPECT_EQ(dos::FINDNEXT(rec), dos::ErrNoMoreFiles);
    }
}

TEST_F(DosTest, WildMatchFollowsTheEightThreeSplit)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "X", true},
        {"*.*", "x.lst", true},
        {"*.LST", "dirx.lst", true},
        {"*.LST", "DIRX.LS", false},
        {"DIR*", "DIRX.LST", true},
        {"DIR", "DIRX", false},
        {"DIR", "dir", true},
        {"?", "A", true},
        {"?", "AB", false},
        {"??", "A", true},
        {"*.", "A.B", false},
        {"A*", "B", false},
        {"*.*", "LongFileName.txt", false},
        {"*.*", "bad name", false},
        {"LONGFILENAME.TXT", "LONGFILE.TXT", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos::WILDMATCH(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(DosTest, FindRecordBytes)
{
    writeFile(C + "/bbs/Tools/Stamp.Dat", std::string(1234, 'z'));
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 2024-03-15 13:45:31 UTC; DOS keeps seconds in two-second steps.
    timespec times[2] = {{1710510331, 0}, {1710510331, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (C + "/bbs/Tools/Stamp.Dat").c_str(), times, 0), 0);
    ::chmod((C + "/bbs/Tools/x.lst").c_str(), 0444);
    dos::FindRecord rec;
    ASSERT_EQ(dos::FINDFIRST("C:\\BBS\\TOOLS\\ST*.*", 0, rec), 0);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&rec);
    uint16_t time = (13 << 11) | (45 << 5) | 15;
    uint16_t date = ((2024 - 1980) << 9) | (3 << 5) | 15;
    EXPECT_EQ(b[21], dos::AttrArchive);
    EXPECT_EQ(b[22], time & 0xFF);
    EXPECT_EQ(b[23], time >> 8);
    EXPECT_EQ(b[24], date & 0xFF);
    EXPECT_EQ(b[25], date >> 8);
    EXPECT_EQ(b[26], 1234 & 0xFF);
    EXPECT_EQ(b[27], 1234 >> 8);
    EXPECT_EQ(b[28], 0);
    EXPECT_EQ(b[29], 0);
    EXPECT_EQ(std::memcmp(b + 30, "STAMP.DAT\0\0\0\0", 13), 0);
    ASSERT_EQ(dos::FINDFIRST("C:\\BBS\\TOOLS\\X.*", 0, rec), 0);
    EXPECT_EQ(rec.Attr, dos::AttrArchive | dos::AttrReadOnly);
    ASSERT_EQ(dos::FINDFIRST("C:\\BBS\\T*", dos::AttrDirectory, rec), 0);
    EXPECT_EQ(rec.Attr, dos::AttrDirectory);
    EXPECT_STREQ(rec.Name, "TOOLS");
    // A walk sees files deleted meanwhile no more.
    ASSERT_EQ(dos::FINDFIRST("C:\\DIR*.*", 0, rec), 0);
    EXPECT_STREQ(rec.Name, "DIR2.LST");
    ASSERT_TRUE(dos::KILL("C:\\DIRX.LST"));
    EXPECT_EQ(dos::FINDNEXT(rec), dos::ErrNoMoreFiles);
}

// ---- command tail ------------------------------------------------------------------------

TEST_F(DosTest, CommandTailRules)
{
    struct Case {
        std::vector<std::string> args;
        std::string tail;
    };
    const Case cases[] = {
        {{"c:\\bbs\\node1.cfg"}, "C:\\BBS\\NODE1.CFG"},
        {{"  lead", "b"}, "LEAD B"},
        {{"a  b ", "c"}, "A  B  C"},  // blanks inside arrive exactly
        {{"x", "", "y"}, "X  Y"},
        {{}, ""},
        {{"   "}, ""},
        {{"\xe9t\xe9"}, "\xe9T\xe9"},  // only a-z are upper-cased
        {{std::string(130, 'q')}, std::string(126, 'Q')},
    };
    for (const Case& c : cases) EXPECT_EQ(dos::MAKETAIL(c.args), c.tail);
    char p[] = "prog", a1[] = "  c:\\x.cfg", a2[] = "two";
    char* argv[] = {p, a1, a2, nullptr};
    dos::STARTUP(3, argv);
    EXPECT_EQ(dos::COMMANDTAIL(), "C:\\X.CFG TWO");
}

// ---- clock -------------------------------------------------------------------------------

TEST_F(DosTest, ClockStartsWhereToldAndRunsScaled)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::setenv("PC_CLOCK_START", "1700000000", 1);  // Tuesday 11-14-2023 22:13:20 UTC
    ::setenv("PC_CLOCK_SCALE", "1000", 1);
    Start();
    EXPECT_EQ(dos::CLOCKSCALE(), 1000);
    dos::LocalTime t = dos::NOW();
    EXPECT_EQ(t.Year, 2023);
    EXPECT_EQ(t.Month, 11);
    EXPECT_EQ(t.Day, 14);
    EXPECT_EQ(t.Weekday, 2);
    EXPECT_EQ(dos::DATESTR(), "11-14-2023");
    auto real0 = std::chrono::steady_clock::now();
    double m0 = dos::MONOSECONDS();
    dos::SLEEPMS(240000);  // four program minutes
    double m1 = dos::MONOSECONDS();
    double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - real0).count();
    EXPECT_GE(m1 - m0, 240.0);
    EXPECT_LT(real, 30.0);  // far less than four minutes of real time
    t = dos::NOW();
    EXPECT_EQ(t.Hour * 3600 + t.Minute * 60 + t.Second >= 22 * 3600 + 17 * 60 + 20, true);
    ::setenv("PC_CLOCK_SCALE", "nonsense", 1);
    Start();
    EXPECT_EQ(dos::CLOCKSCALE(), 1);
    EXPECT_EQ(dos::TIMESTR().substr(0, 5), "22:13");
}

// ---- running a command line and chaining --------------------------------------------------

TEST_F(DosTest, ShellRunsComspecWithTheLine)
{
    std::string stub = Root + "/comspec";
    std::string out = Root + "/shell.out";
    writeFile(stub,
              "#!/bin/sh\n"
              "{ echo \"argc=$# 1=$1 2=$2\"; readlink /proc/$$/fd/0; pwd; ls /proc/$$/fd; } > " +
                  out +
                  "\n"
                  "printf 'to-screen\\r\\n'; printf 'err\\r\\n' >&2\n"
                  "exit 7\n");
    ::chmod(stub.c_str(), 0755);
    ::setenv("COMSPEC", stub.c_str(), 1);
    ASSERT_TRUE(dos::CHDIR("C:\\BBS"));
    dos::OPEN(1, "C:\\README.TXT", dos::OpenMode::Input);
    int keep = ::fcntl(1, F_DUPFD_CLOEXEC, 40);
    dos::INHERITFD(keep);
    bios::RESETSCREEN();
    EXPECT_EQ(dos::SHELL("dsz portx 3F8,4  sz  a b"), 7);
    // The child's output and errors reach the local screen.
    std::string row0, row1;
    for (int c = 0; c < 9; ++c) row0 += static_cast<char>(bios::READCELL(0, c).Ch);
    for (int c = 0; c < 3; ++c) row1 += static_cast<char>(bios::READCELL(1, c).Ch);
    EXPECT_EQ(row0, "to-screen");
    EXPECT_EQ(row1, "err");
    std::string got = readFile(out);
    EXPECT_NE(got.find("argc=2 1=/C 2=dsz portx 3F8,4  sz  a b\n"), std::string::npos) << got;
    EXPECT_NE(got.find("/dev/null\n"), std::string::npos) << got;
    EXPECT_NE(got.find(C + "/bbs\n"), std::string::npos) << got;
    // The inherited descriptor reaches the child; the layer's own file does not.
    EXPECT_NE(got.find("\n" + std::to_string(keep) + "\n"), std::string::npos) << got;
    EXPECT_EQ(got.find("\n" + std::to_string(dos::HOSTFD(1)) + "\n"), std::string::npos) << got;
    ::close(keep);

    ::setenv("COMSPEC", (Root + "/nosuch").c_str(), 1);
    EXPECT_EQ(dos::SHELL("x"), -1);
    ::unsetenv("COMSPEC");
    EXPECT_EQ(dos::SHELL("x"), -1);
}

TEST_F(DosTest, MoveFromStdioFreesTheStandardDescriptors)
{
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    int saved = ::dup(0);
    ASSERT_EQ(::dup2(p[0], 0), 0);
    int moved = dos::MOVEFROMSTDIO(0);
    EXPECT_GT(moved, 2);
    ASSERT_EQ(::write(p[1], "k", 1), 1);
    char c = 0;
    EXPECT_EQ(::read(moved, &c, 1), 1);  // the line is on the new descriptor
    EXPECT_EQ(c, 'k');
    char link[64] = {0};
    EXPECT_GT(::readlink("/proc/self/fd/0", link, sizeof link - 1), 0);
    EXPECT_STREQ(link, "/dev/null");
    EXPECT_EQ(dos::MOVEFROMSTDIO(moved), moved);
    ::dup2(saved, 0);
    ::close(saved);
}

TEST_F(DosTest, ChainKeepsDrivesDirectoriesAndTheLine)
{
    std::string probe = std::string(TEST_BIN_DIR) + "/chainprobe";
    ASSERT_TRUE(fs::exists(probe));
    // The second program lies in D:\SUB, the first leg's current directory, under another case.
    fs::create_symlink(probe, D + "/sub/Probe2");
    std::string out = Root + "/chain.out";
    ::setenv("CHAINPROBE_OUT", out.c_str(), 1);
    ::setenv("PC_CURDRIVE", "C", 1);
    ::setenv("PC_CWD_C", "\\BBS", 1);
    auto run = [&](const char* arg) {
        char a0[] = "chainprobe";
        std::string a1 = arg;
        char* argv[] = {a0, a1.data(), nullptr};
        pid_t pid;
        EXPECT_EQ(::posix_spawn(&pid, probe.c_str(), nullptr, nullptr, argv, environ), 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("one"), 0);
    std::vector<std::string> lines;
    std::istringstream in(readFile(out));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u) << readFile(out);
    EXPECT_EQ(lines[0], "tail=ONE|drive=C|C=BBS|D=|cwd=" + C + "/bbs|inh=0|file=0");
    // Both chained programs see the drive and directories the first one left, the
    // inherited descriptor open and the layer's file closed; blanks of the tail arrive.
    EXPECT_EQ(lines[1], "tail=TWO  X|drive=D|C=BBS\\TOOLS|D=SUB|cwd=" + D + "/sub|inh=1|file=0");
    EXPECT_EQ(lines[2], "tail=THREE|drive=D|C=BBS\\TOOLS|D=SUB|cwd=" + D + "/sub|inh=1|file=0");

    fs::remove(out);
    EXPECT_EQ(run("missing"), 0);
    EXPECT_EQ(readFile(out),
              "tail=MISSING|drive=C|C=BBS|D=|cwd=" + C + "/bbs|inh=0|file=0|chain=0|err=2\n");
}

TEST_F(DosTest, HeldLockIsTakenOverOnlyFromADescriptorOnTheLockFileItself)
{
    // Each case in a process of its own (the held lock is the process's).
    auto inChild = [](auto body) {
        pid_t pid = ::fork();
        if (pid == 0) std::_Exit(body() ? 0 : 1);
        int st = 0;
        ::waitpid(pid, &st, 0);
        return WIFEXITED(st) && WEXITSTATUS(st) == 0;
    };
    const std::string lockHost = C + "/bbs/1inuse.lck";
    auto holder = [&](const std::string& host) {
        const int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? fd : -1;
    };
    // Free: taken, and nobody else gets it meanwhile; named for the next program.
    EXPECT_TRUE(inChild([&] {
        if (!dos::HOLDLOCK("C:\\BBS\\1inuse.lck")) return false;
        const char* v = std::getenv("PC_HELD_LOCK");
        const int other = ::open(lockHost.c_str(), O_RDWR | O_CLOEXEC);
        return v && ::flock(other, LOCK_EX | LOCK_NB) != 0 &&
               (::fcntl(std::atoi(v), F_GETFD) & FD_CLOEXEC);
    }));
    // Taken on a descriptor of the lock file by whoever started the program: taken over.
    EXPECT_TRUE(inChild([&] {
        const int fd = holder(lockHost);
        ::setenv("PC_HELD_LOCK", std::to_string(fd).c_str(), 1);
        return fd > 2 && dos::HOLDLOCK("C:\\BBS\\1inuse.lck");
    }));
    // Held by another process: refused, whatever the environment names (a descriptor of
    // another locked file, or of the lock file that does not hold it).
    const int held = holder(lockHost);
    ASSERT_GT(held, 2);
    EXPECT_TRUE(inChild([&] {
        const int other = holder(C + "/bbs/2inuse.lck");
        ::setenv("PC_HELD_LOCK", std::to_string(other).c_str(), 1);
        return !dos::HOLDLOCK("C:\\BBS\\1inuse.lck");
    }));
    EXPECT_TRUE(inChild([&] {
        const int mine = ::open(lockHost.c_str(), O_RDWR | O_CLOEXEC);
        ::setenv("PC_HELD_LOCK", std::to_string(mine).c_str(), 1);
        return !dos::HOLDLOCK("C:\\BBS\\1inuse.lck");
    }));
    ::close(held);
    ::unsetenv("PC_HELD_LOCK");
}

}  // namespace
