// Small text helpers the catalogue tools share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace catalog {

std::string TRIM(std::string_view s);    // leading and trailing blanks removed
std::string RTRIM(std::string_view s);   // trailing blanks removed
std::string UPCASE(std::string_view s);  // a-z upper-cased
// The number a text begins with, as BASIC's VAL reads it (blanks skipped, a sign, digits, a
// fraction); 0 when it begins with none.
double VAL(std::string_view s);
// A directory path joined with a name: one backslash between them, none doubled.
std::string JOINPATH(std::string_view dir, std::string_view name);
// Every line of a text file (opening a missing one is a fault).
std::vector<std::string> READLINES(std::string_view path);
// One fault of a tool, for its one error handler.
[[noreturn]] void FAIL(const std::string& why);

}  // namespace catalog
