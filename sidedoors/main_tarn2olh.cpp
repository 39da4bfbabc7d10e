// TARN2OLH, the help door.
#include "pc/dos/dos.h"
#include "sidedoors/helpdoor.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    OLHMAIN();
    return 0;
}
