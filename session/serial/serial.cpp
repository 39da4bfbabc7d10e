// Serial interface: first stubs (no port opens; nothing is sent or received).
#include "session/serial/serial.h"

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

int16_t UARTOPEN(int16_t, int32_t, int16_t, int16_t) { ActiveBackend = 0; return 1; }
int16_t UARTLINE(int16_t, int16_t) { return 1; }
int16_t UARTPROBE() { return 1; }
void UARTISR() {}
int16_t DIGIOPEN(int16_t, int16_t, int16_t, int32_t, int16_t, int16_t, int16_t) {
    ActiveBackend = 0;
    return 3;
}
int16_t INT14OPEN(int16_t, int32_t, int16_t, int16_t, int16_t) { ActiveBackend = 0; return 1; }

void CARRIERCHECK() {}
void COMPUTCHAR(int) {}
void COMPUTSTR(std::string_view) {}
int16_t COMINEMPTY() { return 1; }
int16_t INPUTPENDING() { return 0; }
int16_t COMGETCHAR() { return -1; }
void COMCLOSE() { PortIsOpen = 0; }
void COMTXBYTE(int) {}
int16_t COMRXCOUNT() { return 0; }
int16_t COMRXBYTE() { return -1; }
