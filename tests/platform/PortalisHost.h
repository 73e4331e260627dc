/*
 * Test fixture and helpers that drive the simulated card through the library's exported TQ_
 * functions. The library is opened once per process and its functions resolved once into a shared
 * table. Each test resets the simulator in SetUp, calls open to set a profile and open the driver,
 * then exchanges 10-byte command records and 512-byte data blocks; TearDown closes the driver. The
 * fixture's sequence counter and numbered flag shape every command code, so open has to come
 * before command.
 */
#pragma once

// Plays the host side of the driver link against the simulated card, the way
// the card library drives it: numbered codes while the card takes them,
// readiness probes before every transfer, 512-byte bulk blocks. Tests of the
// simulated card itself load the library from the assembled program
// directory; card-library tests use SimCardControl only.

#include "SimCardControl.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct PortalisFunctions {
    int (*openDriver)(unsigned short) = nullptr;
    int (*getCardsNo)(unsigned short*, unsigned short*, int) = nullptr;
    int (*closeDriver)() = nullptr;
    int (*cmdSend)(const void*, int) = nullptr;
    int (*cmdRecv)(void*, int) = nullptr;
    int (*bufSend)(const void*, int) = nullptr;
    int (*bufRecv)(void*, int) = nullptr;
    int (*ioControl)(unsigned, void*, unsigned, void*, unsigned, unsigned*) = nullptr;
    int (*sendComCmd)(int, unsigned char, const void*, int, void*, int) = nullptr;
};

inline void* portalisHandle()
{
    // Opened on first call and kept for the life of the process; RTLD_NOW resolves all symbols at
    // load, and a failed load leaves null, which SetUp reports through dlerror.
    static void* handle = dlopen(ORBISK_BUILT_PROGRAM_DIR "/libPortalis.so", RTLD_NOW | RTLD_LOCAL);
    return handle;
}

inline const PortalisFunctions& portalis()
{
    // Resolved once; a member stays null when the library did not open or lacks that symbol.
    static const PortalisFunctions f = [] {
        PortalisFunctions r;
        void* h = portalisHandle();
        auto get = [h](const char* name) { return h ? dlsym(h, name) : nullptr; };
        r.openDriver = reinterpret_cast<decltype(r.openDriver)>(get("TQ_OpenDriver"));
        r.getCardsNo = reinterpret_cast<decltype(r.getCardsNo)>(get("TQ_GetCardsNo"));
        r.closeDriver = reinterpret_cast<decltype(r.closeDriver)>(get("TQ_CloseDriver"));
        r.cmdSend = reinterpret_cast<decltype(r.cmdSend)>(get("TQ_CmdSend"));
        r.cmdRecv = reinterpret_cast<decltype(r.cmdRecv)>(get("TQ_CmdRecv"));
        r.bufSend = reinterpret_cast<decltype(r.bufSend)>(get("TQ_BufSend"));
        r.bufRecv = reinterpret_cast<decltype(r.bufRecv)>(get("TQ_BufRecv"));
        r.ioControl = reinterpret_cast<decltype(r.ioControl)>(get("TQ_DeviceIoControl"));
        r.sendComCmd = reinterpret_cast<decltype(r.sendComCmd)>(get("TQ_SendComCmd"));
        return r;
    }();
    return f;
}

struct CardReply {
    // Both results start at -1, so ok() is false whenever the send failed or no reply was read.
    int sent = -1;     // TQ_CmdSend result
    int received = -1; // TQ_CmdRecv result
    uint16_t code = 0;
    uint32_t r1 = 0, r2 = 0;
    bool ok() const { return sent == 0 && received == 0; }
};

class PortalisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(portalisHandle(), nullptr) << dlerror();
        ASSERT_NE(portalis().openDriver, nullptr);
        ASSERT_TRUE(sim.isValid());
        sim.Reset();
    }

    // Runs even when a test never called open.
    void TearDown() override { portalis().closeDriver(); }

    void open(int profile = 0x60)
    {
        // The profile is set before the driver opens, and the sequence restarts at 0 for each
        // opened driver.
        ASSERT_EQ(0, sim.SetProfile(profile));
        ASSERT_EQ(0, portalis().openDriver(0));
        m_sequence = 0;
        m_numbered = true;
    }

    // After the card told its version, cards of version 63 or less take plain codes.
    void versionKnown(bool numbered) { m_numbered = numbered; }

    bool ready(unsigned channel)
    {
        uint8_t flag = 0;
        unsigned returned = 0;
        // The channel goes in as the control code and the call's result is ignored; if nothing
        // writes the flag it stays 0 and reads as not ready.
        portalis().ioControl(channel, nullptr, 0, &flag, 1, &returned);
        return flag != 0;
    }

    uint16_t codeFor(uint16_t number)
    {
        if (!m_numbered)
            return number;
        // Low nine bits of the number plus the sequence shifted up 12: number 85 with sequence 3
        // gives 0x3055. The 16-bit mask keeps only the sequence's low four bits, so sequence 17
        // gives 0x1055.
        const uint16_t code = static_cast<uint16_t>(((number & 0x1FF) + (m_sequence << 12)) & 0xFFFF);
        // The counter wraps from 255 back to 0.
        m_sequence = (m_sequence + 1) & 0xFF;
        return code;
    }

    CardReply exchangeRaw(uint16_t code, uint32_t p1, uint32_t p2, bool expectReply = true)
    {
        uint8_t record[10];
        // The code is stored low byte first; the two parameters are copied in host byte order at
        // offsets 2 and 6, and the reply is read back in the same layout.
        record[0] = static_cast<uint8_t>(code);
        record[1] = static_cast<uint8_t>(code >> 8);
        std::memcpy(record + 2, &p1, 4);
        std::memcpy(record + 6, &p2, 4);
        CardReply reply;
        reply.sent = portalis().cmdSend(record, 10);
        // When the send fails or no reply is wanted, received stays -1.
        if (reply.sent != 0 || !expectReply)
            return reply;
        uint8_t answer[10] = {};
        reply.received = portalis().cmdRecv(answer, 10);
        reply.code = static_cast<uint16_t>(answer[0] | answer[1] << 8);
        std::memcpy(&reply.r1, answer + 2, 4);
        std::memcpy(&reply.r2, answer + 6, 4);
        return reply;
    }

    CardReply command(uint16_t number, uint32_t p1 = 0, uint32_t p2 = 0, bool expectReply = true)
    {
        return exchangeRaw(codeFor(number), p1, p2, expectReply);
    }

    CardReply status() { return command(85); }

    int sendBlocks(const std::vector<uint8_t>& data)
    {
        // Only whole blocks are sent: 1300 bytes go out as two blocks and the last 276 bytes are
        // dropped. The first nonzero bufSend result ends the loop and is returned.
        for (size_t offset = 0; offset + 512 <= data.size(); offset += 512) {
            if (int r = portalis().bufSend(data.data() + offset, 512))
                return r;
        }
        return 0;
    }

    std::vector<uint8_t> receiveBlocks(int blocks)
    {
        std::vector<uint8_t> out;
        for (int i = 0; i < blocks; ++i) {
            uint8_t block[512];
            // Stops early when channel 4 is not ready or a read fails, so the result is a multiple
            // of 512 that may be shorter than asked.
            if (!ready(4) || portalis().bufRecv(block, 512) != 0)
                break;
            out.insert(out.end(), block, block + 512);
        }
        return out;
    }

    // Constructed with the fixture, before SetUp runs, from the shared library handle.
    SimCardControl sim{portalisHandle()};
    unsigned m_sequence = 0;
    bool m_numbered = true;
};
