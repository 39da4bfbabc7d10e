// A test screen for the sysop's console: CP437 art in colour, the status bar rows, and the
// codes of the keys pressed. `make demo` shows it until the door program is built.
#pragma once

void CONSOLEDEMO();
