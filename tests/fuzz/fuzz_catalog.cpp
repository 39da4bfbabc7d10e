// cdsonlin.lst lines (the CD catalogue) and the numbers callers answer with.
#include "door/cdselect.h"
#include "tests/fuzz/fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const std::string& line : fuzz::LINES(data, size)) {
        CATALOGFIELDS(line);
        double v = 0;
        ANSWERNUMBER(line, &v);
    }
    return 0;
}
