// The BBS user file as PATHMEND credits it: the input's first line is the command tail, the
// rest the user file. Only bytes 206-213 of one record whose whole name is the caller's may
// change; the file keeps its length.
#include "tests/fuzz/fuzzhome.h"
#include "utilities/pathmend.h"

#include <cstring>
#include <fstream>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& home = fuzz::HOME();
    const char* nl = static_cast<const char*>(std::memchr(data, '\n', size));
    const size_t head = nl ? static_cast<size_t>(nl - reinterpret_cast<const char*>(data)) : size;
    const std::string tail(reinterpret_cast<const char*>(data), head);
    const size_t rest = head < size ? head + 1 : size;
    const std::string before(reinterpret_cast<const char*>(data) + rest, size - rest);
    const MendArgs a = PARSEMENDARGS(tail);
    fuzz::WRITE("USERS", data + rest, size - rest);

    const bool credited = CREDITUSERFILE("C:\\USERS", a.UserName, a.KBytes);
    std::ifstream in(home + "/USERS", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string after = ss.str();
    fuzz::CHECK(after.size() == before.size(), "the user file keeps its length");
    size_t changedRecord = std::string::npos;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] == before[i]) continue;
        const size_t rec = i / UserRecordSize, at = i % UserRecordSize;
        fuzz::CHECK(at >= 206 && at < 214, "only the download counters change");
        fuzz::CHECK(changedRecord == std::string::npos || changedRecord == rec,
                    "one record changes");
        changedRecord = rec;
    }
    if (changedRecord != std::string::npos) {
        fuzz::CHECK(credited, "a change is a credit");
        UserFileRecord r;
        std::memcpy(r.Bytes.data(), before.data() + changedRecord * UserRecordSize, UserRecordSize);
        fuzz::CHECK(RECORDMATCHES(r, a.UserName), "the credited record is the caller's");
    }
    return 0;
}
