// Listing file lines: their kind, the file name of a file line and how a line is shown.
#include "door/listing.h"
#include "tests/fuzz/fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const std::string& line : fuzz::LINES(data, size)) {
        const ListingLine kind = LISTINGKIND(line);
        if (kind == ListingLine::FileLine) {
            fuzz::CHECK(LISTINGNAME(line).size() <= 12, "a listing name has at most 12 characters");
            SHOWNLINE(line, 'A', true);
            SHOWNLINE(line, 'B', false);
        } else if (kind == ListingLine::Continuation) {
            SHOWNLINE(line, 0, true);
            SHOWNLINE(line, 0, false);
        }
    }
    return 0;
}
