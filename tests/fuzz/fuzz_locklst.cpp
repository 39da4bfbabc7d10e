// lock.lst lines: the file part and the key part.
#include "door/filelock.h"
#include "tests/fuzz/fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const std::string& line : fuzz::LINES(data, size)) {
        const FileLockEntry e = PARSELOCKLINE(line);
        fuzz::CHECK(e.File.size() + e.Key.size() <= line.size(), "the parts come from the line");
        for (char c : e.File + e.Key)
            fuzz::CHECK(!(c >= 'a' && c <= 'z'), "both parts upper-cased");
    }
    return 0;
}
