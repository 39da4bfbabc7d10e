// Terminal key sequences to BIOS keys: xterm, VT220, rxvt and the Linux console, plus
// whatever the terminal's description names.
#include "pc/host/terminal.h"

#include "pc/host/host.h"

namespace host {

namespace {

constexpr uint8_t Esc = 0x1B;

// US keyboard scan codes of the printable ASCII characters (shifted ones share the key's).
uint8_t asciiScan(uint8_t c)
{
    static const char* const rows[] = {
        "1234567890-=",  // 02-0D
        "qwertyuiop[]",  // 10-1B
        "asdfghjkl;'`",  // 1E-29
        "\\zxcvbnm,./",  // 2B-35
    };
    static const char* const shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                          "|ZXCVBNM<>?"};
    static const uint8_t base[] = {0x02, 0x10, 0x1E, 0x2B};
    if (c == ' ') return 0x39;
    for (int r = 0; r < 4; ++r) {
        for (int i = 0; rows[r][i]; ++i)
            if (rows[r][i] == c || shifted[r][i] == c) return uint8_t(base[r] + i);
    }
    return 0;
}

uint16_t charKey(uint8_t c) { return uint16_t(asciiScan(c) << 8 | c); }

// Modifier of an xterm sequence: parameter 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
enum Mod { None, Shift, Alt, Ctrl };
Mod modOf(int param)
{
    if (param <= 1) return None;
    int bits = param - 1;
    if (bits & 4) return Ctrl;
    if (bits & (2 | 8)) return Alt;
    if (bits & 1) return Shift;
    return None;
}

// F1-F12 with a modifier.
uint16_t fkey(int n, Mod m)
{
    if (n < 1 || n > 12) return 0;
    if (n <= 10) {
        static const uint8_t base[] = {0x3B, 0x54, 0x68, 0x5E};  // none, shift, alt, ctrl
        return uint16_t((base[m] + n - 1) << 8);
    }
    static const uint8_t base11[] = {0x85, 0x87, 0x8B, 0x89};
    return uint16_t((base11[m] + n - 11) << 8);
}

// The cursor block with a modifier. which: 0 Home, 1 Up, 2 PgUp, 3 Left, 4 Right, 5 End,
// 6 Down, 7 PgDn, 8 Ins, 9 Del.
uint16_t navkey(int which, Mod m)
{
    static const uint8_t plain[] = {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53};
    static const uint8_t ctrl[] = {0x77, 0x8D, 0x84, 0x73, 0x74, 0x75, 0x91, 0x76, 0x92, 0x93};
    static const uint8_t alt[] = {0x97, 0x98, 0x99, 0x9B, 0x9D, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3};
    const uint8_t* t = m == Ctrl ? ctrl : m == Alt ? alt : plain;
    return uint16_t(t[which] << 8);
}

// Alt with a letter or digit: the key's scan code with character 0 (Alt-1 .. Alt-= are 78h-83h).
uint16_t altKey(uint8_t c)
{
    if (c >= 'A' && c <= 'Z') c = uint8_t(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z')) return uint16_t(asciiScan(c) << 8);
    if (c >= '1' && c <= '9') return uint16_t((0x78 + c - '1') << 8);
    if (c == '0') return 0x8100;
    return 0;
}

uint16_t ctrlKey(uint8_t c)
{
    switch (c) {
    case 0x00: return 0x0300;  // Ctrl-@ (Ctrl-2)
    case 0x08:
    case 0x7F: return key::Backspace;
    case 0x09: return key::Tab;
    case 0x0D: return key::Enter;
    case 0x0A: return 0x1C0A;  // Ctrl-Enter
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    default: break;
    }
    if (c >= 0x01 && c <= 0x1A) return uint16_t(asciiScan(uint8_t('a' + c - 1)) << 8 | c);
    return 0;
}

enum class Got { Key, Dropped, Incomplete, NotMine };

struct Result {
    Got What;
    size_t Len = 0;
    uint16_t Key = 0;
};

// ESC [ ... : parameters, intermediates, final byte. Also the Linux console's ESC [ [ A-E.
Result csi(std::string_view b)
{
    size_t i = 2;
    if (i < b.size() && b[i] == '[') {  // Linux console F1-F5
        if (i + 1 >= b.size()) return {Got::Incomplete};
        char c = b[i + 1];
        if (c >= 'A' && c <= 'E') return {Got::Key, i + 2, fkey(c - 'A' + 1, None)};
        return {Got::Dropped, i + 2};
    }
    std::vector<int> p;
    int cur = -1;
    bool priv = false;
    for (; i < b.size(); ++i) {
        uint8_t c = uint8_t(b[i]);
        if (c >= '0' && c <= '9') {
            cur = (cur < 0 ? 0 : cur);
            if (cur < 10000) cur = cur * 10 + (c - '0');
        } else if (c == ';' || c == ':') {
            p.push_back(cur);
            cur = -1;
        } else if (c >= 0x3C && c <= 0x3F) {
            priv = true;
        } else if (c >= 0x20 && c <= 0x2F) {
            priv = true;  // intermediates: nothing the keyboard sends
        } else {
            break;
        }
    }
    if (i >= b.size()) return {Got::Incomplete};
    uint8_t final = uint8_t(b[i]);
    size_t len = i + 1;
    if (final < 0x40 || final > 0x7E) {
        // A control or high byte inside: the sequence is broken; take the ESC [ as Escape
        // and let the rest be read on its own.
        return {Got::Key, 1, key::Escape};
    }
    p.push_back(cur);
    if (priv) return {Got::Dropped, len};
    auto at = [&](size_t k) { return k < p.size() ? p[k] : -1; };
    Mod m = modOf(at(1));
    switch (final) {
    case 'A': return {Got::Key, len, navkey(1, m)};
    case 'B': return {Got::Key, len, navkey(6, m)};
    case 'C': return {Got::Key, len, navkey(4, m)};
    case 'D': return {Got::Key, len, navkey(3, m)};
    case 'H': return {Got::Key, len, navkey(0, m)};
    case 'F': return {Got::Key, len, navkey(5, m)};
    case 'P': return {Got::Key, len, fkey(1, m)};
    case 'Q': return {Got::Key, len, fkey(2, m)};
    case 'R': return {Got::Key, len, fkey(3, m)};
    case 'S': return {Got::Key, len, fkey(4, m)};
    case 'Z': return {Got::Key, len, 0x0F00};  // Shift-Tab
    case '~':
    case '^':
    case '$':
    case '@': {
        // rxvt marks Ctrl with ^, Shift with $, both with @.
        if (final == '^' || final == '@')
            m = Ctrl;
        else if (final == '$')
            m = Shift;
        int n = at(0);
        switch (n) {
        case 1:
        case 7: return {Got::Key, len, navkey(0, m)};
        case 2: return {Got::Key, len, navkey(8, m)};
        case 3: return {Got::Key, len, navkey(9, m)};
        case 4:
        case 8: return {Got::Key, len, navkey(5, m)};
        case 5: return {Got::Key, len, navkey(2, m)};
        case 6: return {Got::Key, len, navkey(7, m)};
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: return {Got::Key, len, fkey(n - 10, m)};
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: return {Got::Key, len, fkey(n - 11, m)};
        case 23:
        case 24: return {Got::Key, len, fkey(n - 12, m)};
        case 25:
        case 26: return {Got::Key, len, fkey(n - 22, Shift)};  // VT220 F13/F14
        case 28:
        case 29: return {Got::Key, len, fkey(n - 23, Shift)};
        case 31:
        case 32:
        case 33:
        case 34: return {Got::Key, len, fkey(n - 24, Shift)};
        default: return {Got::Dropped, len};
        }
    }
    default: return {Got::Dropped, len};
    }
}

// ESC O x: VT application cursor and function keys (xterm also sends ESC O 5 P and the like).
Result ss3(std::string_view b)
{
    size_t i = 2;
    int mod = -1;
    while (i < b.size() && b[i] >= '0' && b[i] <= '9') {
        mod = (mod < 0 ? 0 : mod) * 10 + (b[i] - '0');
        ++i;
    }
    if (i >= b.size()) return {Got::Incomplete};
    Mod m = modOf(mod);
    size_t len = i + 1;
    switch (b[i]) {
    case 'P': return {Got::Key, len, fkey(1, m)};
    case 'Q': return {Got::Key, len, fkey(2, m)};
    case 'R': return {Got::Key, len, fkey(3, m)};
    case 'S': return {Got::Key, len, fkey(4, m)};
    case 'A': return {Got::Key, len, navkey(1, m)};
    case 'B': return {Got::Key, len, navkey(6, m)};
    case 'C': return {Got::Key, len, navkey(4, m)};
    case 'D': return {Got::Key, len, navkey(3, m)};
    case 'H': return {Got::Key, len, navkey(0, m)};
    case 'F': return {Got::Key, len, navkey(5, m)};
    case 'M': return {Got::Key, len, key::Enter};
    default:
        if (uint8_t(b[i]) < 0x20) return {Got::Key, 1, key::Escape};
        return {Got::Dropped, len};
    }
}

// A UTF-8 character at the start of b.
Result utf8(std::string_view b)
{
    uint8_t c = uint8_t(b[0]);
    int n = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0) return {Got::Dropped, 1};  // a stray continuation or an invalid byte
    char32_t cp = c & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
        if (size_t(k) >= b.size()) return {Got::Incomplete};
        uint8_t d = uint8_t(b[k]);
        if ((d & 0xC0) != 0x80) return {Got::Dropped, size_t(k)};
        cp = cp << 6 | (d & 0x3F);
    }
    int ch = FROMUNICODE(cp);
    if (ch <= 0) return {Got::Dropped, size_t(n)};
    return {Got::Key, size_t(n), uint16_t(ch)};
}

}  // namespace

size_t DECODEKEYS(std::string_view bytes, bool final, std::vector<uint16_t>& keys,
                  const KeyTable& extra)
{
    size_t i = 0;
    while (i < bytes.size()) {
        std::string_view rest = bytes.substr(i);
        uint8_t c = uint8_t(rest[0]);

        // The terminal's own names first.
        bool waiting = false, matched = false;
        if (c == Esc || c >= 0x80) {
            for (const auto& [seq, code] : extra) {
                if (seq.empty() || uint8_t(seq[0]) != c) continue;
                if (rest.size() >= seq.size()) {
                    if (rest.substr(0, seq.size()) == seq) {
                        keys.push_back(code);
                        i += seq.size();
                        matched = true;
                        break;
                    }
                } else if (seq.compare(0, rest.size(), rest) == 0) {
                    waiting = true;
                }
            }
        }
        if (matched) continue;

        Result r{Got::NotMine};
        if (c == Esc) {
            if (rest.size() == 1) {
                r = {Got::Incomplete};
            } else if (rest[1] == '[') {
                r = csi(rest);
            } else if (rest[1] == 'O') {
                r = ss3(rest);
            } else if (uint16_t a = altKey(uint8_t(rest[1]))) {
                r = {Got::Key, 2, a};  // Meta sends ESC before the key
            } else {
                r = {Got::Key, 1, key::Escape};
            }
            if (r.What == Got::Incomplete && final) r = {Got::Key, 1, key::Escape};
        } else if (c >= 0x80) {
            r = utf8(rest);
            if (r.What == Got::Incomplete && final) r = {Got::Dropped, rest.size()};
        } else if (c < 0x20 || c == 0x7F) {
            r = {Got::Key, 1, ctrlKey(c)};
        } else {
            r = {Got::Key, 1, charKey(c)};
        }
        if (waiting && !final && r.What != Got::Incomplete) r = {Got::Incomplete};
        if (r.What == Got::Incomplete) break;
        if (r.What == Got::Key && r.Key != 0) keys.push_back(r.Key);
        i += r.Len;
    }
    return i;
}

}  // namespace host
