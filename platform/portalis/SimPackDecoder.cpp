/*
 * decode runs one 2048-byte pack through three steps. checkFraming compares the framing words with
 * what the check type expects and logs each comparison; unframe strips the framing into a flat
 * word array; the loop then turns time and filler words into card time and queues every other
 * word. Between packs the task carries the state: the block counter for types 1 and 2, the pack
 * count that singles out the first pack for type 0, and the decode time. A failed check does not
 * stop decoding; it only makes decode return false.
 */
#include "SimPackDecoder.h"

#include "SimCrc16.h"

#include <algorithm>

namespace {

// Little-endian 32-bit read, whatever the host byte order.
uint32_t wordAt(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

constexpr uint32_t kHeaderWord = 0x5110A55A;
constexpr uint32_t kFiller = 0x50000000;

} // namespace

// Every comparison is logged with the current pack index, and ok is only ever cleared, so one
// failure marks the whole pack.
void SimPackDecoder::check(SimTask& task, uint32_t block, uint32_t expected, uint32_t found, bool& ok)
{
    const bool good = expected == found;
    task.checks.push(SimCardBlockCheck{task.info.packs, block, expected, found, good ? 1 : 0});
    ++task.info.blockChecks;
    if (!good) {
        ++task.info.blockErrors;
        ok = false;
    }
}

size_t SimPackDecoder::unframe(int checkType, const uint8_t* pack, Payload& words)
{
    size_t n = 0;
    switch (checkType) {
    case 1:
        // Skips word 0 of each 512-byte block (its header), leaving 4 x 127 = 508 words.
        for (uint32_t b = 0; b < 4; ++b)
            for (int i = 1; i < 128; ++i)
                words[n++] = wordAt(pack + 512 * b + 4 * i);
        break;
    case 2:
        // Takes the first 31 words of each 128-byte block; word 31 is the CRC trailer, leaving 16
        // x 31 = 496 words.
        for (uint32_t b = 0; b < 16; ++b)
            for (int i = 0; i < 31; ++i)
                words[n++] = wordAt(pack + 128 * b + 4 * i);
        break;
    default:
        for (int i = 0; i < 512; ++i)
            words[n++] = wordAt(pack + 4 * i);
        break;
    }
    return n;
}

void SimPackDecoder::checkFraming(SimTask& task, const uint8_t* pack, bool& ok)
{
    switch (task.info.checkType) {
    case 1:
        for (uint32_t b = 0; b < 4; ++b) {
            // The header carries the block count modulo 16: with blockCounter 14, blocks 0-3
            // expect 14, 15, 0, 1 in bits 19-16.
            const uint32_t expected = ((task.blockCounter + b) & 15) << 16 | kHeaderWord;
            check(task, b, expected, wordAt(pack + 512 * b), ok);
        }
        task.blockCounter += 4;
        break;
    case 2:
        for (uint32_t b = 0; b < 16; ++b) {
            const uint8_t* block = pack + 128 * b;
            // The CRC is seeded with the running block number cut to 16 bits, so the same bytes at
            // another block position fail.
            const uint16_t crc = simCrc16(block, 124, static_cast<uint16_t>(task.blockCounter + b));
            check(task, b, 0x5A000000u | crc, wordAt(block + 124), ok);
        }
        task.blockCounter += 16;
        break;
    default:
        // Only the task's very first word is checked; later packs of type 0 have no framing.
        if (task.info.packs == 0) {
            const uint32_t first = wordAt(pack);
            check(task, 0, kHeaderWord, first, ok);
            task.info.firstWordOk = first == kHeaderWord ? 1 : 0;
        }
        break;
    }
}

bool SimPackDecoder::decode(SimTask& task, const uint8_t* pack, bool keepRaw)
{
    if (keepRaw) {
        SimTask::Pack raw;
        std::copy_n(pack, raw.size(), raw.begin());
        task.rawPacks.push(raw);
    }
    bool ok = true;
    checkFraming(task, pack, ok);
    Payload words;
    const size_t n = unframe(task.info.checkType, pack, words);
    // The task's first word of type 0 frames the stream; it is no card word.
    const size_t first = (task.info.checkType == 0 && task.info.firstWordOk == 1 && task.info.packs == 0) ? 1 : 0;
    for (size_t i = first; i < n; ++i) {
        const uint32_t w = words[i];
        // Time words add their 24-bit delta and are not recorded; words before the first one carry
        // the task's starting decodeTime.
        if ((w >> 24) == 0x57) {
            task.decodeTime += w & 0xFFFFFF;
            continue;
        }
        if (w == kFiller)
            continue;
        const SimCardWord decoded{task.decodeTime, w, task.info.packs};
        task.words.push(decoded);
        task.pending.push_back(decoded);
        ++task.info.words;
    }
    // packs is incremented last, so the checks and words above carry this pack's zero-based index.
    task.info.cardTime = task.decodeTime;
    ++task.info.packs;
    return ok;
}
