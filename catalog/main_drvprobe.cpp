// DRVPROBE, the drive report.
#include "catalog/drvprobe.h"
#include "pc/dos/dos.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    DRVPROBE();
    return 0;
}
