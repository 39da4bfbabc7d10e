// Inside the serial module: the INT 14h back end's share of the common operations.
#pragma once

#include <cstddef>
#include <cstdint>

void INT14TXBYTE(uint8_t byte);  // the send call, repeated while refused
// The bytes in order, each as INT14TXBYTE (one send call per byte; the loop kept here, so
// that each costs no more than the call itself).
void INT14TXSTR(const uint8_t* data, size_t n);
int16_t INT14RXCOUNT();  // the count call
int16_t INT14RXBYTE();   // the receive call; -1 none
int16_t INT14RXPEEK();   // the peek call; -1 none
uint8_t INT14STATUS();   // the modem status of the status call (carrier in bit 7)

// How many send calls a refused byte gets before it is dropped.
constexpr long Int14Tries = 65536;
