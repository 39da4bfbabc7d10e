// DORINFOx.DEF as the drop-file converter reads it: the node from the file name, line 5's
// connection parts, and the 52 door.sys lines made from the first 13 lines.
#include "tests/fuzz/fuzzhome.h"
#include "utilities/converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> lines = fuzz::LINES(data, size);
    DorinfoLines d{};
    for (size_t i = 0; i < lines.size() && i < d.size(); ++i) d[i] = lines[i];
    const std::string first = lines.empty() ? std::string() : lines[0];
    DORINFONODE(first);
    CONNECTIONPARTS(d[4]);
    ConverterArgs args = CONVERTERARGS(first);
    const std::vector<std::string> out = DOORSYSLINES(args, d, 1, "PASSWORD", "12:00");
    fuzz::CHECK(out.size() == 52, "door.sys has 52 lines");
    for (const std::string& l : out)
        fuzz::CHECK(l.find('\n') == std::string::npos, "every door.sys line is one line");
    return 0;
}
