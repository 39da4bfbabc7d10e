// Local screen primitives (first stubs).
#include "session/console/console.h"

void CLEARWINDOW() {}
void CLEARALL() {}
int GETCURSOR() { return 0; }
void SETCURSOR(int) {}
void CURSORSHAPE(int) {}
void STATUSTEXT(std::string_view) {}
void SCROLLWINDOW() {}
