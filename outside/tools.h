// Small helpers shared by the stand-in programs: the raw command tail, words, case and
// output to the standard descriptors.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace outside {

// The program's arguments joined by single blanks, leading and trailing blanks removed, case
// kept (the interpreter hands a program its whole tail as one argument).
std::string RAWTAIL(int argc, char** argv);
// Words of a tail, split at blanks and tabs.
std::vector<std::string> WORDS(std::string_view text);
std::string UPPER(std::string_view s);
bool SAMETEXT(std::string_view a, std::string_view b);  // equal without regard to ASCII case
std::string_view TRIM(std::string_view s);

// Writes all of text to a descriptor (1 = standard output, 2 = standard error).
void WRITEOUT(int fd, std::string_view text);
// A DOS line: text and CR LF on standard output.
void OUTLINE(std::string_view text);
// A message line on standard error (kept out of redirected output).
void ERRLINE(std::string_view text);

// A DOS path to the host directory it names (an existing directory), nullopt otherwise.
std::optional<std::string> HOSTDIR(std::string_view dospath);

}  // namespace outside
