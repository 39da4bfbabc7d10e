// TARN2OLH, the help door: the help screen, then one topic text for each main-menu key of
// the door but Q, until Q (or any error) sends the caller back to the door.
#pragma once

#include <string>
#include <string_view>

// The main-menu keys that have a topic file.
constexpr std::string_view HelpTopicKeys = "ACVSYDHTPER";
// Topic lines shown: rows 15 to 19, above the prompt text on row 20.
constexpr int HelpTopicRows = 5;

// The topic file of a key: the lower-case letter followed by "help.txt".
std::string TOPICFILE(char key);

namespace helpdoor {
// The lowest free file number (the help door opens its files with it).
int FREECHAN();
}  // namespace helpdoor

// The whole program.
[[noreturn]] void OLHMAIN();
