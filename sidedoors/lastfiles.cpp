// TARN2FDL: the last 16 downloads from the door's download log.
#include "sidedoors/lastfiles.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "door/config.h"
#include "door/services.h"
#include "door/doorutil.h"
#include "door/screens.h"
#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/session.h"
#include "session/values.h"

namespace {

// Collects the newest lines of the download log, shows the well-formed ones as a table and hands
// the caller back to the door. LIST gathers the lines before it draws anything, so a log with too
// few lines leads to the failure message and not to a half-filled table. Each line then passes
// through LOGFIELDS, which checks and splits it, and TABLEROW, which lays it out. Success ends in
// LISTDONE and failure in LISTFAIL; neither returns, as both end in BACKTODOOR.
constexpr size_t MaxLogLine = 4096;
constexpr size_t BackPiece = 8192;

// Colour sequences, without their ESC.
const char* const Yellow = "[0;1;33m";
const char* const Blue = "[0;1;34m";
const char* const Green = "[0;1;32m";
const char* const White = "[0;1;37m";
const char* const Magenta = "[0;1;35m";
const char* const Cyan = "[0;1;36m";
const char* const NormalWhite = "[0;37m";

// True when text has the shape of pattern, where '9' stands for a digit.
bool shaped(std::string_view text, std::string_view pattern)
{
    if (text.size() != pattern.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

// Takes the last blank-free field off the end of line.
std::string_view lastField(std::string_view& line)
{
    const size_t blank = line.rfind(' ');
    std::string_view field = blank == std::string_view::npos ? line : line.substr(blank + 1);
    line = blank == std::string_view::npos ? std::string_view() : line.substr(0, blank);
    return field;
}

// The text padded with blanks, or cut, to width.
std::string column(std::string_view text, size_t width)
{
    std::string c(text.substr(0, width));
    c.resize(width, ' ');
    return c;
}

void print(std::string_view text) { PRINTLINE(text, 0, 1); }

void header()
{
    const std::string rule(76, '\xCD');
    CLEARSCREEN();
    print(ANSICOLOUR(Yellow) + std::string(33, ' ') + "LAST 16 FILES");
    print(ANSICOLOUR(Blue) + " \xC9" + rule + "\xBB");
    print(ANSICOLOUR(Blue) + " \xBA " + ANSICOLOUR(Green) + "FILENAME" + std::string(20, ' ') +
          "LAST DOWNLOADER" + std::string(9, ' ') + "LAST TIME" + std::string(3, ' ') +
          "LAST DATE" + std::string(2, ' ') + ANSICOLOUR(Blue) + "\xBA");
    print(ANSICOLOUR(Blue) + " \xC8" + rule + "\xBC");
    print(ANSICOLOUR(White) + "   Please wait while I get your list...");
}

[[noreturn]] void backToDoor() { HANDOVER("tarn2dor"); }

// The recent-downloads door once the session is open, to the end of its table; every error
// goes to LISTFAIL.
void list()
{
    READDOORCONFIG(SessionConfig.DoorConfigPath);
    NODECLAIM();
    RESUMEVISIT();
    const std::string& log = DoorConfig.DownloadLogPath;
    if (log.empty()) LISTFAIL();
    const int f = dos::FREEFILE();
    dos::OPEN(f, log, dos::OpenMode::Input);
    const std::vector<std::string> last = LASTLINES(f, LastFilesCount);
    dos::CLOSE(f);
    if (last.size() < static_cast<size_t>(LastFilesCount)) LISTFAIL();

    header();
    LOCATEXY(5, 1);
    CLEAREOL();
    LOCATEXY(5, 1);
    for (const std::string& line : last) SHOWLINE(line);
}

}  // namespace

bool LOGFIELDS(std::string_view line, DownloadLogFields& fields)
{
    std::string_view rest = line;
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.remove_suffix(1);
    const std::string_view outcome = lastField(rest);
    const std::string_view key = lastField(rest);
    const std::string_view source = lastField(rest);
    const std::string_view date = lastField(rest);
    const std::string_view time = lastField(rest);
    const std::string name = TRIMBLANKS(rest);
    if (outcome != "OK" && outcome != "BAD") return false;
    if (key.size() != 1 || std::string_view("ZX1Y").find(key[0]) == std::string_view::npos)
        return false;
    if (source.empty() || !shaped(date, "99-99-9999") || !shaped(time, "99:99:99") || name.empty())
        return false;
    const size_t slash = source.rfind('\\');
    fields.File = std::string(slash == std::string_view::npos ? source : source.substr(slash + 1));
    // The door writes names with control characters as blanks; a line that holds one
    // anyway (a log kept from elsewhere) shows it as a blank too.
    fields.Downloader = BLANKCONTROLS(name);
    fields.Time = std::string(time);
    fields.Date = std::string(date);
    return !fields.File.empty();
}

std::string TABLEROW(const DownloadLogFields& fields, bool ansi)
{
    auto colour = [ansi](const char* seq) {
        return ansi ? "\x1b" + std::string(seq) : std::string();
    };
    return "   " + colour(Magenta) + column(fields.File, 28) + colour(Yellow) +
           column(fields.Downloader, 24) + colour(Green) + column(fields.Time, 12) + colour(Cyan) +
           fields.Date;
}

std::vector<std::string> LASTLINES(int n, size_t want)
{
    std::vector<std::string> newestFirst;
    int64_t pos = dos::LOF(n);
    std::string part;  // the line being gathered, backwards
    bool overlong = false;
    bool atEnd = true;  // the next byte looked at is the file's last
    auto finish = [&] {
        std::reverse(part.begin(), part.end());
        if (!part.empty() && part.back() == '\r') part.pop_back();
        newestFirst.push_back(overlong ? std::string() : part);
        part.clear();
        overlong = false;
    };
    std::vector<char> piece(BackPiece);
    while (pos > 0 && newestFirst.size() < want) {
        const int64_t take = std::min<int64_t>(pos, static_cast<int64_t>(BackPiece));
        pos -= take;
        dos::SEEK(n, pos);
        const size_t got = dos::GETBYTES(n, piece.data(), static_cast<size_t>(take));
        for (size_t i = got; i-- > 0 && newestFirst.size() < want;) {
            const char c = piece[i];
            if (c == '\n') {
                // The file's own last line end ends the last line; every other one ends
                // the line before the bytes gathered so far.
                if (!atEnd) finish();
            } else if (part.size() < MaxLogLine) {
                part.push_back(c);
            } else {
                overlong = true;
            }
            atEnd = false;
        }
    }
    if (pos == 0 && newestFirst.size() < want && !atEnd) finish();
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}

void SHOWLINE(std::string_view line)
{
    DownloadLogFields fields;
    if (LOGFIELDS(line, fields)) print(TABLEROW(fields, Session.AnsiOn == 1));
}

void LISTDONE()
{
    NEWLINES(1);
    ANYKEY();
    backToDoor();
}

void LISTFAIL()
{
    print(ANSICOLOUR(NormalWhite) +
          "  Ooops....  either an error or less than 16 files dl'ed so far!  Bye!");
    DOORPAUSE(1);
    backToDoor();
}

void FDLMAIN()
{
    OPENDOORPROGRAM();
    try {
        list();
    } catch (const std::exception&) {
        LISTFAIL();
    } catch (...) {
        LISTFAIL();
    }
    LISTDONE();
}
