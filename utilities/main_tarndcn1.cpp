#include "pc/dos/dos.h"
#include "utilities/converter.h"
#include "utilities/toolscreen.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    TOOLSTART();
    TARNDCN1(dos::COMMANDTAIL());
    return 0;
}
