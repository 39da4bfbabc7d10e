#include "pc/dos/dos.h"
#include "utilities/shipdesk.h"
#include "utilities/toolscreen.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    TOOLSTART();
    SHIPDESK(dos::COMMANDTAIL());
    return 0;
}
