// Inside the serial module: the DigiBoard back end's share of the common operations.
#pragma once

#include <cstddef>
#include <cstdint>

void DIGITXBYTE(uint8_t byte);  // the byte into the transmit ring (dropped when it cannot go)
// The bytes into the transmit ring in order: each run that fits as one block copy and one
// store of the put pointer; a byte that finds the ring full goes as DIGITXBYTE.
void DIGITXSTR(const uint8_t* data, size_t n);
int16_t DIGIRXCOUNT();  // received entries waiting that can be taken now
int16_t DIGIRXBYTE();   // the next received byte, taken; -1 none
int16_t DIGIRXPEEK();   // the next received byte, left; -1 none
uint8_t DIGISTATUS();   // the channel's modem status byte (carrier in bit 7)
int16_t DIGIPAGE();     // 0 when the window shows the channel's page, 1 when it cannot

// Window offsets of the control area and the channel block.
constexpr uint16_t DigiPageReq = 0x420, DigiPageNum = 0x421;
constexpr uint16_t DigiBlocks = 0x460, DigiBlockSize = 0x30;
constexpr uint16_t DigiQPut = 0x5E0, DigiQGet = 0x5E2, DigiQFirst = 0x5E4, DigiQLast = 0x5E6;
enum : uint16_t {
    BlkTxPut = 0x00,
    BlkTxGet = 0x02,
    BlkTxFirst = 0x04,
    BlkTxLast = 0x06,
    BlkRxPut = 0x08,
    BlkRxGet = 0x0A,
    BlkRxFirst = 0x0C,
    BlkRxEnd = 0x0E,
    BlkPage = 0x18,
    BlkEmptyMark = 0x20,
    BlkModem = 0x24,
};
// How many times a byte that the card changes is read before a wait gives up.
constexpr long DigiTries = 65536;
