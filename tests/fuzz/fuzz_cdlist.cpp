// A CD list file: the header, then directory lines of its layout, and what the directory
// menu hands to the listing pages.
#include "door/dirmenu.h"
#include "pc/dos/dos.h"
#include "tests/fuzz/fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines = fuzz::LINES(data, size);
    if (lines.empty()) return 0;
    CdListHeader header;
    if (!PARSELISTHEADER(lines[0], header)) return 0;
    const bool innie = INNIELAYOUT(header.Layout);
    for (size_t k = 1; k < lines.size(); ++k) {
        CdListLine entry;
        if (!PARSELISTLINE(lines[k], innie, entry)) continue;
        const OpenDirArgs args = OPENDIRARGS(header, entry, innie);
        if (!SAFEDIRARGS(args, innie)) continue;
        // An innie directory may end in "@" and its own listing name; one leading "\" (after
        // blanks) names the root.
        std::string dir = innie ? args.Dir.substr(0, args.Dir.find('@')) : args.Dir;
        const size_t first = dir.find_first_not_of(' ');
        dir.erase(0, first == std::string::npos ? dir.size() : first);
        if (!dir.empty() && dir[0] == '\\') dir.erase(0, 1);
        fuzz::CHECK(dos::PLAINDIR(dir), "a safe directory is plain");
    }
    return 0;
}
