// TARN2DOR, the CD-ROM door.
#include "door/doormain.h"
#include "pc/dos/dos.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    DOORMAIN();
    return 0;
}
