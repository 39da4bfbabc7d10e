// HOPDIRX, the listing maker.
#include "catalog/hopdirx.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "catalog/dosdir.h"
#include "catalog/toolbits.h"
#include "pc/dos/dos.h"
#include "pc/dos/tool.h"

using catalog::FAIL;
using catalog::JOINPATH;
using catalog::READLINES;
using catalog::TRIM;
using catalog::UPCASE;

namespace {

constexpr size_t MaxNames = 319;
constexpr size_t PieceLen = 47;

const char* const Usage[] = {
    "You must enter on the command line the name of the subdirectory for which",
    "you desire a dirx.lst.  Please enter the full path name to the specific",
    "subdirectory for which you desire a dirx.lst, e.g., C:\\max\\files\\bbsstuff.",
    "You must also put on the command line whether this LST will be an 'Innie'",
    "or an 'Outtie.'  IN for an Innie and OUT for an outtie.  You also need",
    "to put in the length of your download counter (from bracket to bracket",
    "inclusively) if you have download counters in your files.bbs files in the",
    "directory you are working on.  If you have no files.bbs's or they do not",
    "have download counters (if they do exist), then put a '0', else the number.",
    "A typical command line will look as follows:                                     ",
    "",
    "c:\\max\\file\\bbsstuf IN 0   (For an innie with no dlcounters) or,",
    "",
    "d:\\ibm OUT 6 (For an outtie with a [0000] type of dlcounter).",
    "",
    "HOPDIRX will handle up to 300 files in a single subdirectory. In the event",
    "you want to automate for a large number of directories, use HOPEngin.EXE.",
    "HOPDIRX can be run as a stand-alone for spot fixing or fast jobs or run",
    "via HOPENGin for long automated jobs.",
};

// BASIC's CINT: the nearest whole number, a half to the even neighbour; 16 bits or a fault.
int cint16(double v)
{
    double r = std::nearbyint(v);
    if (r < -32768 || r > 32767) FAIL("the download counter width is out of range");
    return static_cast<int>(r);
}

std::string twoDigits(int v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v % 100);
    return b;
}

// BASIC's PRINT with commas: every text starts at the next 14-column zone.
std::string printZones(const std::vector<std::string>& texts)
{
    std::string line;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) line.append(14 - line.size() % 14, ' ');
        line += texts[i];
    }
    return line;
}

void appendLines(std::string_view path, const std::vector<std::string>& lines)
{
    int f = dos::FREEFILE();
    dos::OPEN(f, path, dos::OpenMode::Append);
    for (const std::string& l : lines) dos::PRINTTO(f, l);
    dos::CLOSE(f);
}

void changeDir(std::string_view path)
{
    if (!dos::CHDIR(path)) FAIL("cannot change to " + std::string(path));
}

void showBanner()
{
    dos::TOOLCLS();
    dos::TOOLPRINT("Fast DIRX.LST Maker for use with TARN2DOR.");
    dos::TOOLPRINT("");
    dos::TOOLPRINT("Make DIRX.LST files in a flash.");
    dos::TOOLPRINT("");
}

// The arguments from the command tail; without one, the usage text and three questions.
ListerArgs readArgs()
{
    ListerArgs args;
    const std::string& tail = dos::COMMANDTAIL();
    if (!tail.empty()) {
        args = LISTERARGS(tail);
    } else {
        dos::TOOLBEEP();
        for (const char* line : Usage) dos::TOOLPRINT(line);
        dos::TOOLPRINT("");
        dos::TOOLPRINT("");
        std::string path =
            TRIM(dos::TOOLASK("What pathname/subdirectory (e.g., C:\\max\\file\\bbs) to do? "));
        std::string layout =
            TRIM(dos::TOOLASK("Is this configuration an 'innie' or 'outtie?' [IN/OUT] "));
        std::string dlc = TRIM(dos::TOOLASK("What number of spaces to adjust? "));
        args = LISTERARGS(path, layout, dlc);
    }
    if (args.Dlc < 0) FAIL("the download counter width is negative: " + std::to_string(args.Dlc));
    return args;
}

// What one run lists and where its listing goes.
struct ListingPlan {
    std::string Drive;        // the listed directory's drive letter, upper case
    std::string ListedDir;    // \GAMES\ARCADE
    std::string Name;         // Arcade
    std::string ListingName;  // dirx.lst, or Arcade.lst for an outtie
    std::string Listing;      // the listing's path: an outtie's beside the start directory
    std::string Title;        // the title line, centred in 80 columns
};

ListingPlan planListing(const ListerArgs& args, const std::string& startPath)
{
    const std::string& path = args.Path;
    if (path.size() < 4 || path[1] != ':' || path[2] != '\\' ||
        UPCASE(path.substr(0, 1))[0] < 'A' || UPCASE(path.substr(0, 1))[0] > 'Z')
        FAIL("not a full path of a directory below a root: " + path);
    ListingPlan plan;
    plan.Drive = UPCASE(path.substr(0, 1));
    plan.ListedDir = path.substr(2, path.size() - 3);
    plan.Name = DIRECTORYNAME(path);
    plan.ListingName = args.Outtie ? plan.Name + ".lst" : "dirx.lst";
    plan.Listing = args.Outtie ? JOINPATH(startPath, plan.ListingName) : plan.ListingName;
    const std::string titleText = "Files listing for Subdirectory " + plan.Name;
    const int lead = 40 - static_cast<int>(titleText.size() / 2);
    plan.Title = std::string(lead > 0 ? lead : 0, ' ') + titleText;
    return plan;
}

void goTo(const std::string& drive, const std::string& dir)
{
    dosdir::SETDRIVE(drive);
    changeDir(dir);
}

// The title block, written with the listing's own directory current: the start directory
// for an outtie, the listed one for an innie.
void writeTitle(const ListerArgs& args, const ListingPlan& plan, char startDrive,
                const std::string& startPath)
{
    if (args.Outtie)
        goTo(std::string(1, startDrive), startPath);
    else
        goTo(plan.Drive, plan.ListedDir);
    appendLines(plan.Listing, {"", plan.Title, ""});
}

struct DirNames {
    std::vector<std::string> Listed;  // the first MaxNames
    size_t LeftOut = 0;               // the names past them, counted
};

// The names of the listed directory. The walk goes to its end so that the names past the
// first 319 are counted.
DirNames listedNames(const std::string& path)
{
    DirNames names;
    for (std::string n = dosdir::FINDFIRST(path + "*.*"); !n.empty(); n = dosdir::FINDNEXT()) {
        if (names.Listed.size() < MaxNames)
            names.Listed.push_back(n);
        else
            ++names.LeftOut;
    }
    if (names.Listed.empty()) dos::TOOLPRINT("No Matches");
    return names;
}

// The entry's line start for a name of the walk, "" (with the reason on the screen) for a
// file that is gone by now or too big for the listing's size column: the run goes on.
std::string foundPrefix(const std::string& path, const std::string& n)
{
    if (!dosdir::FILEEXISTS(path + n)) {
        dos::TOOLPRINT(n + " not found");
        return "";
    }
    const uint32_t size = dosdir::FOUNDSIZE();
    const std::string prefix = ENTRYPREFIX(n, size, dosdir::FOUNDDATE());
    if (prefix.empty())
        dos::TOOLPRINT(n + " is too big for the listing (" + std::to_string(size) +
                       " bytes); left out");
    return prefix;
}

// One entry's lines: the prefix with the first piece of its description, the further
// pieces below it from column 32. Without FILES.BBS (bbs null), the prefix alone.
std::vector<std::string> entryLines(const std::string& prefix, const std::string& n,
                                    const std::vector<std::string>* bbs, int dlc)
{
    if (bbs == nullptr) return {prefix};
    std::vector<std::string> pieces = WRAPDESC(BBSDESCRIPTION(*bbs, n, DESCCOLUMN(dlc)));
    std::vector<std::string> lines{prefix + " " + pieces[0]};
    for (size_t i = 1; i < pieces.size(); ++i) lines.push_back(std::string(31, ' ') + pieces[i]);
    return lines;
}

// One entry per name, the listed directory current. FILES.BBS is looked for at the first
// entry and read then, the same text for every name. The listing stays open from one entry
// to the next, opened at the first; every line is one write.
void writeEntries(const ListerArgs& args, const ListingPlan& plan,
                  const std::vector<std::string>& names)
{
    std::optional<bool> hasBbs;
    std::vector<std::string> bbs;
    int out = 0;
    for (const std::string& n : names) {
        const std::string prefix = foundPrefix(args.Path, n);
        if (prefix.empty()) continue;
        if (!args.Outtie)
            dos::TOOLPRINT(printZones({plan.Drive, plan.ListedDir, plan.ListingName}));
        if (!hasBbs) {
            hasBbs = dosdir::FILEEXISTS(args.Path + "files.bbs");
            if (*hasBbs) bbs = READLINES(args.Path + "files.bbs");
        }
        const std::vector<std::string> lines =
            entryLines(prefix, n, *hasBbs ? &bbs : nullptr, args.Dlc);
        if (out == 0) {
            out = dos::FREEFILE();
            dos::OPEN(out, plan.Listing, dos::OpenMode::Append);
        }
        for (const std::string& l : lines) dos::PRINTTO(out, l);
    }
    if (out != 0) dos::CLOSE(out);
}

void showClosing(const ListerArgs& args, const ListingPlan& plan, size_t leftOut)
{
    if (leftOut > 0)
        dos::TOOLPRINT(std::to_string(leftOut) + (leftOut == 1 ? " file" : " files") +
                       " of this directory left out: a listing holds the first " +
                       std::to_string(MaxNames) + " of " + std::to_string(MaxNames + leftOut) +
                       ".");
    dos::TOOLPRINT("");
    if (args.Outtie)
        dos::TOOLPRINT("All done!  Thanks.  Look for " + plan.Name + ".lst in this subdirectory.");
    else
        dos::TOOLPRINT("All done!  Thanks.  Look for dirx.lst in subdirectory " + plan.Drive + ":" +
                       plan.ListedDir);
}

void run()
{
    const char startDrive = dosdir::GETDRIVE();
    const std::string startPath = dosdir::STARTPATH(startDrive, dosdir::GETDIR());
    showBanner();
    const ListerArgs args = readArgs();
    const ListingPlan plan = planListing(args, startPath);
    writeTitle(args, plan, startDrive, startPath);
    goTo(plan.Drive, plan.ListedDir);
    const DirNames names = listedNames(args.Path);
    writeEntries(args, plan, names.Listed);
    showClosing(args, plan, names.LeftOut);
    goTo(std::string(1, startDrive), startPath);  // back where it started
}

}  // namespace

ListerArgs LISTERARGS(std::string_view path, std::string_view layout, std::string_view dlc)
{
    ListerArgs a;
    a.Path = std::string(path);
    if (a.Path.empty() || a.Path.back() != '\\') a.Path += '\\';
    a.Outtie = UPCASE(layout) == "OUT";
    a.Dlc = cint16(catalog::VAL(TRIM(dlc)));
    return a;
}

ListerArgs LISTERARGS(std::string_view tail)
{
    std::string words[3];
    size_t w = 0;
    for (char c : tail) {
        if (c == ' ') {
            if (++w >= 3) break;
            continue;
        }
        words[w] += c;
    }
    return LISTERARGS(words[0], words[1], words[2]);
}

std::vector<std::string> WRAPDESC(std::string_view text)
{
    std::vector<std::string> pieces;
    size_t p = 0;
    const size_t len = text.size();
    do {
        if (len - p <= PieceLen) {
            pieces.emplace_back(text.substr(p));
            break;
        }
        size_t blank = text.substr(p, PieceLen + 1).find_last_of(' ');
        size_t next;
        if (blank == std::string_view::npos) {
            // No blank to break at: cut after 47 characters.
            pieces.emplace_back(text.substr(p, PieceLen));
            next = p + PieceLen;
        } else {
            pieces.emplace_back(text.substr(p, blank));
            next = p + blank + 1;
        }
        while (next < len && text[next] == ' ') ++next;
        p = next;
    } while (p < len);
    return pieces;
}

std::string ENTRYPREFIX(std::string_view name, uint32_t size, uint16_t dosdate)
{
    std::string sizeText = " " + std::to_string(size);
    if (sizeText.size() > 8) return "";
    std::string out(name);
    if (out.size() < 12) out.append(12 - out.size(), ' ');
    out += ' ';
    out.append(8 - sizeText.size(), ' ');
    out += sizeText;
    out += ' ';
    const int day = dosdate & 31, month = (dosdate >> 5) & 15, year = 1980 + (dosdate >> 9);
    out += twoDigits(month) + "-" + twoDigits(day) + "-" + twoDigits(year);
    return out;
}

int DESCCOLUMN(int dlc) { return dlc == 0 ? 14 : 15 + dlc; }

std::string DIRECTORYNAME(std::string_view path)
{
    std::string dir(path);
    while (!dir.empty() && dir.back() == '\\') dir.pop_back();
    const size_t cut = dir.find_last_of("\\:");
    std::string name = cut == std::string::npos ? dir : dir.substr(cut + 1);
    for (size_t i = 0; i < name.size(); ++i) {
        char& c = name[i];
        if (i == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (i > 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

std::string BBSDESCRIPTION(const std::vector<std::string>& lines, std::string_view name, int column)
{
    std::string key(name);
    if (key.size() < 12) key.append(12 - key.size(), ' ');
    for (const std::string& line : lines) {
        if (line.compare(0, 12, key) != 0) continue;
        if (column < 1) FAIL("no column for the description");
        return static_cast<size_t>(column) <= line.size() ? line.substr(column - 1) : "";
    }
    return "";
}

void HOPDIRX()
{
    dos::TOOLSTART();
    try {
        run();
    } catch (const std::exception& e) {
        dos::TOOLPRINT("");
        dos::TOOLPRINT("");
        dos::TOOLPRINT("Your subdirectory may contain too many files or you did not enter a valid");
        dos::TOOLPRINT("full pathname to your subdirectory or innie/outtie specification.  Please");
        dos::TOOLPRINT("check to be sure you entered the correct commandline.  Thanks.");
        // The cause, on the screen as well: under HOPENGIN the screen is all the sysop sees.
        dos::TOOLPRINT(e.what());
        dos::TRACE(e.what());
        dos::CLOSEALL();
        std::exit(1);  // HOPENGIN reports the directory as failed
    }
}
