// The serial interface of the session layer: opening the caller's port on one of three back
// ends (standard UART with an interrupt-driven receive ring, DigiBoard, INT 14h), sending,
// polling, taking received bytes and closing. Every call dispatches by ActiveBackend.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/hw/hw.h"

// ---- module state (one copy per program, zero at start) ----
extern int16_t ActiveBackend;    // 0 standard UART, 1 DigiBoard, 2 INT 14h
extern int16_t PortIsOpen;       // 1 while a port is open
extern int16_t ExtPort;          // INT 14h port number or DigiBoard channel
extern int16_t UartIndex;        // 0-3 for COM1-COM4
extern int32_t UartRate;         // bits per second as passed to UARTOPEN
extern uint16_t IoBase;          // UART base I/O address
extern int16_t IrqVector;        // IRQ + 8
extern uint8_t PicEnableMask;    // IRQ bit clear: ANDed into the PIC mask at open
extern uint8_t PicDisableMask;   // IRQ bit alone: ORed into the PIC mask at close
extern hw::Handler SavedVector;  // the vector UARTOPEN replaced

constexpr int RxRingSize = 2400;
extern uint8_t RxRing[RxRingSize];
extern int16_t RxHead;  // where UARTISR stores the next byte
extern int16_t RxTail;  // the next byte to take

// ---- opening ----
// Standard UART: port index 0-3 (COM1-COM4), rate in bit/s; irq and base matter for 2 and
// 3 only. 0 open, 1 index/IRQ refused or no UART at the base.
int16_t UARTOPEN(int16_t index, int32_t rate, int16_t irq, int16_t base);
// Speed from UartRate and line format (parity 0 none / 1 even, data bits 5-8, one stop bit).
// 0 set, 1 no UART answers, 2 parity, data bits or rate not allowed.
int16_t UARTLINE(int16_t parity, int16_t databits);
// 0 when a UART answers at IoBase, 1 when not.
int16_t UARTPROBE();
// The receive interrupt handler.
void UARTISR();
// DigiBoard channel: memory window segment, I/O port, channel 0-7, rate in bit/s, parity
// 0 none / 1 odd / 2 even, data bits 5-8, stop bits 1-2. 0 open, 1 channel not on the card,
// 2 no card behind the window, 3 rate not in the table or command queue full.
int16_t DIGIOPEN(int16_t memseg, int16_t ioport, int16_t channel, int32_t rate, int16_t parity,
                 int16_t databits, int16_t stopbits);
// Queues one command for the open channel: 0 queued, 1 queue full (nothing queued).
int16_t DIGICMD(int code, int a, int b);
// INT 14h port: 0 open, 1 or 2 no driver (presence test 1 or 2), 3 rate without a code.
int16_t INT14OPEN(int16_t port, int32_t rate, int16_t parity, int16_t databits, int16_t stopbits);
// Sets rate and format through the extended initialisation: 0 done, 3 rate without a code.
int16_t INT14RATE(int32_t rate, int16_t parity, int16_t databits, int16_t stopbits);

// The DigiBoard back end's state: the window, the port and the open channel's block.
extern uint16_t DigiMemSeg;
extern uint16_t DigiIoPort;
extern uint16_t ChannelBlock;  // offset of the channel's block in the window

// A connect rate that a back end's rate table lacks opens the port at the next higher rate
// of the table, for rates above 9600 (error-correcting modems buffer between the two
// rates); 0 when the table has neither the rate nor, for such a rate, a higher one.
int32_t TABLERATE(int32_t rate, const int32_t* table, int count);

// ---- the line ----
// Returns when the carrier is present; otherwise ends the session through CARRIERLOST.
void CARRIERCHECK();
void COMPUTCHAR(int byte);
void COMPUTSTR(std::string_view text);
int16_t COMINEMPTY();  // 1 nothing received waits, 0 something does
// A waiting local key's character code; else the next received byte (not taken); else 0.
int16_t INPUTPENDING();
int16_t COMGETCHAR();  // next received byte 0-255, or -1
void COMCLOSE();

// Send, count and receive of the DigiBoard and INT 14h back ends, by ActiveBackend.
void COMTXBYTE(int byte);
int16_t COMRXCOUNT();
int16_t COMRXBYTE();

// Peek and modem status byte of the DigiBoard and INT 14h back ends, by ActiveBackend:
// the next received byte without taking it (-1 none), and the status with the carrier in
// bit 7.
int16_t COMRXPEEK();
uint8_t COMSTATUS();

// What INPUTPENDING gives for a waiting NUL byte: pending, with character code 0.
constexpr int16_t PendingNul = 0x100;

// Seconds of session time that the line may take no output while the carrier stays up (a
// caller who stays connected but reads nothing: clear to send low, the card's transmit ring
// or the driver's buffer full) before the session ends as a lost carrier. The same on every
// back end.
constexpr int StallSeconds = 60;
// Inside the back ends. TXSTALL: a send found the line taking nothing; once it has taken
// nothing for StallSeconds since the stall began, the session ends through CARRIERLOST (with
// a line on standard error). TXTAKEN: the line took a byte, the stall is over.
void TXSTALL();
void TXTAKEN();
