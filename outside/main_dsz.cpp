/*
 * Runs dos::STARTUP first, then exits with DSZMAIN's result.
 */
#include "outside/dsz.h"
#include "pc/dos/dos.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    return outside::DSZMAIN(argc, argv);
}
