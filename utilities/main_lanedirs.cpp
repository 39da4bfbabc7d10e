/*
 * Runs LANEDIRS after start-up and returns 0 whatever it printed.
 */
#include "pc/dos/dos.h"
#include "pc/dos/tool.h"
#include "utilities/lanedirs.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    dos::TOOLSTART();
    LANEDIRS(dos::COMMANDTAIL());
    return 0;
}
