#pragma once

// What the benchmarks share: a host that answers every message, the one
// layer they mark with (mark 2000 mm/s, jump 5000 mm/s, 100 us delays), and a
// program directory with the simulated card.

#include "SimCardControl.h"
#include "TQMarkCardLib.h"
#include "TempProgramDir.h"

#include <QLoggingCategory>

#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <vector>

inline int QuietDisplay(const char*, int, int)
{
    return 0;
}

inline int LoadBenchLayer()
{
    std::vector<uint8_t> record(1696, 0);
    const auto put = [&record](size_t at, auto value) { std::memcpy(&record[at], &value, sizeof value); };
    put(16, 50.0);           // power, %
    put(28, 20.0);           // frequency, kHz
    put(36, 50.0);           // duty, %
    put(44, int32_t{-1});    // no waveform number
    put(432, 2000.0);        // mark speed, mm/s
    put(440, 5000.0);        // jump speed, mm/s
    put(448, uint32_t{300}); // jump delay, us
    put(452, uint32_t{100}); // line end delay
    put(456, uint32_t{100}); // corner delay
    put(460, uint32_t{100}); // laser on delay
    put(464, uint32_t{100}); // laser off delay
    for (int i = 0; i < 20; ++i) {
        put(488 + 20 * i + 4, -1.0);
        put(892 + 20 * i + 4, -1.0);
    }
    return TQ_SetMarkPara(record.data(), 1);
}

// A program directory that is also the working directory, with the shipped
// card settings and the simulated card and box-calibration stand-in linked
// in. The simulated card is loaded here by the very path the card library
// uses, so `sim` controls the card the library talks to. The library's debug
// echo and operator messages are kept quiet.
struct SimCardProgramDir {
    std::unique_ptr<TempProgramDir> dir;
    std::unique_ptr<SimCardControl> sim;

    // False when the folder or a stand-in is missing.
    bool Make()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        TempProgramDir::Options options;
        options.defaultFiles = QStringList{QStringLiteral("ini/REDuroRiza.cfg"), QStringLiteral("ini/CaliPara.cl")};
        options.makeWorkingDirectory = true;
        dir = std::make_unique<TempProgramDir>(options);
        if (!dir->linkBuilt(QStringLiteral("libPortalis.so")) || !dir->linkBuilt(QStringLiteral("libCalvero.so")))
            return false;
        void* portalis = dlopen(dir->filePath(QStringLiteral("libPortalis.so")).toUtf8().constData(), RTLD_NOW);
        if (!portalis)
            return false;
        sim = std::make_unique<SimCardControl>(portalis);
        TQ_SetFuncMessageDisp(&QuietDisplay);
        return sim->isValid();
    }
};
