// Inside the serial module: the standard UART back end's share of the common operations.
#pragma once

#include <cstdint>
#include <string_view>

uint8_t UARTMODEMSTATUS();                // the modem status register
void UARTSEND(uint8_t byte);              // waits for CTS and an empty holding register, then sends
void UARTSENDSTR(std::string_view text);  // every byte as UARTSEND
int16_t UARTRXEMPTY();                    // COMINEMPTY of this back end
void UARTCLOSE();                         // interrupts and FIFO off, IRQ masked, vector restored
