/*
 * Runs TARNDCN1 after start-up and exits 0 when it returns.
 */
#include "pc/dos/dos.h"
#include "pc/dos/tool.h"
#include "utilities/converter.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    dos::TOOLSTART();
    TARNDCN1(dos::COMMANDTAIL());
    return 0;
}
