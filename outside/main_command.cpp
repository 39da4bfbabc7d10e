/*
 * Runs dos::STARTUP first, then exits with COMMANDMAIN's result.
 */
#include "outside/command.h"
#include "pc/dos/dos.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    return outside::COMMANDMAIN(argc, argv);
}
