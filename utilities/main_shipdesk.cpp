/*
 * Runs SHIPDESK after start-up; its caught errors still exit 0.
 */
#include "pc/dos/dos.h"
#include "pc/dos/tool.h"
#include "utilities/shipdesk.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    dos::TOOLSTART();
    SHIPDESK(dos::COMMANDTAIL());
    return 0;
}
