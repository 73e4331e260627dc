/*
 * Builds host layer records and other card inputs for the marking tests, and reads back and
 * searches the words the simulated card decoded for its current task. HostLayer::Bytes lays each
 * field at a fixed offset in a zeroed 1696-byte record, and LoadLayers passes the joined records
 * to TQ_SetMarkParaPlus's sibling TQ_SetMarkPara. The word helpers copy the card's task words into
 * EngineWord values once through TaskWords; WordsMatching, FindWord, InOrder and CountWord then
 * search that copy. OutputWord, Drive, TrailerCrc and UnpackType2 rebuild the card's word and pack
 * formats, so tests can compare against expected values.
 */
#include "EngineTestSupport.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace {

template <class T>
void Put(std::vector<uint8_t>& bytes, size_t at, T value)
{
    std::memcpy(&bytes[at], &value, sizeof value);
}

void PutList(std::vector<uint8_t>& bytes, size_t at, const std::vector<std::pair<double, double>>& list)
{
    // Each entry takes 20 bytes: a zero word, then the two doubles. Entries past the twentieth are
    // dropped.
    for (size_t i = 0; i < list.size() && i < 20; ++i) {
        Put<uint32_t>(bytes, at + 20 * i, 0);
        Put<double>(bytes, at + 20 * i + 4, list[i].first);
        Put<double>(bytes, at + 20 * i + 12, list[i].second);
    }
    // Unused entries get -1.0 in their first double as the end marker, so a list of 3 leaves
    // entries 3 to 19 marked. The list at 488 ends at 888, where the next field starts.
    for (size_t i = list.size(); i < 20; ++i)
        Put<double>(bytes, at + 20 * i + 4, -1.0);
}

} // namespace

std::vector<uint8_t> HostLayer::Bytes() const
{
    // The record starts all zero, so any offset not written here reads as 0.
    std::vector<uint8_t> b(1696, 0);
    Put(b, 8, z);
    Put(b, 16, power);
    Put(b, 28, frequencyKHz);
    Put(b, 36, duty);
    Put(b, 44, waveNo);
    Put(b, 48, analog);
    Put(b, 432, markSpeed);
    Put(b, 440, jumpSpeed);
    Put(b, 448, jumpDelay);
    Put(b, 452, lineEndDelay);
    Put(b, 456, cornerDelay);
    Put(b, 460, laserOnDelay);
    Put(b, 464, laserOffDelay);
    // A fixed value at 480 that the tests never vary.
    Put<int32_t>(b, 480, 180);
    Put(b, 484, lineWaveOn);
    PutList(b, 488, lineWave);
    Put(b, 888, dotWaveOn);
    PutList(b, 892, dotWave);
    return b;
}

int LoadLayers(const std::vector<HostLayer>& layers)
{
    std::vector<uint8_t> all;
    for (const HostLayer& layer : layers) {
        const std::vector<uint8_t> bytes = layer.Bytes();
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    // The count is the number of layers, not of bytes; the buffer holds layers.size() records of
    // 1696 bytes back to back.
    return TQ_SetMarkPara(all.data(), static_cast<int>(layers.size()));
}

std::vector<EngineWord> TaskWords(SimCardControl& sim)
{
    std::vector<EngineWord> out;
    for (const SimCardWord& w : sim.taskWords())
        out.push_back({w.time, w.word});
    return out;
}

std::vector<EngineWord> WordsMatching(const std::vector<EngineWord>& words, uint32_t mask, uint32_t value)
{
    std::vector<EngineWord> out;
    for (const EngineWord& w : words)
        if ((w.word & mask) == value)
            out.push_back(w);
    return out;
}

std::vector<int64_t> TimesOf(const std::vector<EngineWord>& words, uint32_t value)
{
    std::vector<int64_t> out;
    for (const EngineWord& w : words)
        if (w.word == value)
            out.push_back(w.time);
    return out;
}

int FindWord(const std::vector<EngineWord>& words, uint32_t value, int from)
{
    // A negative start is clamped to 0.
    for (int i = from < 0 ? 0 : from; i < static_cast<int>(words.size()); ++i)
        if (words[static_cast<size_t>(i)].word == value)
            return i;
    return -1;
}

bool InOrder(const std::vector<EngineWord>& words, const std::vector<uint32_t>& values)
{
    int at = 0;
    // Each search starts just past the previous match, so a value listed twice must appear twice.
    // For example {A, B} fails on the words B, A.
    for (uint32_t v : values) {
        at = FindWord(words, v, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

std::string Hex(uint32_t word)
{
    std::ostringstream s;
    // Always eight zero-padded hex digits, for readable failure messages.
    s << "0x" << std::hex << std::setw(8) << std::setfill('0') << word;
    return s.str();
}

uint32_t OutputWord(int output, int level)
{
    // Outputs 0 to 11 fall in group 0, 12 to 21 in group 1, 22 to 31 in group 2, and 32 and up in
    // group 3; k is the place within the group.
    int group = 0, base = 0;
    if (output >= 32) {
        group = 3;
        base = 32;
    } else if (output >= 22) {
        group = 2;
        base = 22;
    } else if (output >= 12) {
        group = 1;
        base = 12;
    }
    const int k = output - base;
    // The group sets the top byte 0x20 to 0x23, bit 12+k marks the output as changed, and the
    // level sits at bit k. Output 0 at level 1 gives 0x20001001; output 14 at level 0 gives
    // 0x21004000.
    return static_cast<uint32_t>((0x20 + group) << 24) | (1u << (12 + k)) | (static_cast<uint32_t>(level) << k);
}

void EngineFixture::SetUp()
{
    CardFixture::SetUp();
    HostLayer second;
    second.power = 80.0;
    // Layer 0 keeps every default; layer 1 differs only in power (80 instead of 50).
    m_layers = {HostLayer{}, second};
}

void EngineFixture::OpenForMarking(int profile)
{
    OpenAndLoad(profile);
    ASSERT_EQ(LoadLayers(m_layers), 0);
    // Plus records back to no pre-run, whatever an earlier test loaded.
    std::vector<uint8_t> plus(412 * 256, 0);
    for (size_t i = 0; i < 256; ++i) {
        const uint32_t flags = 0xA5000001u;
        std::memcpy(&plus[412 * i + 12], &flags, 4);
        const uint32_t minimum = 300;
        std::memcpy(&plus[412 * i], &minimum, 4);
        const double length = 1.0;
        std::memcpy(&plus[412 * i + 4], &length, 8);
    }
    ASSERT_EQ(TQ_SetMarkParaPlus(plus.data(), 256), 0);
}

uint32_t Drive(double mm)
{
    double range = 0.0;
    // The range is read from the open card, so this works only after the card is opened.
    TQ_GetBoxRange(&range);
    const double h = range / 2.0;
    // Maps -h..+h mm onto 0..2097152, rounded to the nearest step. 0 mm gives exactly 1048576
    // (0x100000). With a range of 100, 5 mm gives 55/100 × 2097152 = 1153433.6, which rounds to
    // 1153434.
    return static_cast<uint32_t>(std::floor((h + mm) / (2.0 * h) * 2097152.0 + 0.5));
}

int CountWord(const std::vector<EngineWord>& words, uint32_t value)
{
    int n = 0;
    for (const EngineWord& w : words)
        n += w.word == value;
    return n;
}

uint16_t TrailerCrc(const uint8_t* data, size_t length, uint16_t init)
{
    uint16_t crc = init;
    for (size_t i = 0; i < length; ++i) {
        // Each byte goes into the high byte and is shifted out most significant bit first, which
        // is the unreflected form of polynomial 0x1021.
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

bool UnpackType2(const uint8_t* pack, uint32_t firstCounter, std::vector<uint32_t>& words)
{
    bool ok = true;
    // A pack is 16 blocks of 128 bytes. Block b's trailer word at byte 124 must be 0x5A000000
    // joined with the CRC of the first 124 bytes, seeded with firstCounter+b.
    for (uint32_t b = 0; b < 16; ++b) {
        const uint8_t* block = pack + 128 * b;
        uint32_t trailer = 0;
        std::memcpy(&trailer, block + 124, 4);
        // A bad trailer only clears ok: the block's words are still appended, and checking goes
        // on.
        if (trailer != (0x5A000000u | TrailerCrc(block, 124, static_cast<uint16_t>(firstCounter + b))))
            ok = false;
        // 31 payload words per block, 496 per pack, appended to what words already holds.
        for (int i = 0; i < 31; ++i) {
            uint32_t w = 0;
            std::memcpy(&w, block + 4 * i, 4);
            words.push_back(w);
        }
    }
    return ok;
}

bool EngineFixture::InfoLogHas(const std::string& text) const
{
    // Matches any substring of the information log kept by the card environment.
    return CardEnvironment::Get().InfoLog().contains(QString::fromStdString(text));
}
