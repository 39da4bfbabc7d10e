// The terminal's key sequences decoded into BIOS keys (scan code * 256 + character).
#include "pc/host/terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::DECODEKEYS;

struct KeyCase {
    const char* Name;
    std::string Bytes;
    std::vector<uint16_t> Keys;
};

// Decodes bytes as complete input: the true tells DECODEKEYS that nothing more will come, so a
// lone ESC becomes the Escape key instead of waiting. All bytes must be used up, including those
// of dropped sequences.
std::vector<uint16_t> decodeAll(const std::string& bytes, const host::KeyTable& extra = {})
{
    std::vector<uint16_t> keys;
    size_t used = DECODEKEYS(bytes, true, keys, extra);
    EXPECT_EQ(used, bytes.size());
    return keys;
}

TEST(KeyDecoding, EachKeyFromItsTerminalSequences)
{
    // The high byte is the scan code and the low byte the character, which is 0 for function and
    // cursor keys: "a" gives 1E and 61, F10 gives 44 and 00. A modifier number after the semicolon
    // selects another scan code, so F10 becomes 5D with 2 (Shift), 71 with 3 (Alt) and 67 with 5
    // (Ctrl). Some literals are split because a hex escape takes in every hex digit after it:
    // "\x1b1" would be one escape, not ESC and "1". Dropped sequences are followed by a letter to
    // show that decoding resumes right behind them.
    const std::vector<KeyCase> cases = {
        {"F1 xterm", "\x1bOP", {0x3B00}},
        {"F2 xterm", "\x1bOQ", {0x3C00}},
        {"F3 xterm", "\x1bOR", {0x3D00}},
        {"F4 xterm", "\x1bOS", {0x3E00}},
        {"F1 vt", "\x1b[11~", {0x3B00}},
        {"F4 vt", "\x1b[14~", {0x3E00}},
        {"F1 linux console", "\x1b[[A", {0x3B00}},
        {"F5 linux console", "\x1b[[E", {0x3F00}},
        {"F5", "\x1b[15~", {0x3F00}},
        {"F6", "\x1b[17~", {0x4000}},
        {"F7", "\x1b[18~", {0x4100}},
        {"F8", "\x1b[19~", {0x4200}},
        {"F9", "\x1b[20~", {0x4300}},
        {"F10", "\x1b[21~", {0x4400}},
        {"F11", "\x1b[23~", {0x8500}},
        {"F12", "\x1b[24~", {0x8600}},
        {"Ctrl-F10 xterm", "\x1b[21;5~", {0x6700}},
        {"Ctrl-F10 rxvt", "\x1b[21^", {0x6700}},
        {"Ctrl-Shift-F10 is Ctrl-F10", "\x1b[21;6~", {0x6700}},
        {"Shift-F10", "\x1b[21;2~", {0x5D00}},
        {"Alt-F10", "\x1b[21;3~", {0x7100}},
        {"Ctrl-F1 xterm", "\x1b[1;5P", {0x5E00}},
        {"Shift-F1 xterm", "\x1b[1;2P", {0x5400}},
        {"Ctrl-F5", "\x1b[15;5~", {0x6200}},
        {"Home xterm", "\x1b[H", {0x4700}},
        {"Home application mode", "\x1bOH", {0x4700}},
        {"Home vt", "\x1b[1~", {0x4700}},
        {"Home rxvt", "\x1b[7~", {0x4700}},
        {"End xterm", "\x1b[F", {0x4F00}},
        {"End application mode", "\x1bOF", {0x4F00}},
        {"End vt", "\x1b[4~", {0x4F00}},
        {"End rxvt", "\x1b[8~", {0x4F00}},
        {"PgUp", "\x1b[5~", {0x4900}},
        {"PgDn", "\x1b[6~", {0x5100}},
        {"Up", "\x1b[A", {0x4800}},
        {"Up application mode", "\x1bOA", {0x4800}},
        {"Down", "\x1b[B", {0x5000}},
        {"Down application mode", "\x1bOB", {0x5000}},
        {"Right", "\x1b[C", {0x4D00}},
        {"Left", "\x1b[D", {0x4B00}},
        {"Ctrl-Up", "\x1b[1;5A", {0x8D00}},
        {"Ctrl-Home", "\x1b[1;5H", {0x7700}},
        {"Insert", "\x1b[2~", {0x5200}},
        {"Delete", "\x1b[3~", {0x5300}},
        {"Escape alone", "\x1b", {0x011B}},
        {"Escape twice", "\x1b\x1b", {0x011B, 0x011B}},
        {"Enter", "\r", {0x1C0D}},
        {"Ctrl-Enter", "\n", {0x1C0A}},
        {"keypad Enter", "\x1bOM", {0x1C0D}},
        {"Backspace DEL", "\x7f", {0x0E08}},
        {"Backspace BS", "\b", {0x0E08}},
        {"Tab", "\t", {0x0F09}},
        {"Shift-Tab", "\x1b[Z", {0x0F00}},
        {"Ctrl-A", "\x01", {0x1E01}},
        {"Ctrl-C", "\x03", {0x2E03}},
        {"Ctrl-K", "\x0b", {0x250B}},
        {"Ctrl-X", "\x18", {0x2D18}},
        {"Ctrl-Z", "\x1a", {0x2C1A}},
        {"letters and digits", "aZ5 ", {0x1E61, 0x2C5A, 0x0635, 0x3920}},
        {"punctuation", "?!", {0x353F, 0x0221}},
        {"Alt-X from Meta", "\x1bx", {0x2D00}},
        {"Alt-1 from Meta",
         "\x1b"
         "1",
         {0x7800}},
        {"UTF-8 e acute to CP437", "\xc3\xa9", {0x0082}},
        {"UTF-8 block to CP437", "\xe2\x96\x88", {0x00DB}},
        {"UTF-8 with no CP437 form dropped",
         "\xe2\x82\xac"
         "a",
         {0x1E61}},
        {"a run of keys", "\x1b[19~q\x1b[A\r", {0x4200, 0x1071, 0x4800, 0x1C0D}},
        {"unknown CSI dropped whole", "\x1b[200~x", {0x2D78}},
        {"mouse report dropped", "\x1b[<0;10;5Mx", {0x2D78}},
        {"focus event dropped", "\x1b[Ix", {0x2D78}},
        {"stray continuation byte dropped",
         "\x80"
         "a",
         {0x1E61}},
    };
    for (const KeyCase& t : cases) {
        SCOPED_TRACE(t.Name);
        EXPECT_EQ(decodeAll(t.Bytes), t.Keys);
    }
}

TEST(KeyDecoding, IncompleteSequenceWaitsForMoreBytes)
{
    // Each entry stops inside a key: a bare ESC, CSI forms at several depths, the application-mode
    // and Linux console introducers, and two of the three bytes of a UTF-8 character.
    const std::vector<std::string> prefixes = {"\x1b",      "\x1b[", "\x1b[2", "\x1b[21;",
                                               "\x1b[21;5", "\x1bO", "\x1b[[", "\xe2\x96"};
    for (const std::string& p : prefixes) {
        // The first byte is left out of the trace so that a failure message sends no ESC to the
        // terminal; a lone ESC gives an empty label.
        SCOPED_TRACE(p.substr(1));
        std::vector<uint16_t> keys;
        // Only the "a" is consumed. The return value is the number of bytes used, and the
        // unfinished tail neither counts nor yields a key.
        EXPECT_EQ(DECODEKEYS("a" + p, false, keys), 1u);
        EXPECT_EQ(keys, std::vector<uint16_t>{0x1E61});
    }
    // The rest arrives: the whole key comes out.
    std::vector<uint16_t> keys;
    // The caller has to keep unused bytes and offer them again with the new ones in one string.
    // Here 4 bytes give 0 used, then all 7 are taken at once as Ctrl-F10.
    std::string bytes = "\x1b[21";
    size_t used = DECODEKEYS(bytes, false, keys);
    EXPECT_EQ(used, 0u);
    bytes += ";5~";
    EXPECT_EQ(DECODEKEYS(bytes, false, keys), bytes.size());
    EXPECT_EQ(keys, std::vector<uint16_t>{0x6700});
}

TEST(KeyDecoding, IncompleteSequenceGivenUpIsEscapeAndText)
{
    std::vector<uint16_t> keys;
    // With no more input to come, the two bytes are decoded one by one: ESC as 011B and "[" as
    // 1A5B.
    EXPECT_EQ(DECODEKEYS("\x1b[", true, keys), 2u);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x011B, 0x1A5B}));
}

TEST(KeyDecoding, TheTerminalsOwnKeyNamesComeFirst)
{
    // A terminal whose description names F1 and Home differently from xterm.
    host::KeyTable extra = {{"\x1b[M~", 0x3B00}, {"\x1b[9z", 0x4700}};
    // The third sequence is not in the table, so it shows that the built-in decoding still serves
    // whatever the table does not name.
    EXPECT_EQ(decodeAll("\x1b[M~\x1b[9z\x1b[A", extra),
              (std::vector<uint16_t>{0x3B00, 0x4700, 0x4800}));
    // A prefix of a named sequence waits, even where the built-in decoder could not use it.
    std::vector<uint16_t> keys;
    // "\x1b[9" could still become the table's "\x1b[9z", so nothing is consumed yet.
    EXPECT_EQ(DECODEKEYS("\x1b[9", false, keys, extra), 0u);
}

}  // namespace
