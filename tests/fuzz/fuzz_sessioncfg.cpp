// The session configuration file: lines 1-8 (session layer) and 9-11 (the door). Line 5 is
// made to name an interface and ^Z bytes are dropped, since a bad or missing line 5-8 ends
// the program with its message.
#include <algorithm>

#include "door/config.h"
#include "session/session.h"
#include "tests/fuzz/fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::HOME();
    std::vector<std::string> lines = fuzz::LINES(data, size);
    while (lines.size() < 8) lines.emplace_back();
    const char kinds[] = {'S', 'D', 'I'};
    const unsigned char first = lines[4].empty() ? 0 : static_cast<unsigned char>(lines[4][0]);
    lines[4].insert(lines[4].begin(), kinds[first % 3]);
    // A ^Z ends a text file: before line 8 that is a short file, which ends the program.
    for (std::string& l : lines) l.erase(std::remove(l.begin(), l.end(), '\x1a'), l.end());
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    const std::string path =
        fuzz::WRITE("NODE1.CFG", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    Session = DoorSession{};
    READDOORCFG(path);
    READSESSIONLINES(SessionCfgFile);
    SessionCfgFile = 0;
    return 0;
}
