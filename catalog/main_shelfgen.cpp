// SHELFGEN, the CD list generator.
#include "catalog/shelfgen.h"
#include "pc/dos/dos.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    SHELFGEN();
    return 0;
}
