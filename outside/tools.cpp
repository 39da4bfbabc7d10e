// Small helpers shared by the stand-in programs.
#include "outside/tools.h"

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pc/dos/dos.h"

namespace outside {

std::string RAWTAIL(int argc, char** argv)
{
    std::string t;
    for (int i = 1; i < argc; ++i) {
        // Arguments "a" and "b c" give "a b c", the same tail however it was split.
        if (i > 1) t += ' ';
        t += argv[i];
    }
    return std::string(TRIM(t));
}

std::vector<std::string> WORDS(std::string_view text)
{
    std::vector<std::string> out;
    size_t i = 0;
    // Each turn skips blanks and takes the word in [i, j); after trailing blanks j equals i and
    // nothing is added.
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
        if (j > i) out.emplace_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

// Changes a-z only, whatever the locale; bytes of 128 and up keep their value.
std::string UPPER(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

bool SAMETEXT(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && UPPER(a) == UPPER(b);
}

// The result is a view into the caller's text and must not outlive it; RAWTAIL copies it before
// its local string goes.
std::string_view TRIM(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// write may take only part of the text, so the loop goes on with the rest. An interrupted call is
// repeated; any other failure drops the remainder without telling the caller.
void WRITEOUT(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

void OUTLINE(std::string_view text)
{
    std::string s(text);
    s += "\r\n";
    WRITEOUT(1, s);
}

void ERRLINE(std::string_view text)
{
    std::string s(text);
    s += "\r\n";
    WRITEOUT(2, s);
}

// stat follows links, so a link to a directory passes; a plain file gives nullopt.
std::optional<std::string> HOSTDIR(std::string_view dospath)
{
    auto h = dos::HOSTPATH(dospath, true);
    if (!h) return std::nullopt;
    struct stat st;
    if (::stat(h->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return h;
}

}  // namespace outside
