#include "pc/dos/dos.h"
#include "utilities/pathmend.h"
#include "utilities/toolscreen.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    TOOLSTART();
    PATHMEND(dos::COMMANDTAIL());
    return 0;
}
