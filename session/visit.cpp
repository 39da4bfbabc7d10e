// The visit across the chains: its time in the node's visit file, and its end.
#include "session/visit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/session.h"

namespace {

// Carries the time one caller has used from program to program through a small text file. The
// DOOR.SYS lines must be noted and Session's name and start time set before VISITRESUME, which
// compares the file with them and either takes over its time or removes it. VISITHANDOVER rewrites
// the file from the same state before a chain, and VISITEND deletes it. Once the visit has ended,
// neither of these two does anything more until VISITRESET.
std::string VisitPath;  // the visit file's canonical DOS path, "" before VISITRESUME
std::string DropPrint;  // the fingerprint of this visit's DOOR.SYS
bool Continued = false;
bool Ended = false;
void (*EndStep)() = nullptr;

// More than a day of one visit is no visit of this caller.
constexpr int64_t MaxUsedSecs = 86400;

std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    const int f = dos::FREEFILE();
    if (f <= 0 || !dos::TRYOPEN(f, path, dos::OpenMode::Input)) return lines;
    // Reading up to five lines lets the caller tell a file that is too long from a valid one of
    // exactly four.
    std::string l;
    while (lines.size() < 5 && dos::LINEINPUT(f, l)) lines.push_back(l);
    dos::CLOSE(f);
    return lines;
}

// A whole decimal number (optional sign), or false.
bool parseNumber(const std::string& text, int64_t& value)
{
    // Twelve characters at most keep the sum far inside int64_t, so the loop needs no overflow
    // test.
    if (text.empty() || text.size() > 12) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    value = text[0] == '-' ? -v : v;
    return true;
}

void killVisitFile()
{
    // A failed removal is only traced, so the hand-over or the end that called this still carries
    // on.
    try {
        if (!VisitPath.empty() && dos::EXISTS(VisitPath)) dos::KILL(VisitPath);
    } catch (const std::exception& e) {
        dos::TRACE(std::string("The visit file could not be removed: ") + e.what());
    }
}

}  // namespace

void VISITNOTEDROP(const std::vector<std::string>& lines)
{
    uint64_t h = 1469598103934665603ull;
    for (const std::string& l : lines) {
        // The line feed marks where each line ends, so the lines ab, c and a, bc give different
        // fingerprints.
        for (unsigned char c : l + "\n") {
            h ^= c;
            h *= 1099511628211ull;
        }
    }
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    DropPrint = buf;
}

void VISITRESUME(std::string_view path)
{
    const std::optional<std::string> full = dos::FULLPATH(path);
    VisitPath = full ? *full : std::string(path);
    Continued = false;
    const std::vector<std::string> l = readLines(VisitPath);
    int64_t used = 0, adjust = 0;
    // The numbers are parsed into locals, so Session changes only when every test passes. An empty
    // fingerprint matches no file.
    if (l.size() == 4 && !DropPrint.empty() && l[0] == Session.UserName && l[1] == DropPrint &&
        parseNumber(l[2], used) && parseNumber(l[3], adjust) && used >= 0 && used <= MaxUsedSecs) {
        // Moving the start back makes earlier seconds count as this program's own: a start of 5000
        // with 600 used becomes 4400.
        Session.StartTime = static_cast<int32_t>(int64_t{Session.StartTime} - used);
        Session.MinutesAdjust = static_cast<int16_t>(std::clamp<int64_t>(adjust, -32768, 32767));
        Continued = true;
        return;
    }
    if (!l.empty()) killVisitFile();  // another visit's, or a broken one
}

bool VISITCONTINUED() { return Continued; }

void VISITHANDOVER()
{
    if (VisitPath.empty() || Ended) return;
    // The same bounds as VISITRESUME's check, so a written value is not refused there for its
    // range.
    const int64_t used =
        std::clamp<int64_t>(int64_t{LIMITSECONDS()} - Session.StartTime, 0, MaxUsedSecs);
    const int f = dos::FREEFILE();
    try {
        dos::OPEN(f, VisitPath, dos::OpenMode::Output);
        for (const std::string& l : {Session.UserName, DropPrint, std::to_string(used),
                                     std::to_string(Session.MinutesAdjust)})
            dos::PRINTTO(f, l, true);
        dos::CLOSE(f);
    } catch (const std::exception& e) {
        dos::CLOSE(f);
        killVisitFile();  // the next program counts from its own start rather than from a wrong one
        dos::TRACE(std::string("The visit file could not be written: ") + e.what());
    }
}

void VISITENDSTEP(void (*step)()) { EndStep = step; }

void VISITEND()
{
    if (Ended) return;
    // Set before the step runs, so a step that itself reaches VISITEND returns at once instead of
    // running again.
    Ended = true;
    if (EndStep != nullptr) {
        try {
            EndStep();
        } catch (const std::exception& e) {
            dos::TRACE(std::string("End of the visit: ") + e.what());
        } catch (...) {
            dos::TRACE("End of the visit: unexpected error");
        }
    }
    killVisitFile();
}

void VISITRESET()
{
    VisitPath.clear();
    DropPrint.clear();
    Continued = false;
    Ended = false;
    EndStep = nullptr;
}
