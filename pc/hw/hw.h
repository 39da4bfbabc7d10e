// PC hardware models: the I/O port bus, interrupt vectors and delivery at safe points.
// Device models (8250/16550 UART, 8259 PIC, DigiBoard, INT 14h driver) plug in here; their
// other side is a host line endpoint (pc/host/line.h).
//
// The machine is set up on the first port access, memory access, vector or interrupt call:
// the 8259 at 20h-21h and a UART for every PC_COM<n> (n 1-4) in the environment,
// "<endpoint>[,base=HEX][,irq=N]" with the defaults COM1 3F8h/4, COM2 2F8h/3, COM3 3E8h/4,
// COM4 2E8h/3. A UART opens its endpoint on its first access; where none is configured (or
// the endpoint cannot be opened) nothing answers and reads give FFh, as on a PC.
// A DigiBoard card is there when any PC_DIGI<ch> (channel 0-7) is set: its memory window at
// the segment and its I/O port that PC_DIGIBOARD=<segment>,<port> gives (hexadecimal;
// default D000,324). An INT 14h driver is resident when any PC_INT14_<port> (0-15) is set.
// Each channel or port opens its endpoint when the program first names it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {
class Line;
}

namespace hw {

uint8_t INP(uint16_t port);               // a safe point: pending interrupts run first
void OUTP(uint16_t port, uint8_t value);  // a safe point too
// String output (as REP OUTSB) paced by the device: writes bytes to one port for as long as
// the device takes them without waiting (a UART: while clear to send holds and the holding
// register is empty), and returns how many it took. One safe point, before the first byte.
size_t OUTSB(uint16_t port, const uint8_t* data, size_t n);

// Interrupt vectors are C++ handlers. An empty vector (nullptr) takes the interrupt and
// ends it at the controller.
using Handler = void (*)();
Handler GETVECT(int vector);
void SETVECT(int vector, Handler handler);

// Delivers interrupts that device models raised (device polling included). Called inside
// port I/O, BIOS, DOS and clock calls; never from another thread. Cheap when nothing is
// due; does nothing before the machine is set up and inside an interrupt handler.
void SAFEPOINT();

// Memory access (segment:offset, words little-endian), as a program reads and writes the PC's
// memory; each access is a safe point. Only a device's memory window answers: elsewhere
// reads give FFh and writes go nowhere, as on an empty bus.
uint8_t PEEKB(uint16_t seg, uint16_t off);
uint16_t PEEKW(uint16_t seg, uint16_t off);
void POKEB(uint16_t seg, uint16_t off, uint8_t value);
void POKEW(uint16_t seg, uint16_t off, uint16_t value);
// A block copy into memory (as REP MOVSB): n bytes from data to seg:off onwards, within the
// segment. One safe point, before the first byte.
void MOVSB(uint16_t seg, uint16_t off, const uint8_t* data, size_t n);

// Interrupts off and on (CLI/STI): no safe point delivers or polls in between.
void CLI();
void STI();

// Software interrupts with the registers they take and give back.
struct Regs {
    uint16_t AX = 0, BX = 0, CX = 0, DX = 0;
    uint8_t AH() const { return uint8_t(AX >> 8); }
    uint8_t AL() const { return uint8_t(AX & 0xFF); }
    void SetAH(uint8_t v) { AX = uint16_t((AX & 0x00FF) | (v << 8)); }
    void SetAL(uint8_t v) { AX = uint16_t((AX & 0xFF00) | v); }
};
// The serial services (INT 14h): the resident driver when there is one, else the BIOS,
// which leaves AX as it was for the functions it does not know. A safe point; the resident
// driver's send call (AH 01h, one per byte of output) only every 64th time. Inline (int14_model.h).
inline void INT14(Regs& r);
// Replaces what answers INT 14h (tests); an empty function puts the machine's own back.
void SETINT14(std::function<void(Regs&)> handler);

// ---- what the programs need of the serial lines as a whole ----
// The end of a burst of output (a string): the devices' hosts write it now unless they
// wrote in the last moments (then their next look does), so a screen costs a few writes.
void LINEBURSTEND();
// Waits until the devices and their hosts have written what they hold, at most timeout_ms
// (before the program ends, chains or runs a child): what a device kept while its host's
// queue was full is handed over as the host writes.
void LINEDRAIN(int timeout_ms);
// Sleeps at most max_ms, or until a line has input, room for output or lost its peer.
void LINEWAIT(int max_ms);
// While held, the devices leave their lines alone (another program, such as the transfer
// program, owns them); what was sent is written out first.
void LINEHOLD(bool held);

// Device models register their port ranges and a poll that moves host data. The poll runs
// at every safe point; host is true about once a millisecond and after every wait, when
// the device may look at its host endpoint (a system call); otherwise it must be cheap.
struct PortDevice {
    uint16_t Base;
    uint16_t Count;
    std::function<uint8_t(uint16_t offset)> Read;
    std::function<void(uint16_t offset, uint8_t value)> Write;
};
void MAPPORTS(const PortDevice& device);
void ONPOLL(std::function<void(bool host)> poll);

// The interrupt controller's request lines (IRQ 0-7 on the master 8259). A line is raised
// while any device holds it: each device calls RAISEIRQ when its output goes up and
// LOWERIRQ when it goes down.
void RAISEIRQ(int irq);
void LOWERIRQ(int irq);

// ---- the machine ----
// The serial ports the environment configures.
struct ComConfig {
    int Com = 0;  // 1-4
    uint16_t Base = 0;
    int Irq = 0;       // 2-7
    std::string Line;  // endpoint spec (pc/host/line.h)
};
// Parses a PC_COM<n> value; false (with a reason) when it is malformed.
bool PARSECOM(int com, std::string_view value, ComConfig& out, std::string* error = nullptr);
// COM1-COM4 as the environment configures them (malformed ones left out).
std::vector<ComConfig> COMCONFIG();
// n of the configured COMn whose UART sits at base; 0 when none.
int COMATBASE(uint16_t base);
// The reason the last UART endpoint that failed could not be opened ("" when none failed).
const std::string& LINEERROR();

// Forgets every device, vector and controller state; the next port access sets the machine
// up again from the environment (tests).
void RESET();
// Puts a UART on the bus with the given endpoint (tests; sets the machine up first).
void ADDUART(uint16_t base, int irq, std::unique_ptr<host::Line> line);
// Puts a DigiBoard card at the window segment and I/O port; lines[ch] is channel ch's
// endpoint (nullptr: none). Tests; sets the machine up first.
void ADDDIGIBOARD(uint16_t seg, uint16_t port, std::vector<std::unique_ptr<host::Line>> lines);
// While false the card serves nothing: no commands, no page requests, no ring moves (tests
// that set the window up by hand).
void DIGISERVE(bool on);
// Makes the INT 14h driver resident with the given endpoints by port number (tests).
void ADDINT14(std::vector<std::unique_ptr<host::Line>> lines);

// The card's layout as this model builds it (the channel blocks and the command queue are
// where the serial back end expects them).
constexpr int DigiChannels = 8;
constexpr uint16_t DigiDefaultSeg = 0xD000, DigiDefaultPort = 0x324;
// Makes the next safe point look at the hosts.
void POLLNOW();

// Records every port access of the program (tests). nullptr stops recording.
struct PortAccess {
    uint16_t Port;
    uint8_t Value;
    bool Write;
    bool InHandler;  // made by an interrupt handler
};
void TRACEPORTS(std::vector<PortAccess>* log);

// The PIC's state at power-on: mask B8h (IRQ 3, 4, 5, 7 masked), nothing in service.
constexpr uint8_t PicMaskAtStart = 0xB8;

}  // namespace hw

#include "pc/hw/int14_model.h"  // INT14
