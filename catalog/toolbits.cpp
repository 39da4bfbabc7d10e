/*
 * Builds new strings from borrowed views, and reads whole text files into memory through the dos
 * layer. The trimming helpers strip only the space character, so a tab stays in the text. A failed
 * open in the line reader and a call of the fault helper both surface as faults, so a tool can
 * handle them in one place.
 */
#include "catalog/toolbits.h"

#include <cstdlib>

#include "pc/dos/dos.h"

namespace catalog {

std::string TRIM(std::string_view s)
{
    size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return "";
    size_t b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}

std::string RTRIM(std::string_view s)
{
    size_t b = s.find_last_not_of(' ');
    return b == std::string_view::npos ? "" : std::string(s.substr(0, b + 1));
}

std::string UPCASE(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

double VAL(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    std::string num;
    // The sign is stored but does not count as a digit: "-" alone gives 0, while "-2.5X" gives
    // -2.5.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) num += s[i++];
    bool digits = false, dot = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            num += c;
            digits = true;
        } else if (c == '.' && !dot) {
            num += c;
            dot = true;
        } else {
            break;
        }
    }
    return digits ? std::strtod(num.c_str(), nullptr) : 0.0;
}

std::string JOINPATH(std::string_view dir, std::string_view name)
{
    std::string p(dir);
    // An empty dir adds no backslash, so the name stays relative: "" and "A.LST" give "A.LST".
    if (!p.empty() && p.back() != '\\') p += '\\';
    p += name;
    return p;
}

std::vector<std::string> READLINES(std::string_view path)
{
    std::vector<std::string> lines;
    const int f = dos::FREEFILE();
    dos::OPEN(f, path, dos::OpenMode::Input);
    std::string line;
    while (dos::LINEINPUT(f, line)) lines.push_back(line);
    dos::CLOSE(f);
    return lines;
}

void FAIL(const std::string& why) { throw dos::DosFault(0, "", why); }

}  // namespace catalog
