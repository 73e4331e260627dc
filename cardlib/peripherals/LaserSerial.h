#pragma once

#include <cstdint>
#include <mutex>
#include <string>

// The laser's serial port, reached through a UART on the card: bytes at
// once (immediate commands with the card's handshake) or timed inside the
// marking stream, the line receiver, and the laser alarm sources.

// Held for a whole query-and-answer exchange with the laser.
extern std::mutex LockUart;

// One byte at once; a handshake step that does not complete is code 36.
void UartCmdSend(uint8_t byte);
// One byte in the stream of other words of the current level.
void UartBufSend(uint8_t byte);
// Collects received bytes until out ends with the terminator (longer than
// it), within limitMs; on success out loses the terminator.
bool RecvUartLimitTime(int limitMs, std::string& out, const std::string& terminator);
bool isAllNum(const char* text, int length);
// Alarm of a serial laser: 1 alarm, 0 none, 2 unknown (no or unreadable reply).
int laserSpiIsAlarm(uint32_t* alarm);
// Alarm of a fibre laser from the card's inputs (alarm left as it was otherwise).
int laserFiberIsAlarm(uint32_t* alarm);
