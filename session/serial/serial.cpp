// The serial interface: module state and the operations that dispatch by ActiveBackend.
// The standard UART back end lives in uart.cpp; the DigiBoard and INT 14h sides answer
// through COMTXBYTE, COMRXCOUNT, COMRXBYTE, COMRXPEEK and COMSTATUS.
#include "session/serial/serial.h"

#include "pc/bios/bios.h"
#include "pc/host/line.h"
#include "session/serial/uart.h"
#include "session/session.h"

int16_t ActiveBackend = 0;
int16_t PortIsOpen = 0;
int16_t ExtPort = 0;
int16_t UartIndex = 0;
int32_t UartRate = 0;
uint16_t IoBase = 0;
int16_t IrqVector = 0;
uint8_t PicEnableMask = 0;
uint8_t PicDisableMask = 0;
hw::Handler SavedVector = nullptr;
uint8_t RxRing[RxRingSize];
int16_t RxHead = 0;
int16_t RxTail = 0;

void CARRIERCHECK()
{
    // A hang-up signal on the caller's terminal counts as a dropped carrier too.
    if (LINEHUNGUP()) CARRIERLOST();
    uint8_t status = ActiveBackend == 0 ? UARTMODEMSTATUS() : COMSTATUS();
    if (!(status & 0x80)) CARRIERLOST();
}

void COMPUTCHAR(int byte)
{
    if (!PortIsOpen) return;
    CARRIERCHECK();
    if (ActiveBackend == 0)
        UARTSEND(uint8_t(byte));
    else
        COMTXBYTE(byte & 0xFF);
    host::LINEBURSTEND();
}

void COMPUTSTR(std::string_view text)
{
    if (!PortIsOpen) return;
    CARRIERCHECK();
    if (text.empty()) return;
    if (ActiveBackend == 0) {
        UARTSENDSTR(text);
    } else {
        for (char c : text) COMTXBYTE(uint8_t(c));
    }
    host::LINEBURSTEND();
}

int16_t COMINEMPTY()
{
    if (!PortIsOpen) return 1;
    if (ActiveBackend != 0) return COMRXCOUNT() == 0 ? 1 : 0;
    return UARTRXEMPTY();
}

int16_t INPUTPENDING()
{
    uint16_t key = bios::KEYPEEK();
    if (key != 0) return int16_t(key & 0xFF);
    if (!PortIsOpen) return 0;
    if (ActiveBackend == 0) {
        if (RxHead == RxTail) return 0;
        return RxRing[RxTail];
    }
    int16_t b = COMRXPEEK();
    return b < 0 ? 0 : b;
}

int16_t COMGETCHAR()
{
    if (!PortIsOpen) return -1;
    CARRIERCHECK();
    if (ActiveBackend != 0) return COMRXBYTE();
    if (RxHead == RxTail) return -1;
    uint8_t b = RxRing[RxTail];
    RxTail = int16_t(RxTail + 1 == RxRingSize ? 0 : RxTail + 1);
    return b;
}

void COMCLOSE()
{
    if (!PortIsOpen) return;
    PortIsOpen = 0;
    if (ActiveBackend == 0) UARTCLOSE();
    // Whatever was sent reaches the caller before the program ends, chains or runs a child.
    host::LINEDRAIN(2000);
}

// ---- the DigiBoard and INT 14h sides (their back ends are not built yet) ----
int16_t DIGIOPEN(int16_t, int16_t, int16_t, int32_t, int16_t, int16_t, int16_t)
{
    ActiveBackend = 0;
    return 3;
}

int16_t INT14OPEN(int16_t, int32_t, int16_t, int16_t, int16_t)
{
    ActiveBackend = 0;
    return 1;
}

void COMTXBYTE(int) {}
int16_t COMRXCOUNT() { return 0; }
int16_t COMRXBYTE() { return -1; }
int16_t COMRXPEEK() { return -1; }
uint8_t COMSTATUS() { return 0; }
