// The serial interface: module state and the operations that dispatch by ActiveBackend.
// The standard UART back end lives in uart_driver.cpp, the DigiBoard one in digi_driver.cpp
// and the INT 14h one in int14_driver.cpp; the last two answer through COMTXBYTE, COMRXCOUNT,
// COMRXBYTE, COMRXPEEK and COMSTATUS.
#include "session/serial/serial.h"

#include <string>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/hw/hw.h"
#include "session/serial/digi_driver.h"
#include "session/serial/int14_driver.h"
#include "session/serial/uart_driver.h"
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

namespace {
// When the line last stopped taking output (session seconds); below 0 while it takes it.
double StallSince = -1;
}  // namespace

void TXSTALL()
{
    const double now = dos::MONOSECONDS();
    if (StallSince < 0) {
        StallSince = now;
    } else if (now - StallSince >= StallSeconds) {
        StallSince = -1;
        dos::TRACE("The caller has taken no output for " + std::to_string(StallSeconds) +
                   " seconds; the session ends as a lost carrier");
        CARRIERLOST();
    }
}

void TXTAKEN() { StallSince = -1; }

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
    hw::LINEBURSTEND();
}

void COMPUTSTR(std::string_view text)
{
    if (!PortIsOpen) return;
    CARRIERCHECK();
    if (text.empty()) return;
    if (ActiveBackend == 0) {
        UARTSENDSTR(text);
    } else if (ActiveBackend == 1) {
        DIGITXSTR(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    } else {
        INT14TXSTR(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    hw::LINEBURSTEND();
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
    int16_t b;
    if (ActiveBackend == 0)
        b = RxHead == RxTail ? -1 : RxRing[RxTail];
    else
        b = COMRXPEEK();
    // A waiting NUL (telnet sends CR NUL for Enter) is input all the same: it must not hide
    // what comes behind it from the stop checks.
    if (b < 0) return 0;
    return b == 0 ? PendingNul : b;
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
    hw::LINEDRAIN(2000);
}

// ---- the DigiBoard and INT 14h sides ----
void COMTXBYTE(int byte)
{
    if (ActiveBackend == 1) DIGITXBYTE(uint8_t(byte));
    if (ActiveBackend == 2) INT14TXBYTE(uint8_t(byte));
}

int16_t COMRXCOUNT()
{
    if (ActiveBackend == 1) return DIGIRXCOUNT();
    if (ActiveBackend == 2) return INT14RXCOUNT();
    return 0;
}

int16_t COMRXBYTE()
{
    if (ActiveBackend == 1) return DIGIRXBYTE();
    if (ActiveBackend == 2) return INT14RXBYTE();
    return -1;
}

int16_t COMRXPEEK()
{
    if (ActiveBackend == 1) return DIGIRXPEEK();
    if (ActiveBackend == 2) return INT14RXPEEK();
    return -1;
}

uint8_t COMSTATUS()
{
    if (ActiveBackend == 1) return DIGISTATUS();
    if (ActiveBackend == 2) return INT14STATUS();
    return 0;
}

int32_t TABLERATE(int32_t rate, const int32_t* table, int count)
{
    for (int i = 0; i < count; i++)
        if (table[i] == rate) return rate;
    if (rate <= 9600) return 0;
    int32_t best = 0;
    for (int i = 0; i < count; i++)
        if (table[i] > rate && (best == 0 || table[i] < best)) best = table[i];
    return best;
}
