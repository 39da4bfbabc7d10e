// TARN2FRQ, the request door.
#include "pc/dos/dos.h"
#include "requests/reqdoor.h"

int main(int argc, char** argv)
{
    dos::STARTUP(argc, argv);
    REQUESTDOOR();
}
