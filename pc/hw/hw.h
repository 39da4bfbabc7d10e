// PC hardware models: the I/O port bus, interrupt vectors and delivery at safe points.
// Device models (8250/16550 UART, 8259 PIC, DigiBoard, INT 14h driver) plug in here; their
// other side is a host line endpoint (pc/host/line.h).
#pragma once

#include <cstdint>
#include <functional>

namespace hw {

uint8_t INP(uint16_t port);               // a safe point: pending interrupts run first
void OUTP(uint16_t port, uint8_t value);  // a safe point too

// Interrupt vectors are C++ handlers.
using Handler = void (*)();
Handler GETVECT(int vector);
void SETVECT(int vector, Handler handler);

// Delivers interrupts that device models raised (device polling included). Called inside
// port I/O, BIOS, DOS and clock calls; never from another thread.
void SAFEPOINT();

// Device models register their port ranges and a poll that moves host data.
struct PortDevice {
    uint16_t Base;
    uint16_t Count;
    std::function<uint8_t(uint16_t offset)> Read;
    std::function<void(uint16_t offset, uint8_t value)> Write;
};
void MAPPORTS(const PortDevice& device);
void ONPOLL(std::function<void()> poll);

// The interrupt controller's request lines (IRQ 0-7 on the master 8259).
void RAISEIRQ(int irq);
void LOWERIRQ(int irq);

}  // namespace hw
