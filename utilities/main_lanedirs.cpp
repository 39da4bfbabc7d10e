#include "pc/dos/dos.h"
#include "utilities/lanedirs.h"
#include "utilities/toolscreen.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    TOOLSTART();
    LANEDIRS(dos::COMMANDTAIL());
    return 0;
}
