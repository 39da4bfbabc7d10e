// The hooks the BIOS installs: the way up from the host to the BIOS keyboard and screen.
#include "pc/host/host.h"
#include "pc/host/terminal.h"

namespace host {

namespace {
constinit KeyboardHooks Keyboard{};
constinit DrawHook Draw = nullptr;
}  // namespace

void ONKEYS(KeyboardHooks hooks) { Keyboard = hooks; }
void ONDRAW(DrawHook draw) { Draw = draw; }

bool KEYROOM(size_t most) { return Keyboard.Push && Keyboard.Count && Keyboard.Count() < most; }

void GIVEKEY(uint16_t key)
{
    if (Keyboard.Push) Keyboard.Push(key);
}

size_t KEYSWAITING() { return Keyboard.Count ? Keyboard.Count() : 0; }

void DRAWSCREEN()
{
    if (Draw) Draw();
}

}  // namespace host
