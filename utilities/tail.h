// The sysop tools' command lines: values each introduced by one character ("-" or "/"), as
// the tools take them from the raw command tail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The texts after the first `count` occurrences of intro, each running up to the next intro
// (or the end of the tail); text before the first intro and values after the count-th are
// dropped. Values are not trimmed. Fewer values than count leave the rest empty.
std::vector<std::string> TAILVALUES(std::string_view tail, char intro, size_t count);

// The text with leading and trailing blanks removed.
std::string TRIMMED(std::string_view text);
