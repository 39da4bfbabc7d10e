// HOPDIRX, the listing maker.
#include "catalog/hopdirx.h"
#include "pc/dos/dos.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    HOPDIRX();
    return 0;
}
