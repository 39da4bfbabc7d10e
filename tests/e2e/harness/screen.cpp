// The two terminals of a test: a BBS caller's terminal (CP437, ANSI.SYS habits) and the
// sysop's xterm, both on libvterm.
#include "tests/e2e/harness/harness.h"

#include <vterm.h>

#include <cstring>
#include <sstream>

namespace e2e {

// Holds what must outlive one call of Feed. The screen and state pointers are views obtained from
// vt, so freeing vt is enough. The filter fields keep an escape sequence alive when its bytes
// arrive in separate reads.
struct Screen::Impl {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    VTermState* state = nullptr;
    std::function<void(std::string_view)> reply;
    // BBS byte filter state: 0 text, 1 after ESC, 2 inside CSI
    int esc = 0;
    // The sequence so far, from its ESC on. It is held back until its last byte, because only the
    // whole text tells whether it must be replaced.
    std::string seq;
    // Counted from 0, as libvterm does. A restore with no save before it therefore goes to the top
    // left corner.
    VTermPos saved{0, 0};
};

namespace {
// libvterm calls this with the bytes the terminal itself sends: answers to queries, and the keys
// encoded by SendKey. With no reply callback set they are dropped.
void outputCb(const char* s, size_t len, void* user)
{
    auto* impl = static_cast<Screen::Impl*>(user);
    if (impl->reply) impl->reply(std::string_view(s, len));
}

// The ANSI colour number (0-15) of a libvterm colour; def for the default colour.
int colourIndex(VTermState* state, const VTermColor& c, int def)
{
    // Must come first: a default colour also carries ordinary colour data, which would otherwise
    // be matched to the palette and lose the caller's choice of default.
    if ((c.type & VTERM_COLOR_DEFAULT_MASK) != 0) return def;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    // RGB: the nearest of the 16 palette colours
    int best = def, bestDist = 1 << 30;
    // Smallest squared distance wins, and a tie keeps the lower number. The largest possible
    // distance is 3 * 255 * 255 = 195075, far below the starting value, so some palette entry is
    // always taken.
    for (int i = 0; i < 16; ++i) {
        VTermColor p;
        vterm_state_get_palette_color(state, i, &p);
        vterm_state_convert_color_to_rgb(state, &p);
        int dr = p.rgb.red - c.rgb.red, dg = p.rgb.green - c.rgb.green,
            db = p.rgb.blue - c.rgb.blue;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDist) bestDist = d, best = i;
    }
    return best;
}
}  // namespace

std::string CellInfo::Text() const { return UTF8(Ch); }

// Packs the cell as the PC's text attribute: foreground in bits 0-2, intensity in bit 3,
// background in bits 4-6, blink in bit 7. Bold red on blue is Fg 1, Bg 4: 4 | 8 | 1 << 4 = 0x1C.
uint8_t CellInfo::DosAttr() const
{
    // ANSI colour order (red first) to the PC's (blue first)
    static const int toPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    int fg = toPc[Fg & 7], bg = toPc[Bg & 7];
    // Only the colours trade places. Intensity and blink stay in their bits, so bold brightens
    // whichever colour is now in front.
    if (Reverse) std::swap(fg, bg);
    return static_cast<uint8_t>(fg | (Bold ? 0x08 : 0) | (bg << 4) | (Blink ? 0x80 : 0));
}

Screen::Screen(Kind kind, int rows, int cols)
    : kind_(kind), rows_(rows), cols_(cols), impl_(std::make_unique<Impl>())
{
    impl_->vt = vterm_new(rows, cols);
    vterm_set_utf8(impl_->vt, 1);
    impl_->screen = vterm_obtain_screen(impl_->vt);
    impl_->state = vterm_obtain_state(impl_->vt);
    // Keeps bold out of the colour number: SGR 1;33 stays colour 3 with the bold attribute,
    // instead of turning into colour 11.
    vterm_state_set_bold_highbright(impl_->state, 0);
    vterm_screen_reset(impl_->screen, 1);
    // The callback gets the Impl, not the Screen, so OnReply can set or change the function later
    // without registering again.
    vterm_output_set_callback(impl_->vt, outputCb, impl_.get());
}

Screen::~Screen() { vterm_free(impl_->vt); }

// Only permits the switch: the other buffer comes up when the program at the far end sends the
// sequence for it.
void Screen::AltScreen(bool on) { vterm_screen_enable_altscreen(impl_->screen, on ? 1 : 0); }

void Screen::OnReply(std::function<void(std::string_view)> cb) { impl_->reply = std::move(cb); }

// The bytes are kept unfiltered in raw_ first. An xterm then takes them directly, while the BBS
// kind translates them into out, which is written to libvterm in pieces, whenever the cursor
// position is needed and at the end.
void Screen::Feed(std::string_view bytes)
{
    raw_.append(bytes);
    if (kind_ == Kind::Xterm) {
        vterm_input_write(impl_->vt, bytes.data(), bytes.size());
        vterm_screen_flush_damage(impl_->screen);
        return;
    }
    // The BBS terminal: CP437 text, sequences passed on unchanged, with ANSI.SYS's habits.
    std::string out;
    // A character written in the last column wraps at once, as on the DOS console and BBS
    // terminals (xterm waits for the next character): the cursor goes to the next row's
    // start, scrolling at the bottom.
    auto glyph = [&](std::string_view text) {
        Impl& s = *impl_;
        // The cursor is only right once everything before this character has been written, so the
        // waiting output goes out before the question.
        vterm_input_write(s.vt, out.data(), out.size());
        out.clear();
        VTermPos at;
        vterm_state_get_cursorpos(s.state, &at);
        out += text;
        // Columns count from 0 here, so this is column 80 of 80. The CR LF is added after the
        // glyph, so a CR LF sent by the program itself then moves down a second row.
        if (at.col == cols_ - 1) out += "\r\n";
    };
    for (unsigned char c : bytes) {
        Impl& s = *impl_;
        if (s.esc == 1) {
            s.seq += static_cast<char>(c);
            if (c == '[') {
                s.esc = 2;
            } else {
                out += s.seq;
                s.seq.clear();
                s.esc = 0;
            }
            continue;
        }
        if (s.esc == 2) {
            s.seq += static_cast<char>(c);
            // The range of bytes that end a CSI sequence. Parameters such as digits and semicolons
            // lie below it and are just collected.
            if (c >= 0x40 && c <= 0x7E) {
                if (s.seq == "\x1b[s" || s.seq == "\x1b[u") {
                    // ANSI.SYS saves and restores the cursor position only (not the colours)
                    vterm_input_write(s.vt, out.data(), out.size());
                    out.clear();
                    if (c == 's') {
                        vterm_state_get_cursorpos(s.state, &s.saved);
                    } else {
                        // The restore becomes a plain cursor move, counted from 1: saved {2, 2} is
                        // sent as ESC [3;3H. Colours set since the save stay in force.
                        out = "\x1b[" + std::to_string(s.saved.row + 1) + ";" +
                              std::to_string(s.saved.col + 1) + "H";
                    }
                } else {
                    out += s.seq;
                    // Only this exact text homes the cursor. ESC [J, which erases to the end,
                    // passes through and leaves it in place.
                    if (s.seq == "\x1b[2J") out += "\x1b[H";  // an erase homes too
                }
                s.seq.clear();
                s.esc = 0;
            } else if (c < 0x20 || c >= 0x80) {  // not a sequence after all
                out += s.seq;
                s.seq.clear();
                s.esc = 0;
            }
            continue;
        }
        if (c == 0x1B) {
            s.esc = 1;
            s.seq = "\x1b";
        } else if (c == 0) {
            // a NUL shows nothing
        } else if (c == 12) {
            out += "\x1b[2J\x1b[H";
        } else if (c < 0x20 || c == 0x7F) {
            out += static_cast<char>(c);
        } else if (c < 0x80) {
            glyph(std::string(1, static_cast<char>(c)));
        } else {
            // libvterm was set to UTF-8, so a high byte has to be translated before it is written;
            // as it stands it would not be a valid character.
            glyph(UTF8(CP437CHAR(c)));
        }
    }
    vterm_input_write(impl_->vt, out.data(), out.size());
    vterm_screen_flush_damage(impl_->screen);
}

// Rows and columns count from 1. A position off the screen gives a default CellInfo rather than an
// error.
CellInfo Screen::Cell(int row, int col) const
{
    CellInfo ci;
    if (row < 1 || row > rows_ || col < 1 || col > cols_) return ci;
    VTermScreenCell cell;
    std::memset(&cell, 0, sizeof cell);
    VTermPos pos{row - 1, col - 1};
    if (!vterm_screen_get_cell(impl_->screen, pos, &cell)) return ci;
    uint32_t ch = cell.chars[0];
    // 0 marks a cell nothing was written to, and -1 the right half of a wide character. Both read
    // as a space, so that each cell yields text.
    ci.Ch = (ch == 0 || ch == static_cast<uint32_t>(-1)) ? U' ' : static_cast<char32_t>(ch);
    int fg = colourIndex(impl_->state, cell.fg, 7);
    int bg = colourIndex(impl_->state, cell.bg, 0);
    // Bright colours 8-15 are folded into the PC's terms: foreground 11 becomes Fg 3 with Bold,
    // and background 12 becomes Bg 4 with Blink, the bit a PC attribute has for it.
    ci.Bold = cell.attrs.bold || (fg >= 8 && fg < 16);
    ci.Blink = cell.attrs.blink || (bg >= 8 && bg < 16);
    ci.Fg = fg & 7;
    ci.Bg = bg & 7;
    ci.Reverse = cell.attrs.reverse;
    ci.Underline = cell.attrs.underline != 0;
    return ci;
}

std::string Screen::Text(int row, int col, int len) const
{
    std::string out;
    for (int c = col; c < col + len && c <= cols_; ++c) out += Cell(row, c).Text();
    return out;
}

// Trailing blanks are cut, so spaces written at the end of a row can't be told from cells never
// written.
std::string Screen::Row(int row) const
{
    std::string s = Text(row, 1, cols_);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string Screen::All() const
{
    std::string out;
    for (int r = 1; r <= rows_; ++r) {
        if (r > 1) out += '\n';
        out += Row(r);
    }
    return out;
}

// Gives the first match from the top, within a single row: text that wraps onto the next row is
// not found.
std::optional<Pos> Screen::Find(std::string_view utf8) const
{
    for (int r = 1; r <= rows_; ++r) {
        // Cell by cell so that the column is counted in cells, not bytes.
        std::string line;
        std::vector<size_t> starts;
        for (int c = 1; c <= cols_; ++c) {
            starts.push_back(line.size());
            line += Cell(r, c).Text();
        }
        size_t at = line.find(utf8);
        if (at == std::string::npos) continue;
        // Turns the byte offset back into a cell. For a row starting "═AB" the cells start at
        // bytes 0, 3 and 4; "B" is found at 4, and the loop stops at column 3.
        int col = 1;
        while (col < cols_ && starts[col] <= at) ++col;
        return Pos{r, col};
    }
    return std::nullopt;
}

bool Screen::Contains(std::string_view utf8) const { return Find(utf8).has_value(); }

// Compares up to the right edge only, so text that would run past it doesn't match.
bool Screen::At(int row, int col, std::string_view utf8) const
{
    std::string have = Text(row, col, cols_ - col + 1);
    return have.compare(0, utf8.size(), utf8) == 0;
}

Pos Screen::Cursor() const
{
    VTermPos p;
    vterm_state_get_cursorpos(impl_->state, &p);
    return Pos{p.row + 1, p.col + 1};
}

std::string Screen::Dump() const
{
    std::ostringstream ss;
    Pos cur = Cursor();
    ss << (kind_ == Kind::Bbs ? "caller" : "console") << " screen (cursor " << cur.Row << ","
       << cur.Col << "):\n";
    for (int r = 1; r <= rows_; ++r) {
        char num[16];
        std::snprintf(num, sizeof num, "%2d|", r);
        ss << num << Row(r) << "\n";
    }
    return ss.str();
}

// Nothing is drawn here. libvterm encodes the key for the modes the program has set, and the bytes
// leave through outputCb to the OnReply callback.
void Screen::SendKey(Key k)
{
    VTerm* vt = impl_->vt;
    switch (k) {
    case Key::F1:
    case Key::F2:
    case Key::F3:
    case Key::F4:
    case Key::F5:
    case Key::F6:
    case Key::F7:
    case Key::F8:
    case Key::F9:
    case Key::F10:
        // Relies on F1 to F10 being consecutive in Key with F1 at 0, which makes F1 function key
        // 1.
        vterm_keyboard_key(vt, static_cast<VTermKey>(VTERM_KEY_FUNCTION(1 + static_cast<int>(k))),
                           VTERM_MOD_NONE);
        break;
    case Key::CtrlF10:
        vterm_keyboard_key(vt, static_cast<VTermKey>(VTERM_KEY_FUNCTION(10)), VTERM_MOD_CTRL);
        break;
    case Key::Home: vterm_keyboard_key(vt, VTERM_KEY_HOME, VTERM_MOD_NONE); break;
    case Key::End: vterm_keyboard_key(vt, VTERM_KEY_END, VTERM_MOD_NONE); break;
    case Key::PgUp: vterm_keyboard_key(vt, VTERM_KEY_PAGEUP, VTERM_MOD_NONE); break;
    case Key::PgDn: vterm_keyboard_key(vt, VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE); break;
    case Key::Up: vterm_keyboard_key(vt, VTERM_KEY_UP, VTERM_MOD_NONE); break;
    case Key::Down: vterm_keyboard_key(vt, VTERM_KEY_DOWN, VTERM_MOD_NONE); break;
    case Key::Left: vterm_keyboard_key(vt, VTERM_KEY_LEFT, VTERM_MOD_NONE); break;
    case Key::Right: vterm_keyboard_key(vt, VTERM_KEY_RIGHT, VTERM_MOD_NONE); break;
    case Key::Esc: vterm_keyboard_key(vt, VTERM_KEY_ESCAPE, VTERM_MOD_NONE); break;
    case Key::Enter: vterm_keyboard_key(vt, VTERM_KEY_ENTER, VTERM_MOD_NONE); break;
    case Key::Backspace: vterm_keyboard_key(vt, VTERM_KEY_BACKSPACE, VTERM_MOD_NONE); break;
    case Key::Tab: vterm_keyboard_key(vt, VTERM_KEY_TAB, VTERM_MOD_NONE); break;
    }
}

}  // namespace e2e
