// freqsub.cnf: the holding directory is its first line as read, whatever the file holds.
#include "requests/queue.h"
#include "tests/fuzz/fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::HOME();
    fuzz::WRITE(RequestConfigFile, data, size);
    const std::optional<std::string> dir = READREQUESTCONFIG();
    fuzz::CHECK(dir.has_value(), "an existing file is read");
    const std::vector<std::string> lines = fuzz::LINES(data, size);
    if (!lines.empty() && lines.front().find('\x1a') == std::string::npos &&
        lines.front().find('\r') == std::string::npos)
        fuzz::CHECK(*dir == lines.front(), "the holding directory is line 1 as read");
    (void)REQUESTPATH(*dir, "A.ZIP");
    return 0;
}
