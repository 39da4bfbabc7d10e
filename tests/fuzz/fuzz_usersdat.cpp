// users.dat: the record format and the start-up and credit plans. No record of another
// caller is ever lost or changed, and a record written reads back as it was.
#include "door/userday.h"
#include "tests/fuzz/fuzzhome.h"

namespace {

size_t countOthers(const std::vector<std::string>& lines, const std::string& me)
{
    size_t n = 0;
    for (const std::string& l : lines) {
        auto r = PARSEDAYRECORD(l);
        if (r && DAYNAME(r->Name) != me) ++n;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines = fuzz::LINES(data, size);
    if (lines.empty()) return 0;
    // The first line is the caller's name as DOOR.SYS gives it.
    const std::string user = lines.front();
    lines.erase(lines.begin());
    const std::string me = DAYNAME(user);

    UserDayRecord mine{me, "12-28-2026", 7};
    auto back = PARSEDAYRECORD(FORMATDAYRECORD(mine));
    fuzz::CHECK(back && back->Name == me && back->Date == mine.Date && back->K == 7,
                "a record reads back as written");
    for (const std::string& l : lines) {
        auto r = PARSEDAYRECORD(l);
        if (!r) continue;
        auto again = PARSEDAYRECORD(FORMATDAYRECORD(*r));
        fuzz::CHECK(again && again->Name == r->Name && again->Date == r->Date && again->K == r->K,
                    "a record read and written again reads the same");
    }

    const size_t others = countOthers(lines, me);
    const DayStart start = DAYSTARTPLAN(lines, user, "12-28-2026", 3);
    fuzz::CHECK(countOthers(start.Lines, me) == others, "start-up keeps every other caller");
    const std::vector<std::string> credited =
        DAYCREDITPLAN(lines, user, "12-28-2026", 9, 4096).Lines;
    fuzz::CHECK(countOthers(credited, me) == others, "a credit keeps every other caller");
    return 0;
}
