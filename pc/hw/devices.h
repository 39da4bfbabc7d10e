// Inside the hardware layer: the device interface of the bus and the UART model.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
    virtual size_t WriteString(uint16_t offset, const uint8_t* data, size_t n) {
        for (size_t i = 0; i < n; i++) Write(offset, data[i]);
        return n;
    }
    // host: the device may look at its endpoint now (see ONPOLL).
    virtual void Poll(bool host) {}
    // True when the device's host had more input than it could take (poll again soon).
    virtual bool More() { return false; }
    const uint16_t Base;
    const uint16_t Count;
};

// An 8250/16550 at base on irq. The endpoint is opened on the first access by name and
// spec (pc/host/line.h); or given (tests).
std::unique_ptr<Device> MAKEUART(uint16_t base, int irq, std::string name, std::string spec);
std::unique_ptr<Device> MAKEUART(uint16_t base, int irq, std::unique_ptr<host::Line> line);

void SETLINEERROR(std::string reason);

}  // namespace hw
