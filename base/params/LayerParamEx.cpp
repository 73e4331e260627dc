/*
 * Holds one document's layer table and its QCW waveform records, and stores both as one text
 * block. Save() writes a begin marker, a version line, ten lines per waveform, the 124 lines of
 * each layer and an end marker. Read() takes text whose first line may be the version line and
 * also accepts older layouts. No version line means version 0, versions 0 and 1 carry no
 * waveforms, and version 1 has 48 extra lines after each layer.
 */
#include "LayerParamEx.h"

#include "TextLineReader.h"
#include "TextLineWriter.h"

#include <QTextStream>

namespace {
const char* const kBeginMarker = "LayerParamExBeg";
const char* const kEndMarker = "LayerParamExEnd";
const QString kVersionKey = QStringLiteral("LaserParamVersion:");
// Version 1 carried three numbers for each of 16 groups behind every layer.
const int kVersion1ExtraLines = 48;

// LaserMode is written fifth, after PowerUsed, not in struct order; ReadWave() must keep the same
// order.
void WriteWave(QTextStream& out, const LYQCWWave& wave)
{
    TextLineWriter line(out, TextLineWriter::Reals::Exact);
    line.Double(wave.MeanPower);
    line.Double(wave.Peck);
    line.Double(wave.PulseWidth);
    line.Double(wave.PowerUsed);
    line.Int(wave.LaserMode);
    line.Double(wave.PWMPeak);
    line.Double(wave.PWMFRE);
    line.Double(wave.PWM);
    line.Double(wave.GasDelay);
    line.Double(wave.EyeDelay);
}

// Version 2 stored the first three values, version 3 four, later versions all.
void ReadWave(TextLineReader& in, int version, LYQCWWave& wave)
{
    // Fields a version does not carry keep their current values; version 2 reads 3 lines per
    // record.
    wave.MeanPower = in.NextDouble();
    wave.Peck = in.NextDouble();
    wave.PulseWidth = in.NextDouble();
    if (version < 3)
        return;
    wave.PowerUsed = in.NextDouble();
    if (version < 4)
        return;
    wave.LaserMode = in.NextInt();
    wave.PWMPeak = in.NextDouble();
    wave.PWMFRE = in.NextDouble();
    wave.PWM = in.NextDouble();
    wave.GasDelay = in.NextDouble();
    wave.EyeDelay = in.NextDouble();
}
}

LayerParamEx::LayerParamEx()
{
    // Each layer has already been built by LayerData() from the global default or the built-in
    // values; only its colour is replaced by the one for its index.
    for (int i = 0; i < LayerCount; ++i) {
        const QColor color = GetDefultColor(i);
        m_LayerData[i].ColorR = color.red();
        m_LayerData[i].ColorG = color.green();
        m_LayerData[i].ColorB = color.blue();
    }
}

void LayerParamEx::GetLayerData(int n, LayerData*& out)
{
    out = &m_LayerData[Index(n)];
}

void LayerParamEx::GetLayerData(int n, LayerData& out)
{
    out = m_LayerData[Index(n)];
}

void LayerParamEx::GetLayerData(int n, LayerData& out) const
{
    out = m_LayerData[Index(n)];
}

void LayerParamEx::SetLayerData(int n, LayerData& in)
{
    if (!IsLayerNumber(n))
        return;
    m_LayerData[n] = in;
}

QColor LayerParamEx::GetDefultColor(int n)
{
    static const int table[][3] = {
        {255, 0, 0},     {0, 255, 128},   {0, 128, 255},   {255, 128, 64},
        {0, 128, 0},     {255, 255, 0},   {128, 255, 255}, {50, 50, 50},
        {128, 128, 255}, {255, 128, 255}, {255, 0, 128},   {128, 128, 0},
        {128, 128, 128}, {64, 0, 64},     {128, 128, 64},
    };
    const int known = int(sizeof table / sizeof table[0]);
    // Fifteen colours are listed. For example, n = 3 gives (255, 128, 64), while n = 15 or a
    // negative n gives the grey (50, 50, 50).
    if (n < 0 || n >= known)
        return QColor(50, 50, 50);
    return QColor(table[n][0], table[n][1], table[n][2]);
}

void LayerParamEx::Save(QTextStream& out) const
{
    out << kBeginMarker << '\n';
    out << kVersionKey << LayerParamVersion << '\n';
    for (const LYQCWWave& wave : m_QCWWave)
        WriteWave(out, wave);
    for (const LayerData& layer : m_LayerData)
        layer.WriteLines(out);
    out << kEndMarker << '\n';
}

void LayerParamEx::Read(QString& text)
{
    // A block without a version line is version 0, and its first line is
    // already layer 0's first value.
    const int firstLineEnd = text.indexOf(QLatin1Char('\n'));
    const QString firstLine = text.left(firstLineEnd < 0 ? text.size() : firstLineEnd);
    const int versionAt = firstLine.indexOf(kVersionKey);
    int version = 0;
    TextLineReader in(text);
    if (versionAt >= 0) {
        // "LaserParamVersion: 4" gives 4. Text that is no number gives 0, but the line is still
        // skipped.
        version = firstLine.mid(versionAt + kVersionKey.size()).trimmed().toInt();
        in.Skip(1);
    }

    // Versions 0 and 1 have no waveform lines, so the records keep their values.
    if (version > 1) {
        for (LYQCWWave& wave : m_QCWWave)
            ReadWave(in, version, wave);
    }
    for (LayerData& layer : m_LayerData) {
        layer.ReadLines(in);
        // A layer without a red-light speed falls back to its own marking speed Vel, where the
        // default-layer file uses 2000.
        if (layer.RedSpeed <= 0)
            layer.RedSpeed = layer.Vel;
        if (version == 1)
            in.Skip(kVersion1ExtraLines);
    }
}
