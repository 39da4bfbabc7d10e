// The transfer program the door runs from its batch file:
//   dsz portx <base>,<irq> ha both sz -r <file>     (ZMODEM)
//   dsz portx <base>,<irq> ha both sx <file>        (XMODEM)
//   dsz portx <base>,<irq> ha both sx -k <file>     (XMODEM-1K)
//   dsz portx <base>,<irq> ha both sb -k <file>     (YMODEM)
// It reaches the very endpoint the session's line is on (docs/decisions/transfer.md, "The transfer
// program's line") and runs lrzsz's sender of that name with standard input and output on it.
// Exit code 0 after a completed send, 1 or more after a failed one (2: bad command line or
// file, 3: no line, otherwise the sender's own code).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace outside {

int DSZMAIN(int argc, char** argv);

// The COM port number that "portx base,irq" names: a PC_COM<n> whose base= matches first,
// then the standard bases (3F8 COM1, 2F8 COM2, 3E8 COM3, 2E8 COM4); 0 when none does.
int PORTXCOM(std::string_view portarg);

}  // namespace outside
