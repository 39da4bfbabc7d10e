// FILES.BBS as the listing maker reads it: the description of a name from any column, and
// the description's pieces.
#include "catalog/hopdirx.h"
#include "pc/dos/dos.h"
#include "tests/fuzz/fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> lines = fuzz::LINES(data, size);
    const int column = size > 0 ? data[0] % 40 - 2 : 14;
    for (const std::string& line : lines) {
        const std::string name = line.substr(0, 12);
        std::string desc;
        try {
            desc = BBSDESCRIPTION(lines, name, column);
        } catch (const dos::DosFault&) {
            continue;  // a column that leaves no room: the tool's own error message
        }
        for (const std::string& piece : WRAPDESC(desc))
            fuzz::CHECK(piece.size() <= 47, "a description piece has at most 47 characters");
    }
    return 0;
}
