#pragma once

#include "include/TQMarkCardLib.h"

#include <cstdint>
#include <string>

// The off-line header page: 535 bytes describing the documents in flash.
struct FLASH_HEAD {
    static constexpr int kEntries = 16;
    static constexpr int kEntrySize = 33;
    static constexpr int kPageOffset = 1488;

    uint8_t bytes[TQ_FLASH_HEAD_SIZE] = {};

    uint32_t SettlingTime() const;
    void SetSettlingTime(uint32_t us);
    uint8_t* Entry(int k) { return bytes + 7 + kEntrySize * k; }
};

void ReadOffFileHead(FLASH_HEAD& header);
// Binds every entry to any card, builds the header page, writes it and has
// the card reload it. The caller's record is changed in place.
void SetOffFileHead(FLASH_HEAD& header);
void ResetOffLineFileHead(FLASH_HEAD& header);
// 0, or 8 when the file cannot be opened; other failures raise their codes.
int DownLoadOffFile(const std::string& path, int slot, bool forced);
int ResetCardFlash();
// Switches the card to its stand-alone mode (big event 7); the export result.
int SetOffLineMode();
// The reset buffer page for the pack check type.
void BuildResetBufferPage(uint8_t* page, int checkType);
