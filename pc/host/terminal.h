// The sysop's terminal, inside the layer: how its keys become BIOS keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

// BIOS key codes (scan code * 256 + character code) of the keys the programs care about.
namespace key {
constexpr uint16_t Escape = 0x011B, Enter = 0x1C0D, Backspace = 0x0E08, Tab = 0x0F09;
constexpr uint16_t F1 = 0x3B00, F10 = 0x4400, F11 = 0x8500, F12 = 0x8600;
constexpr uint16_t ShiftF1 = 0x5400, CtrlF1 = 0x5E00, CtrlF10 = 0x6700, AltF1 = 0x6800;
constexpr uint16_t Home = 0x4700, Up = 0x4800, PgUp = 0x4900, Left = 0x4B00, Right = 0x4D00,
                   End = 0x4F00, Down = 0x5000, PgDn = 0x5100, Ins = 0x5200, Del = 0x5300;
constexpr uint16_t Fn(int n) { return uint16_t((n <= 10 ? 0x3A + n : 0x85 + n - 11) << 8); }
}  // namespace key

// Key strings the terminal's own description names (from terminfo), tried before the
// built-in xterm, VT and console sequences.
using KeyTable = std::vector<std::pair<std::string, uint16_t>>;

// Decodes bytes the terminal sent into BIOS keys, appended to keys. Returns how many bytes
// were used: an incomplete sequence at the end is left for more bytes to complete it,
// unless final is set (no more bytes came in time), when a lone ESC is the Escape key.
// Sequences of no key the PC has are dropped whole. Text is UTF-8, mapped to CP437.
size_t DECODEKEYS(std::string_view bytes, bool final, std::vector<uint16_t>& keys,
                  const KeyTable& extra = {});

// Milliseconds until an unfinished key sequence is to be taken as it stands (IDLE wakes up
// for it), -1 when none waits.
int CONSOLEKEYWAIT();
// The descriptor IDLE polls for keys: -1 when headless or while a child has the terminal.
int CONSOLEPOLLFD();

// Through the BIOS's hooks (ONKEYS, ONDRAW): a key into its queue, whether the queue holds
// fewer than most keys, how many wait there, and a draw of its screen.
void GIVEKEY(uint16_t key);
bool KEYROOM(size_t most);
size_t KEYSWAITING();
void DRAWSCREEN();

}  // namespace host
