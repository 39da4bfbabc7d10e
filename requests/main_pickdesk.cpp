// PICKDESK, the sysop's request filler.
#include "pc/dos/dos.h"
#include "requests/filler.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    REQUESTFILLER();
    return 0;
}
