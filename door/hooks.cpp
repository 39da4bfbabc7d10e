// Stubs of the menu's functions whose modules are not written yet: each returns at once, so
// the menu is drawn again. A module that defines one of these removes its stub here.
#include "door/hooks.h"

void USERSTAT() {}
void MENUPAGE() {}
