// report.dia as the CD list generator reads it, under the values of a command line taken
// from the input's first line: every line it drafts is a CD list line.
#include "catalog/shelfgen.h"
#include "tests/fuzz/fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines = fuzz::LINES(data, size);
    if (lines.empty()) return 0;
    const auto values = SHELFARGS(lines[0]);
    lines.erase(lines.begin());
    const std::vector<std::string> draft = CDLISTDRAFT(lines, values);
    for (size_t i = 1; i < draft.size(); ++i) {
        const std::string& l = draft[i];
        fuzz::CHECK(l.find(':') != std::string::npos, "a directory line holds a colon");
        fuzz::CHECK(l.size() >= 16 && l.compare(l.size() - 16, 16, " User Desc$ here") == 0,
                    "a directory line ends with its placeholder");
    }
    fuzz::CHECK(draft.empty() || draft[0].rfind(values[0] + ":", 0) == 0,
                "the header names the CD");
    return 0;
}
