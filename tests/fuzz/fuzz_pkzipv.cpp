// pkzip -v listing lines as the archive viewer reads them: a member the viewer would
// extract is always a plain DOS name.
#include "door/zipview.h"
#include "pc/dos/dos.h"
#include "tests/fuzz/fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const std::string& line : fuzz::LINES(data, size)) {
        const std::string member = ZIPMEMBERNAME(line);
        if (ZIPVIEWABLE(member)) fuzz::CHECK(dos::PLAINNAME(member), "a viewable member is plain");
    }
    return 0;
}
