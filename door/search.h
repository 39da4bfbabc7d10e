// The search of a whole CD (the main menu's S, FINDCD in door/hooks.h): every listing of the
// chosen CD is copied into the node directory under the node lock and scanned for a text of
// up to 8 characters; the file lines that hold it are shown 16 to a page with selection
// letters, and the caller can tag them into the node tag list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

constexpr int SearchTextMax = 8;        // the search text's field
constexpr size_t SearchChunk = 8192;    // bytes read from a listing copy at a time
constexpr size_t SearchLineMax = 4096;  // a longer line counts as ending there
constexpr int SearchPageHits = 16;      // hits on a page (letters A-P, rows 4-19)
constexpr int SearchMaxTags = 70;       // tags one visit has room for

// Finds a text in the bytes of a listing, line by line. Letters a-z compare as capitals,
// every other byte only matches itself. A line ends at CR, LF or CR LF, and after
// SearchLineMax bytes without one; an occurrence that runs across such a cut belongs to the
// line it starts in. Every line that holds the text is handed to the line function once, as
// stored (without its line end), in file order. The line function returns false to stop.
class HitScanner {
public:
    using LineFn = std::function<bool(std::string_view line)>;
    HitScanner(std::string_view text, LineFn onLine);

    // Scans the next bytes; false once the line function asked to stop.
    bool Feed(const char* data, size_t n);
    // The end of the bytes: the last line without a line end is judged too.
    bool Finish();
    // True once the text was met anywhere, whatever line it stands in.
    bool Found() const { return found_; }
    // The longest line kept in memory so far (for the benchmark).
    size_t LongestKept() const { return longest_; }

private:
    bool Line(std::string_view line, bool cut);
    bool Holds(std::string_view s);

    std::string text_;  // upper-cased
    LineFn onLine_;
    std::string line_;     // the current line, when it began in an earlier piece
    std::string folded_;   // scratch: a line upper-cased
    std::string piece_;    // the piece being fed, upper-cased
    std::string cutLine_;  // a line cut at SearchLineMax, until its tail is checked
    std::string cutTail_;  // its last text length - 1 bytes, upper-cased
    bool cutPending_ = false;
    bool cutShown_ = false;
    bool skipLf_ = false;
    bool stopped_ = false;
    bool found_ = false;
    size_t longest_ = 0;
};

// A line that holds the search text is a hit line when its first 12 characters hold a ".",
// or when it is the entry of a file without an extension (BARENAMEENTRY): continuation
// lines (31 blanks first) and centred title lines never are.
bool HITLINE(std::string_view line);

// Scans a file (DOS path) in chunks of SearchChunk bytes; beforeChunk runs before each chunk
// is read. Returns false when the line function stopped the scan. found (when given) is set
// when the text occurs anywhere in the file. A file that cannot be read throws DosFault.
bool SCANLISTING(std::string_view path, std::string_view text,
                 const std::function<void()>& beforeChunk, const HitScanner::LineFn& onLine,
                 bool* found = nullptr);

// The "End of Matchlist for " text: the search text padded to 8 columns and one blank.
std::string MATCHLISTEND(std::string_view text);
// The tag message: 27 blanks, the name right-aligned in 12 columns, " is now tagged.".
std::string SEARCHTAGGED(std::string_view name);
