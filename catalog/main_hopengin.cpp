// HOPENGIN, the listing batch engine.
#include "catalog/hopengin.h"
#include "pc/dos/dos.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    HOPENGIN();
    return 0;
}
