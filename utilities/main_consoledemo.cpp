/*
 * Starts the DOS layer, then runs CONSOLEDEMO and returns 0.
 */
#include "utilities/consoledemo.h"
#include "pc/dos/dos.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    CONSOLEDEMO();
    return 0;
}
