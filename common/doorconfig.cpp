// The door configuration file: its values, its slots and the per-node names.
#include "common/doorconfig.h"

#include <cmath>
#include <limits>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string upcase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

std::string CONFIGVALUE(std::string_view line)
{
    size_t b = 0, e = line.size();
    while (b < e && isBlank(line[b])) ++b;
    while (e > b && isBlank(line[e - 1])) --e;
    return upcase(line.substr(b, e - b));
}

double LEADVALUE(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        neg = text[i] == '-';
        ++i;
    }
    double v = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + (text[i] - '0');
        digits = true;
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        double scale = 0.1;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Each fraction digit is weighted by a scale that shrinks tenfold: ".25" adds 2 * 0.1,
            // then 5 * 0.01.
            v += (text[i] - '0') * scale;
            scale /= 10;
            digits = true;
            ++i;
        }
    }
    // Without a digit the result is 0, so "." and "-" read as 0. A digit run long enough to reach
    // infinity gives the largest double instead.
    if (!digits || !std::isfinite(v)) return digits ? std::numeric_limits<double>::max() : 0;
    return neg ? -v : v;
}

DoorConfiguration PARSEDOORCONFIG(const std::vector<std::string>& lines)
{
    // Index 0 stays unused so that indexes equal slot numbers. Slots a short file does not reach
    // stay empty, and an empty slot 7 reads as 0.
    std::string slot[DoorConfigSlots + 1];
    int n = 0;
    for (const std::string& raw : lines) {
        std::string v = CONFIGVALUE(raw);
        // The value is already trimmed, so an indented ";" also marks a comment. An empty line
        // passes on and takes a number, which keeps the later slots in place.
        if (!v.empty() && v[0] == ';') continue;
        // The 18th counted line ends the loop before anything is written past the end of slot.
        if (++n > DoorConfigSlots) break;
        slot[n] = std::move(v);
    }
    DoorConfiguration c;
    c.HomeDrive = slot[1];
    c.HomeDir = slot[2];
    c.Unused3 = slot[3];
    c.TempDrive = slot[4];
    c.TempDirSpec = slot[5];
    c.ZipCommentFile = slot[6];
    c.KPerSevenLevels = LEADVALUE(slot[7]);
    c.MendAfterDownload = slot[8];
    c.UserFileDrive = slot[9];
    c.UserFileDir = slot[10];
    c.UserFileName = slot[11];
    c.Unused12 = slot[12];
    c.Unused13 = slot[13];
    c.DownloadLogPath = slot[14];
    c.FailedLogPath = slot[15];
    c.ErrorLogPath = slot[16];
    c.NodeLockMode = slot[17];
    return c;
}

std::string NODEDIGITS(int node) { return std::to_string(node < 0 ? -node : node); }

std::string NODEDIRFOR(std::string_view spec, int node)
{
    std::string d = NODEDIGITS(node);
    // For node 3, "C:\DOOR\NODE" becomes "C:\DOOR\3NODE" and "NODE" becomes "3NODE". A spec that
    // ends in a backslash gives a directory named by the digits alone.
    size_t p = spec.rfind('\\');
    if (p == std::string_view::npos) return d + std::string(spec);
    return std::string(spec.substr(0, p + 1)) + d + std::string(spec.substr(p + 1));
}

std::string NODEFILENAME(std::string_view name, int node)
{
    std::string full = NODEDIGITS(node) + std::string(name);
    // The digits go in front before the cut, so they use up part of the eight characters: node 12
    // and "COLLECT1.LST" give "12COLLEC.LST". The split is at the first dot.
    size_t dot = full.find('.');
    std::string base = full.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : full.substr(dot + 1);
    if (base.size() > 8) base.resize(8);
    if (ext.size() > 3) ext.resize(3);
    return ext.empty() ? base : base + "." + ext;
}
