// Splitting a command tail into its introduced values.
#include "utilities/tail.h"

std::vector<std::string> TAILVALUES(std::string_view tail, char intro, size_t count)
{
    // Sized to count at once, so callers may index every value without checking how many were
    // given.
    std::vector<std::string> values(count);
    size_t at = tail.find(intro);
    for (size_t i = 0; i < count && at != std::string_view::npos; ++i) {
        // An intro inside a value splits it: "-MY-FILE" gives MY and FILE.
        size_t next = tail.find(intro, at + 1);
        values[i] = std::string(tail.substr(
            at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1));
        at = next;
    }
    return values;
}

std::string TRIMMED(std::string_view text)
{
    // Only blanks go, not tabs; text of blanks alone becomes empty.
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    return std::string(text.substr(b, e - b));
}
