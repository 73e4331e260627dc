#pragma once

// Input functions of "IOUsed.ini" for tests that raise the card's inputs:
// each function on its bits, as the program's settings backend stores it
// (group names escaped, values as the IO dialog writes them).

#include <QFile>
#include <QSettings>
#include <QString>
#include <cstdint>
#include <vector>

struct InputFunction {
    const char* name;    // as the IO dialog names it, "急停按钮"
    uint32_t mask;
    uint32_t value;      // the bits of the mask that make it active
    int delayMs = 0;     // above 0: a delayed action
};

// Active when every bit of the mask is set.
inline InputFunction ActiveHigh(const char* name, uint32_t bits, int delayMs = 0)
{
    return InputFunction{name, bits, bits, delayMs};
}

// Replaces the file by one that holds these functions, then `more` (the
// outputs of a fixture, say) on the same settings.
template <typename More>
void WriteInputFunctions(const QString& path, const std::vector<InputFunction>& functions, More more)
{
    QFile::remove(path);
    QSettings file(path, QSettings::IniFormat);
    file.setIniCodec("utf-8");
    for (const InputFunction& f : functions) {
        const QString group = QString::fromUtf8(f.name) + QLatin1Char('/');
        file.setValue(group + "BINPUT", 1);
        file.setValue(group + "INPUTMASK", f.mask);
        file.setValue(group + "INPUTVALUE", f.value);
        file.setValue(group + "BDELAY", f.delayMs > 0 ? 1 : 0);
        file.setValue(group + "DELAYTIME", f.delayMs);
    }
    more(file);
    file.sync();
}

inline void WriteInputFunctions(const QString& path, const std::vector<InputFunction>& functions)
{
    WriteInputFunctions(path, functions, [](QSettings&) {});
}
