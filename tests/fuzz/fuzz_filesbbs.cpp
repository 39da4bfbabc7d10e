// FILES.BBS lines as the listing maker reads them: the description of every name the lines
// hold, its pieces, the entry line's start, and the command line's words.
#include <algorithm>

#include "catalog/hopdirx.h"
#include "pc/dos/dos.h"
#include "tests/fuzz/fuzzhome.h"

namespace {

std::string NOBLANKS(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> lines = fuzz::LINES(data, size);
    const int column = size > 0 ? data[0] % 24 - 2 : 21;   // outtie columns 20 - dlc too
    for (const std::string& line : lines) {
        const std::string name = line.substr(0, std::min<size_t>(12, line.size()));
        std::string desc;
        try {
            desc = BBSDESCRIPTION(lines, name, column);
        } catch (const dos::DosFault&) {
            fuzz::CHECK(column < 1, "only a column before the first fails");
            continue;
        }
        const std::vector<std::string> pieces = WRAPDESC(desc);
        fuzz::CHECK(!pieces.empty(), "at least one piece");
        std::string joined;
        for (const std::string& p : pieces) {
            fuzz::CHECK(p.size() <= 47, "a piece holds at most 47 characters");
            joined += p;
        }
        fuzz::CHECK(NOBLANKS(joined) == NOBLANKS(desc), "no character but blanks is lost");
        const std::string prefix = ENTRYPREFIX(name, static_cast<uint32_t>(line.size() * 99991u),
                                               static_cast<uint16_t>(line.size() * 40503u));
        fuzz::CHECK(prefix.empty() || prefix.size() == std::max<size_t>(30, name.size() + 18),
                    "the entry's start ends with its date");
        try {
            const ListerArgs a = LISTERARGS(line);
            fuzz::CHECK(!a.Path.empty() && a.Path.back() == '\\', "the path ends in a backslash");
            fuzz::CHECK(a.Dlc >= -32768 && a.Dlc <= 32767, "dlc is a 16-bit number");
        } catch (const dos::DosFault&) {
        }
    }
    return 0;
}
