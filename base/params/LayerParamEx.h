#pragma once

#include "LYQCWWave.h"
#include "LayerData.h"

#include <QColor>
#include <QString>

class QTextStream;

// The layer table of one document: 16 waveform records, then the 20 layers.
// A value: canvases, undo copies, run threads and the card interface each
// own their copy.
//
// Layer numbers come from documents, the clipboard and importers, so they are
// not trusted: a read with a number outside 0 to 19 gets layer 0, a write with
// one changes nothing.
class LayerParamEx
{
public:
    static const int LayerCount = 20;
    static const int WaveCount = 16;
    // The version the block writer stores.
    static const int LayerParamVersion = 4;

    LayerParamEx();
    LayerParamEx(const LayerParamEx& other) = default;
    LayerParamEx& operator=(const LayerParamEx& other) = default;
    void CopyData(const LayerParamEx& other) { *this = other; }

    LayerData* GetLayerData() { return m_LayerData; }
    const LayerData* GetLayerData() const { return m_LayerData; }
    void GetLayerData(int n, LayerData*& out);
    void GetLayerData(int n, LayerData& out);
    void GetLayerData(int n, LayerData& out) const;
    void SetLayerData(int n, LayerData& in);

    static bool IsLayerNumber(int n) { return n >= 0 && n < LayerCount; }
    static QColor GetDefultColor(int n);

    // The layer block of a document: begin marker, version, the waveform
    // records, the 20 layers, end marker.
    void Save(QTextStream& out) const;
    // Reads the text behind the begin marker. Blocks of older versions read
    // with their own layout; damaged lines read as 0 without an error.
    void Read(QString& text);

    LYQCWWave m_QCWWave[WaveCount];
    LayerData m_LayerData[LayerCount];

private:
    static int Index(int n) { return IsLayerNumber(n) ? n : 0; }
};
