// PC hardware models: the I/O port bus, interrupt vectors and delivery at safe points.
// Device models (8250/16550 UART, 8259 PIC, DigiBoard, INT 14h driver) plug in here; their
// other side is a host line endpoint (pc/host/line.h).
//
// The machine is set up on the first port access or vector call: the 8259 at 20h-21h and a
// UART for every PC_COM<n> (n 1-4) in the environment, "<endpoint>[,base=HEX][,irq=N]" with
// the defaults COM1 3F8h/4, COM2 2F8h/3, COM3 3E8h/4, COM4 2E8h/3. A UART opens its endpoint
// on its first access; where none is configured (or the endpoint cannot be opened) nothing
// answers and reads give FFh, as on a PC.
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
    int Com = 0;          // 1-4
    uint16_t Base = 0;
    int Irq = 0;          // 2-7
    std::string Line;     // endpoint spec (pc/host/line.h)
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
