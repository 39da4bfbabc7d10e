/*
 * Sets up the DOS layer, then runs the console test screen once.
 */
#include "pc/bios/consoledemo.h"
#include "pc/dos/dos.h"

int main(int argc, char** argv) {
    dos::STARTUP(argc, argv);
    bios::CONSOLEDEMO();
    return 0;
}
