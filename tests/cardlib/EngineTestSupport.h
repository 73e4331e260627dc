#pragma once

// Helpers of the marking-engine tests: host layer records, the decoded
// words of a task and searches in them.

#include "CardTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

// A host layer record (1696 bytes) with the fields the tests set.
struct HostLayer {
    double z = 0.0;
    double power = 50.0;
    double frequencyKHz = 20.0;
    double duty = 50.0;
    int32_t waveNo = -1;
    uint32_t analog = 0;
    double markSpeed = 1000.0; // mm/s
    double jumpSpeed = 4000.0; // mm/s
    uint32_t jumpDelay = 300;
    uint32_t lineEndDelay = 100;
    uint32_t cornerDelay = 0;
    uint32_t laserOnDelay = 100;
    uint32_t laserOffDelay = 100;
    uint32_t lineWaveOn = 0;
    uint32_t dotWaveOn = 0;
    // x, power pairs of the two lists (unit 0: x in ms), with markers.
    std::vector<std::pair<double, double>> lineWave;
    std::vector<std::pair<double, double>> dotWave;

    std::vector<uint8_t> Bytes() const;
};

// Loads the layers (record i for layer i).
int LoadLayers(const std::vector<HostLayer>& layers);

struct EngineWord {
    int64_t time;
    uint32_t word;
};

// The decoded words of the simulated card's current task.
std::vector<EngineWord> TaskWords(SimCardControl& sim);
// Words whose top byte is the kind (or whose masked value matches).
std::vector<EngineWord> WordsMatching(const std::vector<EngineWord>& words, uint32_t mask, uint32_t value);
// Times of the words equal to value, in order.
std::vector<int64_t> TimesOf(const std::vector<EngineWord>& words, uint32_t value);
// Index of the first word equal to value at or after from, or -1.
int FindWord(const std::vector<EngineWord>& words, uint32_t value, int from = 0);
// True when the values appear in this order (not necessarily adjacent).
bool InOrder(const std::vector<EngineWord>& words, const std::vector<uint32_t>& values);
std::string Hex(uint32_t word);

// Output word that sets one output (the card's layout, for expectations).
uint32_t OutputWord(int output, int level);
// Drive units (21 bits) of a position in mm on a new-box card.
uint32_t Drive(double mm);
int CountWord(const std::vector<EngineWord>& words, uint32_t value);
// CRC-16 of a pack trailer (polynomial 0x1021, no reflection).
uint16_t TrailerCrc(const uint8_t* data, size_t length, uint16_t init);
// The stream words of a 2048-byte pack of check type 2 (trailers left out);
// false when a trailer does not match the block's CRC from the first counter.
bool UnpackType2(const uint8_t* pack, uint32_t firstCounter, std::vector<uint32_t>& words);

class EngineFixture : public CardFixture
{
protected:
    void SetUp() override;
    // Opens the card of the profile with the settings pushed and the layers loaded.
    void OpenForMarking(int profile = 0x60);
    // Settings keys, written before the card is opened.
    void SetLaserType(int type) { Env().SetKey(QStringLiteral("LASER"), QStringLiteral("LASER_TYPE"), type); }
    // Today's information log contains the text.
    bool InfoLogHas(const std::string& text) const;
    // The default layer set: layer 0 as HostLayer{}, layer 1 with 80 % power.
    std::vector<HostLayer> m_layers;
};
