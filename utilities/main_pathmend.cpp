/*
 * Runs PATHMEND after start-up; its reported failures still exit 0.
 */
#include "pc/dos/dos.h"
#include "pc/dos/tool.h"
#include "utilities/pathmend.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    dos::TOOLSTART();
    PATHMEND(dos::COMMANDTAIL());
    return 0;
}
