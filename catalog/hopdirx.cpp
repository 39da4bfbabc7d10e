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
int CINT16(double v) {
    double r = std::nearbyint(v);
    if (r < -32768 || r > 32767) FAIL("the download counter width is out of range");
    return static_cast<int>(r);
}

std::string TWO(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v % 100);
    return b;
}

// BASIC's PRINT with commas: every text starts at the next 14-column zone.
std::string ZONES(const std::vector<std::string>& texts) {
    std::string line;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) line.append(14 - line.size() % 14, ' ');
        line += texts[i];
    }
    return line;
}

std::vector<std::string> READLINES(std::string_view path) {
    std::vector<std::string> lines;
    int f = dos::FREEFILE();
    dos::OPEN(f, path, dos::OpenMode::Input);
    std::string line;
    while (dos::LINEINPUT(f, line)) lines.push_back(line);
    dos::CLOSE(f);
    return lines;
}

void APPENDLINES(std::string_view path, const std::vector<std::string>& lines) {
    int f = dos::FREEFILE();
    dos::OPEN(f, path, dos::OpenMode::Append);
    for (const std::string& l : lines) dos::PRINTTO(f, l);
    dos::CLOSE(f);
}

void CHANGEDIR(std::string_view path) {
    if (!dos::CHDIR(path)) FAIL("cannot change to " + std::string(path));
}

void RUN() {
    // 1-2: start drive and directory; the banner.
    const char startDrive = dosdir::GETDRIVE();
    const std::string startPath = dosdir::STARTPATH(startDrive, dosdir::GETDIR());
    dos::TOOLCLS();
    dos::TOOLPRINT("Fast DIRX.LST Maker for use with TARN2DOR.");
    dos::TOOLPRINT("");
    dos::TOOLPRINT("Make DIRX.LST files in a flash.");
    dos::TOOLPRINT("");

    // 3: the arguments, from the command line or asked for.
    ListerArgs args;
    const std::string& tail = dos::COMMANDTAIL();
    if (!tail.empty()) {
        args = LISTERARGS(tail);
    } else {
        dos::TOOLBEEP();
        for (const char* line : Usage) dos::TOOLPRINT(line);
        dos::TOOLPRINT("");
        dos::TOOLPRINT("");
        std::string path = TRIM(dos::TOOLASK("What pathname/subdirectory (e.g., C:\\max\\file\\bbs) to do? "));
        std::string layout = TRIM(dos::TOOLASK("Is this configuration an 'innie' or 'outtie?' [IN/OUT] "));
        std::string dlc = TRIM(dos::TOOLASK("What number of spaces to adjust? "));
        args = LISTERARGS(path, layout, dlc);
    }

    if (args.Dlc < 0) FAIL("the download counter width is negative: " + std::to_string(args.Dlc));

    // 4: what is listed and where the listing goes.
    const std::string& path = args.Path;
    if (path.size() < 4 || path[1] != ':' || path[2] != '\\' || UPCASE(path.substr(0, 1))[0] < 'A' ||
        UPCASE(path.substr(0, 1))[0] > 'Z')
        FAIL("not a full path of a directory below a root: " + path);
    const std::string drive = UPCASE(path.substr(0, 1));
    const std::string listedDir = path.substr(2, path.size() - 3);            // \GAMES\ARCADE
    const std::string name = DIRECTORYNAME(path);
    const std::string listingName = args.Outtie ? name + ".lst" : "dirx.lst";
    const std::string listing = args.Outtie ? JOINPATH(startPath, listingName) : listingName;
    const std::string titleText = "Files listing for Subdirectory " + name;
    const int lead = 40 - static_cast<int>(titleText.size() / 2);
    const std::string title = std::string(lead > 0 ? lead : 0, ' ') + titleText;

    // 5: the title block.
    auto listedCurrent = [&] {
        dosdir::SETDRIVE(drive);
        CHANGEDIR(listedDir);
    };
    if (args.Outtie) {
        dosdir::SETDRIVE(std::string(1, startDrive));
        CHANGEDIR(startPath);
    } else {
        listedCurrent();
    }
    APPENDLINES(listing, {"", title, ""});

    // 6: the names of the listed directory.
    listedCurrent();
    // The walk goes to its end: the names past the first 319 are counted, not listed.
    std::vector<std::string> names;
    size_t leftOut = 0;
    for (std::string n = dosdir::FINDFIRST(path + "*.*"); !n.empty(); n = dosdir::FINDNEXT()) {
        if (names.size() < MaxNames)
            names.push_back(n);
        else
            ++leftOut;
    }
    if (names.empty()) dos::TOOLPRINT("No Matches");

    // 7: one entry per name.
    // FILES.BBS: looked for at the first entry and read then; the same for every name.
    std::optional<bool> hasBbs;
    std::vector<std::string> bbs;
    int out = 0;                                   // the listing, open for the entries
    for (const std::string& n : names) {
        if (!dosdir::FILEEXISTS(path + n)) {
            dos::TOOLPRINT(n + " not found");
            continue;
        }
        const uint32_t size = dosdir::FOUNDSIZE();
        const std::string prefix = ENTRYPREFIX(n, size, dosdir::FOUNDDATE());
        if (prefix.empty()) {
            // Too big for the listing's size column: left out, the run goes on.
            dos::TOOLPRINT(n + " is too big for the listing (" + std::to_string(size) +
                           " bytes); left out");
            continue;
        }
        if (!args.Outtie) dos::TOOLPRINT(ZONES({drive, listedDir, listingName}));
        std::vector<std::string> lines;
        if (!hasBbs) {
            hasBbs = dosdir::FILEEXISTS(path + "files.bbs");
            if (*hasBbs) bbs = READLINES(path + "files.bbs");
        }
        if (*hasBbs) {
            std::string desc = BBSDESCRIPTION(bbs, n, DESCCOLUMN(args.Dlc));
            std::vector<std::string> pieces = WRAPDESC(desc);
            lines.push_back(prefix + " " + pieces[0]);
            for (size_t i = 1; i < pieces.size(); ++i) lines.push_back(std::string(31, ' ') + pieces[i]);
        } else {
            lines.push_back(prefix);
        }
        // The listing stays open from one entry to the next; every line is one write.
        if (out == 0) {
            out = dos::FREEFILE();
            dos::OPEN(out, listing, dos::OpenMode::Append);
        }
        for (const std::string& l : lines) dos::PRINTTO(out, l);
    }
    if (out != 0) dos::CLOSE(out);

    // 8: the closing message; back to where it started.
    if (leftOut > 0)
        dos::TOOLPRINT(std::to_string(leftOut) + (leftOut == 1 ? " file" : " files") +
                       " of this directory left out: a listing holds the first " +
                       std::to_string(MaxNames) + " of " + std::to_string(MaxNames + leftOut) + ".");
    dos::TOOLPRINT("");
    if (args.Outtie)
        dos::TOOLPRINT("All done!  Thanks.  Look for " + name + ".lst in this subdirectory.");
    else
        dos::TOOLPRINT("All done!  Thanks.  Look for dirx.lst in subdirectory " + drive + ":" + listedDir);
    dosdir::SETDRIVE(std::string(1, startDrive));
    CHANGEDIR(startPath);
}

}  // namespace

ListerArgs LISTERARGS(std::string_view path, std::string_view layout, std::string_view dlc) {
    ListerArgs a;
    a.Path = std::string(path);
    if (a.Path.empty() || a.Path.back() != '\\') a.Path += '\\';
    a.Outtie = UPCASE(layout) == "OUT";
    a.Dlc = CINT16(catalog::VAL(TRIM(dlc)));
    return a;
}

ListerArgs LISTERARGS(std::string_view tail) {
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

std::vector<std::string> WRAPDESC(std::string_view text) {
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

std::string ENTRYPREFIX(std::string_view name, uint32_t size, uint16_t dosdate) {
    std::string sizeText = " " + std::to_string(size);
    if (sizeText.size() > 8) return "";
    std::string out(name);
    if (out.size() < 12) out.append(12 - out.size(), ' ');
    out += ' ';
    out.append(8 - sizeText.size(), ' ');
    out += sizeText;
    out += ' ';
    const int day = dosdate & 31, month = (dosdate >> 5) & 15, year = 1980 + (dosdate >> 9);
    out += TWO(month) + "-" + TWO(day) + "-" + TWO(year);
    return out;
}

int DESCCOLUMN(int dlc) { return dlc == 0 ? 14 : 15 + dlc; }

std::string DIRECTORYNAME(std::string_view path) {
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

std::string BBSDESCRIPTION(const std::vector<std::string>& lines, std::string_view name, int column) {
    std::string key(name);
    if (key.size() < 12) key.append(12 - key.size(), ' ');
    for (const std::string& line : lines) {
        if (line.compare(0, 12, key) != 0) continue;
        if (column < 1) FAIL("no column for the description");
        return static_cast<size_t>(column) <= line.size() ? line.substr(column - 1) : "";
    }
    return "";
}

void HOPDIRX() {
    dos::TOOLSTART();
    try {
        RUN();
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
        std::exit(1);   // HOPENGIN reports the directory as failed
    }
}
