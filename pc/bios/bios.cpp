// The PC's text screen and keyboard: the screen model, the ANSI console driver that DOS
// console output goes through, the BIOS video and keyboard calls and the speaker.
#include "pc/bios/bios.h"

#include "pc/host/host.h"
#include "pc/hw/hw.h"

#include <algorithm>
#include <cstdlib>
#include <array>
#include <deque>
#include <string>
#include <vector>

namespace bios {

namespace {

ScreenModel Screen;

// ---- the ANSI console driver's state ----
enum class Parse { Text, Esc, EscInter, Csi, CsiQuote };

struct Driver {
    Parse State = Parse::Text;
    std::string Params;     // parameter bytes of the sequence being read
    std::vector<int> Args;  // the numbers of a complete sequence (kept to reuse)
    int SavedRow = 0, SavedCol = 0;
    // The SGR state; Attr of the model is computed from it. When somebody else changed
    // the model's Attr, the state is taken back from there first.
    int Fg = 7, Bg = 0;
    bool Bold = false, Blink = false, Reverse = false, Hidden = false;
    uint8_t LastAttr = 0x07;
};
Driver Drv;

std::deque<uint16_t> Keys;
constexpr size_t MaxKeys = 256;

int64_t LastDrawUs = 0;  // real time (host::MONOUS) of the last draw

// A console tool running headless: the characters console output shows also go to standard
// output as plain text, a line for every line end and for every jump of the cursor.
struct PlainText {
    bool On = false;
    std::string Line;                // UTF-8 of the current output line
    size_t Written = 0;              // bytes of Line already on standard output
    int NextRow = -1, NextCol = -1;  // where the next character continues the line
    int StartCol = 0;                // the column the line's text began in
};
PlainText Plain;

void plainFlush(bool lineEnd)
{
    std::string out = Plain.Line.substr(std::min(Plain.Written, Plain.Line.size()));
    if (lineEnd) {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += '\n';
        Plain.Line.clear();
        Plain.Written = 0;
    } else {
        Plain.Written = Plain.Line.size();
    }
    if (!out.empty()) host::STDOUTTEXT(out);
}

// A line end of the output: the line goes out, an empty one too.
void plainBreak()
{
    if (!Plain.On) return;
    plainFlush(true);
    Plain.NextRow = -1;
}

void plainGlyph(const ScreenModel& s, uint8_t ch)
{
    if (s.Row != Plain.NextRow || s.Col != Plain.NextCol) {
        // The cursor jumped: what stood on the line so far is a line of its own (a line of
        // blanks that erased a field is no text and is left out).
        bool blank = Plain.Line.find_first_not_of(' ') == std::string::npos;
        if (!blank || Plain.Written > 0)
            plainFlush(true);
        else
            Plain.Line.clear();
    }
    if (Plain.Line.empty()) Plain.StartCol = s.Col;
    host::APPENDUTF8(Plain.Line, host::CP437(ch));
    Plain.NextRow = s.Row;
    Plain.NextCol = s.Col + 1;
    if (Plain.NextCol >= Cols) {
        Plain.NextCol = 0;
        Plain.NextRow = std::min(s.Row + 1, TextRows - 1);
        // A whole screen row (a frame, say) is a line of its own, and a row of blanks no
        // text; a text that began inside the row runs on across the wrap.
        if (Plain.StartCol == 0) {
            bool blank = Plain.Line.find_first_not_of(' ') == std::string::npos;
            if (!blank || Plain.Written > 0)
                plainFlush(true);
            else
                Plain.Line.clear();
            Plain.NextRow = -1;
        }
    }
}

void plainAtExit()
{
    if (Plain.On && Plain.Line.size() > Plain.Written) plainFlush(true);
}

// BIOS calls are safe points: device models deliver their interrupts here.
void safepoint() { hw::SAFEPOINT(); }

int clampi(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

// Console output stays inside rows 1-23.
void clampText(ScreenModel& s)
{
    s.Row = clampi(s.Row, 0, TextRows - 1);
    s.Col = clampi(s.Col, 0, Cols - 1);
}

void scrollText(ScreenModel& s) { SCROLLUP(0, 0, TextRows - 1, Cols - 1, 1, s.Attr); }

void lineFeed(ScreenModel& s)
{
    if (s.Row >= TextRows - 1) {
        scrollText(s);
        s.Row = TextRows - 1;
    } else {
        ++s.Row;
    }
}

// Bytes that the driver shows as characters (everything but the controls it interprets).
constexpr auto IsGlyph = [] {
    std::array<bool, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = true;
    for (int c : {0x1B, int('\r'), int('\n'), int('\b'), int('\a'), int('\t')}) t[c] = false;
    return t;
}();

void putGlyph(ScreenModel& s, uint8_t ch)
{
    if (Plain.On) plainGlyph(s, ch);
    s.Cells[s.Row][s.Col] = Cell{ch == 0 ? uint8_t(' ') : ch, s.Attr};
    if (++s.Col >= Cols) {  // column 80 wraps at once
        s.Col = 0;
        lineFeed(s);
    }
}

void syncSgr(ScreenModel& s)
{
    if (s.Attr == Drv.LastAttr) return;
    uint8_t a = s.Attr;
    Drv.Fg = a & 7;
    Drv.Bold = a & 8;
    Drv.Bg = (a >> 4) & 7;
    Drv.Blink = a & 0x80;
    Drv.Reverse = Drv.Hidden = false;
    Drv.LastAttr = a;
}

void applySgr(ScreenModel& s)
{
    int fg = Drv.Fg, bg = Drv.Bg;
    if (Drv.Reverse) std::swap(fg, bg);
    if (Drv.Hidden) fg = bg;
    s.Attr = static_cast<uint8_t>(fg | (Drv.Bold ? 8 : 0) | (bg << 4) | (Drv.Blink ? 0x80 : 0));
    Drv.LastAttr = s.Attr;
}

// ANSI colour numbers (red = 1, blue = 4) to the PC's (blue = 1, red = 4).
constexpr int AnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void sgrOne(int v)
{
    if (v < 0) v = 0;
    if (v == 0) {
        Drv.Fg = 7;
        Drv.Bg = 0;
        Drv.Bold = Drv.Blink = Drv.Reverse = Drv.Hidden = false;
    } else if (v == 1) {
        Drv.Bold = true;
    } else if (v == 2 || v == 22) {
        Drv.Bold = false;
    } else if (v == 5 || v == 6) {
        Drv.Blink = true;
    } else if (v == 25) {
        Drv.Blink = false;
    } else if (v == 7) {
        Drv.Reverse = true;
    } else if (v == 27) {
        Drv.Reverse = false;
    } else if (v == 8) {
        Drv.Hidden = true;
    } else if (v == 28) {
        Drv.Hidden = false;
    } else if (v >= 30 && v <= 37) {
        Drv.Fg = AnsiToPc[v - 30];
    } else if (v == 39) {
        Drv.Fg = 7;
    } else if (v >= 40 && v <= 47) {
        Drv.Bg = AnsiToPc[v - 40];
    } else if (v == 49) {
        Drv.Bg = 0;
    }
    // Anything else (underline, 256 colours, ...) has no meaning on this screen.
}

void sgr(ScreenModel& s, const std::vector<int>& p)
{
    syncSgr(s);
    if (p.empty()) sgrOne(0);
    for (int v : p) sgrOne(v);
    applySgr(s);
}

void eraseCells(ScreenModel& s, int row, int from, int to)
{
    for (int c = from; c <= to; ++c) s.Cells[row][c] = Cell{' ', s.Attr};
}

// One complete ESC [ sequence: Params holds everything between "[" and the final byte.
void csi(ScreenModel& s, char final)
{
    const std::string& raw = Drv.Params;
    // Private sequences (ESC [ ? ..., ESC [ = ...) and key redefinition (quoted texts, "p")
    // change modes this screen does not have: they are swallowed.
    if (!raw.empty() && (raw[0] < '0' || raw[0] > ';')) return;
    if (raw.find_first_of("\"'") != std::string::npos) return;
    std::vector<int>& p = Drv.Args;
    p.clear();
    {
        int cur = -1;
        for (char c : raw) {
            if (c >= '0' && c <= '9') {
                cur = (cur < 0 ? 0 : cur);
                if (cur < 100000) cur = cur * 10 + (c - '0');
            } else if (c == ';') {
                p.push_back(cur);
                cur = -1;
            } else {
                return;  // intermediate bytes: not a sequence of this driver
            }
        }
        if (cur >= 0 || !p.empty()) p.push_back(cur);
    }
    auto arg = [&](size_t i, int def) { return (i < p.size() && p[i] > 0) ? p[i] : def; };
    switch (final) {
    case 'A':
        s.Row -= arg(0, 1);
        clampText(s);
        break;
    case 'B':
        s.Row += arg(0, 1);
        clampText(s);
        break;
    case 'C':
        s.Col += arg(0, 1);
        clampText(s);
        break;
    case 'D':
        s.Col -= arg(0, 1);
        clampText(s);
        break;
    case 'H':
    case 'f':
        s.Row = arg(0, 1) - 1;
        s.Col = arg(1, 1) - 1;
        clampText(s);
        break;
    case 's':
        Drv.SavedRow = s.Row;
        Drv.SavedCol = s.Col;
        break;
    case 'u':
        s.Row = Drv.SavedRow;
        s.Col = Drv.SavedCol;
        clampText(s);
        break;
    case 'J': {
        int mode = p.empty() || p[0] < 0 ? 0 : p[0];
        clampText(s);
        if (mode == 2) {
            for (int r = 0; r < TextRows; ++r) eraseCells(s, r, 0, Cols - 1);
            s.Row = s.Col = 0;  // as on DOS, erasing the display homes the cursor
        } else if (mode == 0) {
            eraseCells(s, s.Row, s.Col, Cols - 1);
            for (int r = s.Row + 1; r < TextRows; ++r) eraseCells(s, r, 0, Cols - 1);
        } else if (mode == 1) {
            for (int r = 0; r < s.Row; ++r) eraseCells(s, r, 0, Cols - 1);
            eraseCells(s, s.Row, 0, s.Col);
        }
        break;
    }
    case 'K': {
        int mode = p.empty() || p[0] < 0 ? 0 : p[0];
        clampText(s);
        if (mode == 0)
            eraseCells(s, s.Row, s.Col, Cols - 1);
        else if (mode == 1)
            eraseCells(s, s.Row, 0, s.Col);
        else if (mode == 2)
            eraseCells(s, s.Row, 0, Cols - 1);
        break;
    }
    case 'm': sgr(s, p); break;
    default: break;  // every other sequence is swallowed
    }
}

void outByte(ScreenModel& s, uint8_t b)
{
    switch (Drv.State) {
    case Parse::Esc:
        if (b == '[') {
            Drv.State = Parse::Csi;
            Drv.Params.clear();
        } else if (b >= 0x20 && b <= 0x2F) {
            Drv.State = Parse::EscInter;  // ESC ( B and the like: up to the final byte
        } else {
            Drv.State = Parse::Text;  // ESC and one character: swallowed
        }
        return;
    case Parse::EscInter:
        if (b < 0x20 || b > 0x2F) Drv.State = Parse::Text;
        return;
    case Parse::CsiQuote:
        if (b == '"' || b == '\'') Drv.State = Parse::Csi;
        Drv.Params += static_cast<char>(b);
        if (Drv.Params.size() > 512) Drv.State = Parse::Text;  // a runaway text: dropped
        return;
    case Parse::Csi:
        if (b >= 0x40 && b <= 0x7E) {
            Drv.State = Parse::Text;
            csi(s, static_cast<char>(b));
        } else if (b == '"' || b == '\'') {
            Drv.Params += static_cast<char>(b);
            Drv.State = Parse::CsiQuote;
        } else if (b >= 0x20 && b <= 0x3F) {
            Drv.Params += static_cast<char>(b);
            if (Drv.Params.size() > 512) Drv.State = Parse::Text;
        } else if (b == 0x1B) {
            Drv.State = Parse::Esc;
        } else {
            Drv.State = Parse::Text;  // a broken sequence ends at a control character
        }
        return;
    case Parse::Text: break;
    }

    // Output never stands on the status bar rows: the window scrolls first, as the
    // session layer's output does.
    if (s.Row >= TextRows) {
        scrollText(s);
        s.Row = TextRows - 1;
        s.Col = 0;
    }
    switch (b) {
    case 0x1B: Drv.State = Parse::Esc; break;
    case '\r': s.Col = 0; break;
    case '\n':
        plainBreak();
        lineFeed(s);
        break;
    case '\b':
        if (s.Col > 0) --s.Col;
        break;
    case '\a': host::CONSOLEBELL(); break;
    case '\t':
        do putGlyph(s, ' ');
        while (s.Col % 8 != 0);
        break;
    default: putGlyph(s, b); break;
    }
}

}  // namespace

ScreenModel& SCREEN() { return Screen; }

void RESETSCREEN()
{
    Screen = ScreenModel{};
    Drv = Driver{};
}

void CONOUT(std::string_view bytes)
{
    ScreenModel& s = Screen;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = b + bytes.size();
    while (b < end) {
        if (Plain.On || Drv.State != Parse::Text || !IsGlyph[*b] || b + 1 == end ||
            !IsGlyph[b[1]]) {
            outByte(s, *b++);
            continue;
        }
        // A run of two or more plain characters: stored row by row, the same cells and
        // cursor as one outByte per byte, without the parser's work per byte. (Single
        // bytes keep the per-byte path, which tests use as the reference.)
        if (s.Row >= TextRows) {
            scrollText(s);
            s.Row = TextRows - 1;
            s.Col = 0;
        }
        const uint8_t attr = s.Attr;
        const unsigned char* runEnd = b;
        while (runEnd < end && IsGlyph[*runEnd]) ++runEnd;
        while (b < runEnd) {
            int n = int(std::min<ptrdiff_t>(Cols - s.Col, runEnd - b));
            if (n > 0) {
                Cell* cell = &s.Cells[s.Row][s.Col];
                for (int i = 0; i < n; ++i) cell[i] = Cell{b[i] == 0 ? uint8_t(' ') : b[i], attr};
                b += n;
                s.Col += n;
            }
            if (s.Col >= Cols) {  // column 80 wraps at once
                s.Col = 0;
                lineFeed(s);
            }
        }
    }
}

// ---- BIOS video ----

void GETCURSORPOS(int& row, int& col)
{
    row = Screen.Row;
    col = Screen.Col;
}

void SETCURSORPOS(int row, int col)
{
    Screen.Row = clampi(row, 0, Rows - 1);
    Screen.Col = clampi(col, 0, Cols - 1);
}

void SETCURSORSHAPE(int start, int end)
{
    Screen.ShapeStart = start & 0x1F;
    Screen.ShapeEnd = end & 0x1F;
    Screen.CursorHidden = (start & 0x20) != 0;
}

int VIDEOMODE() { return 3; }

void SCROLLUP(int top, int left, int bottom, int right, int lines, uint8_t attr)
{
    top = clampi(top, 0, Rows - 1);
    bottom = clampi(bottom, 0, Rows - 1);
    left = clampi(left, 0, Cols - 1);
    right = clampi(right, 0, Cols - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines <= 0 || lines >= height) lines = height;  // 0 blanks the whole window
    int width = right - left + 1;
    for (int r = top; r <= bottom; ++r) {
        Cell* to = &Screen.Cells[r][left];
        if (r + lines <= bottom)
            std::copy_n(&Screen.Cells[r + lines][left], width, to);
        else
            std::fill_n(to, width, Cell{' ', attr});
    }
}

void WRITECHARATTR(uint8_t ch, uint8_t attr, int count)
{
    int pos = Screen.Row * Cols + Screen.Col;
    for (int i = 0; i < count && pos < Rows * Cols; ++i, ++pos)
        Screen.Cells[pos / Cols][pos % Cols] = Cell{ch, attr};
}

void WRITECHAR(uint8_t ch, int count)
{
    int pos = Screen.Row * Cols + Screen.Col;
    for (int i = 0; i < count && pos < Rows * Cols; ++i, ++pos)
        Screen.Cells[pos / Cols][pos % Cols].Ch = ch;
}

Cell READCELL(int row, int col)
{
    if (row < 0 || row >= Rows || col < 0 || col >= Cols) return Cell{};
    return Screen.Cells[row][col];
}

// ---- BIOS keyboard ----

// A console tool whose terminal went away (a hang-up) has no more input either.
static bool Tool = false;
static bool toolInputGone() { return Tool && !Plain.On && host::HEADLESS(); }

void CONSOLETOOL()
{
    Tool = true;
    if (Plain.On || !host::HEADLESS()) return;
    Plain.On = true;
    host::STDINKEYS(true);
    std::atexit(plainAtExit);
}

uint16_t KEYPEEK()
{
    safepoint();
    host::CONSOLEPUMP();
    if (Keys.empty() && (host::STDINENDED() || toolInputGone())) return EndOfInputKey;
    // The screen is drawn lazily: before waits, and now and then while a program polls.
    const int64_t now = host::MONOUS();
    if (now - LastDrawUs > 30000) {
        LastDrawUs = now;
        REFRESH();
    }
    return Keys.empty() ? 0 : Keys.front();
}

uint16_t KEYREAD()
{
    for (;;) {
        safepoint();
        host::CONSOLEPUMP();
        if (!Keys.empty()) {
            uint16_t k = Keys.front();
            Keys.pop_front();
            return k;
        }
        if (host::STDINENDED() || toolInputGone()) return EndOfInputKey;
        if (Plain.On) plainFlush(false);  // the prompt stands before the answer is read
        host::IDLE(-1, host::WakeKeys);   // a key (or a signal) ends the sleep
    }
}

size_t KEYCOUNT() { return Keys.size(); }

void KEYPUSH(uint16_t key)
{
    if (Keys.size() < MaxKeys) Keys.push_back(key);
}

// ---- speaker ----

void TONE(int hertz, int milliseconds)
{
    host::CONSOLEBELL();
    if (milliseconds <= 0) return;
    REFRESH();
    safepoint();
    host::CLOCKSLEEP(milliseconds);  // program time, as the rest of the program sees it
    safepoint();
}

void REFRESH()
{
    LastDrawUs = host::MONOUS();
    static_assert(sizeof(Cell) == 2 && offsetof(Cell, Ch) == 0 && offsetof(Cell, Attr) == 1,
                  "the host reads the cells as the PC's video memory: character, attribute");
    host::ScreenView view;
    view.Cells = reinterpret_cast<const uint8_t*>(&Screen.Cells[0][0]);
    view.Rows = Rows;
    view.Cols = Cols;
    view.Row = Screen.Row;
    view.Col = Screen.Col;
    view.Cursor = Screen.CursorHidden      ? host::ScreenView::Hidden
                  : Screen.ShapeStart <= 3 ? host::ScreenView::Block
                                           : host::ScreenView::Underline;
    host::CONSOLEDRAW(view);
}

namespace {
// The host hands over the terminal's keys and draws the screen through these, being below.
[[maybe_unused]] const bool HostHooked = [] {
    host::ONKEYS({KEYPUSH, KEYCOUNT});
    host::ONDRAW(REFRESH);
    return true;
}();
}  // namespace

bool HANGUPISLINE() { return host::HANGUPISLINE(); }
void WATCHHANGUP() { host::WATCHHANGUP(); }
bool HANGUPCAME() { return host::HANGUPCAME(); }
void WATCHTERMINATE() { host::WATCHTERMINATE(); }
bool TERMINATED() { return host::TERMINATED(); }

}  // namespace bios
