// Inside the hardware layer: the device interfaces of the bus, the memory and the software
// interrupts, and the models' factories.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/hw/hw.h"

namespace host {
class Line;
}

namespace hw {

class Device {
public:
    Device(uint16_t base, uint16_t count) : Base(base), Count(count) {}
    virtual ~Device() = default;
    virtual uint8_t Read(uint16_t offset) = 0;
    virtual void Write(uint16_t offset, uint8_t value) = 0;
    // String output to one register; returns how many bytes the device took without waiting.
    virtual size_t WriteString(uint16_t offset, const uint8_t* data, size_t n)
    {
        for (size_t i = 0; i < n; i++) Write(offset, data[i]);
        return n;
    }
    // host: the device may look at its endpoint now (see ONPOLL).
    virtual void Poll(bool host) {}
    // True when the device's host had more input than it could take (poll again soon).
    virtual bool More() { return false; }
    // Hands what the device holds for sending to its host (the end of a burst, a drain), as
    // far as the host takes it; true while the device still holds bytes for a host that is
    // there (its host's queue was full: hand them again once the host has written).
    virtual bool Flush() { return false; }
    const uint16_t Base;
    const uint16_t Count;
};

// An 8250/16550 at base on irq. The endpoint is opened on the first access by name and
// spec (pc/host/line.h); or given (tests).
std::unique_ptr<Device> MAKEUART(uint16_t base, int irq, std::string name, std::string spec);
std::unique_ptr<Device> MAKEUART(uint16_t base, int irq, std::unique_ptr<host::Line> line);

// A memory window at a linear address (segment * 16).
class MemoryDevice {
public:
    MemoryDevice(uint32_t base, uint32_t size) : MemBase(base), MemSize(size) {}
    virtual ~MemoryDevice() = default;
    virtual uint8_t ReadB(uint32_t offset) = 0;
    virtual void WriteB(uint32_t offset, uint8_t value) = 0;
    virtual uint16_t ReadW(uint32_t offset)
    {
        return uint16_t(ReadB(offset) | (ReadB(offset + 1) << 8));
    }
    virtual void WriteW(uint32_t offset, uint16_t value)
    {
        WriteB(offset, uint8_t(value & 0xFF));
        WriteB(offset + 1, uint8_t(value >> 8));
    }
    virtual void WriteBlock(uint32_t offset, const uint8_t* data, size_t n)
    {
        for (size_t i = 0; i < n; i++) WriteB(offset + uint32_t(i), data[i]);
    }
    virtual void Serve(bool on) {}
    const uint32_t MemBase;
    const uint32_t MemSize;
};

// A DigiBoard card: its I/O port on the bus and its memory window. specs[ch] is channel
// ch's endpoint spec ("" none), opened when the program first names the channel; or the
// endpoints given (tests).
class DigiDevice : public Device, public MemoryDevice {
public:
    DigiDevice(uint16_t seg, uint16_t port, uint32_t size)
        : Device(port, 1), MemoryDevice(uint32_t(seg) * 16, size)
    {
    }
};
std::unique_ptr<DigiDevice> MAKEDIGIBOARD(uint16_t seg, uint16_t port,
                                          std::vector<std::string> specs,
                                          std::vector<std::unique_ptr<host::Line>> lines);

void SETLINEERROR(std::string reason);

}  // namespace hw
