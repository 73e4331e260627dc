#pragma once

#include "include/TQMarkCardLib.h"

#include <cstdint>
#include <memory>
#include <vector>

class QLibrary;

constexpr int kCaliNodes = 65;
constexpr int kCaliTableEntries = kCaliNodes * kCaliNodes;
// One new-box table image in flash: 17 pages.
constexpr int kNewBoxImagePages = 17;
constexpr int kHighPrecisionNodes = 257;
constexpr int kHighPrecisionBytes = kHighPrecisionNodes * kHighPrecisionNodes * 16;

// The current field-correction record.
extern SBoxPara g_boxParaS;

void SetBoxParaDefault();
// Takes the record as current when its version is at least 1, its
// sub-version at most 3 and every number in it finite; a refusal reported
// (report true) raises error 2.
bool CheckBoxParaVer(const SBoxPara* para, bool fromFile, bool report);

// The new-box correction tables of the laser and the red pointer, built
// through the box-calibration library libCalvero (loaded by name from the
// working directory), and the box half-size they are made for.
class CCaliLink
{
public:
    CCaliLink();
    ~CCaliLink();

    // Loads libCalvero when it is not loaded; false (and a message) when it
    // or one of its functions is missing.
    bool Load();
    bool Loaded() const { return bLoaded != 0; }

    // Reads "CaliPara.cl"; a missing or short file is reported (error 9 text).
    void ReadPara(bool report);
    // Writes "CaliPara.cl" whole; 0, or error 9 (reported) when it cannot.
    int WritePara();
    // Builds both tables; false, with the tables and the box size as they
    // were, when libCalvero is missing or its answers are not usable.
    bool CreateTableAll();
    // Hands the record to libCalvero; false when the box size it reports is
    // not usable (dbHalfSize then keeps its value).
    bool SetCoreCaliPara();
    // False at the first node whose correction is not a finite table value.
    bool CreateTable(bool red, bool useOffsets, const double (*offsets)[2]);
    void Translate(const double* in, double* out, bool red) const;

    // Millimetres to table units (2^22 per box side), rounded half away from zero.
    uint32_t mmPos2PulsePos(double mm) const;
    static uint32_t PulsePosWithoutTail(double v);
    static double PulsePosWithoutTailDB(double v);

    // Entry (row i, column j), channel c (0 first output, 1 second output).
    uint32_t Entry(bool red, int i, int j, int c) const;
    void SetEntry(bool red, int i, int j, uint32_t first, uint32_t second);
    // The flash image of one table (17 pages, tail marker 0xA5).
    std::vector<uint8_t> Image(bool red) const;

    // The tables and the values they were built with, to put back when a
    // change of the record cannot be completed.
    struct Tables {
        double halfSize, laserSin, laserCos, redSin, redCos;
        std::vector<uint32_t> laser, red;
    };
    Tables Snapshot() const;
    void Restore(const Tables& tables);

    int bLoaded = 0;
    double dbHalfSize = 10.0;
    double dbLaserSin = 0.0;
    double dbLaserCos = 1.0;
    double dbRedSin = 0.0;
    double dbRedCos = 1.0;

private:
    // The build behind CreateTableAll; false when a step is not usable.
    bool BuildTables();

    using FnSetCaliPara = int (*)(int, void*);
    using FnGetBoxSize = int (*)(double*);
    using FnCali = int (*)(double (*)[2], double*);

    std::unique_ptr<QLibrary> m_library;
    FnSetCaliPara m_pSetCaliPara = nullptr;
    FnGetBoxSize m_pGetBoxSize = nullptr;
    FnCali m_pCali = nullptr;
    std::vector<uint32_t> m_laser;
    std::vector<uint32_t> m_red;
};

extern CCaliLink g_caliLink;

// Reads the laser (false) or red (true) high-precision offset file into the
// shared buffer; true only when it holds the expected size of finite offsets.
bool GetHighPrecisionCaliData(bool red);
// out[n i + j] = high-precision entry (4 i, 4 j).
void vvec257to65(double (*out)[2], int n);
// Entry (i, j) of the last high-precision file read.
void HighPrecisionEntry(int i, int j, double& dx, double& dy);
