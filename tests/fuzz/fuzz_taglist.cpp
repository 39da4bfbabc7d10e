// Node tag list lines: a live line's fields, and an entry stored reads back the same.
#include "door/taglist.h"
#include "tests/fuzz/fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const std::string& line : fuzz::LINES(data, size)) {
        auto e = PARSETAGLINE(line);
        fuzz::CHECK(e.has_value() == TAGLIVE(line), "only live lines have fields");
        if (!e) continue;
        fuzz::CHECK(!TAGLIVE(TAGREMOVED(line)), "a removed line is not live");
        if (TAGSTORABLE(*e) && !e->Name.empty() && e->Name[0] != '+') {
            auto again = PARSETAGLINE(TAGLINE(*e));
            fuzz::CHECK(again && again->Name == e->Name && again->SendPath == e->SendPath &&
                            again->SourcePath == e->SourcePath,
                        "a stored entry reads back the same");
        }
    }
    return 0;
}
