// TARN2FDL, the recent downloads door.
#include "pc/dos/dos.h"
#include "sidedoors/lastfiles.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    FDLMAIN();
    return 0;
}
