#pragma once

#include <QPointF>
#include <QString>

class QTextStream;
class TextLineReader;

// One layer (pen): everything the card needs to mark with it. A new layer is
// a copy of the global default layer once that exists; before, it takes the
// built-in defaults. A layer whose UseDefault flag is set stands for the
// global default whenever layers go to the card.
class LayerData
{
public:
    static const int PowerPointCount = 20;
    // Lines of one layer in a document block and in the default-layer file.
    static const int LineCount = 124;

    LayerData();
    LayerData(const LayerData& other) = default;
    LayerData& operator=(const LayerData& other) = default;
    void CopyData(const LayerData& other) { *this = other; }

    // Creates the global default with the built-in values and loads it from
    // "ini/DefaultLayerParam.ini". Called once at start-up, before any document.
    static void InitLayerData();
    // Null before InitLayerData(). For the GUI thread, which alone changes the
    // default (through SetDefaultLatyerData); other threads take a copy by
    // constructing a LayerData.
    static LayerData* GetDefaultLayerData();
    // Loads the global default from its file (nothing when the file is missing).
    static void ReadDefaultLayerData();
    // Copies the layer into the global default and writes the file; false
    // when the file could not be written (the default in memory is changed).
    static bool SetDefaultLatyerData(const LayerData& layer);

    // The 124 lines of the layer, in file order.
    void WriteLines(QTextStream& out) const;
    void ReadLines(TextLineReader& in);

    int ColorR = 255;
    int ColorG = 0;
    int ColorB = 0;
    QString Name;
    int Workcount = 1;
    double Vel = 200;
    double RedSpeed = 2000;
    double Powers = 50;
    int Waveform = 0;
    double MarkHz = 10;
    double QpulseWidth = 0.001;
    int OpenDelay = -200;
    int CloseDelay = 0;
    int EndDelay = 0;
    int TurningDelay = 0;
    double JumpVel = 4000;
    int JumpDelay = 10;
    int MarkDelay = 0;
    int AdjustZAxisNum = 0;
    double AdjustZPos = 0;
    int nJumpDelayMin = 0;
    int SetPointTime = 10000;
    int LaserEditType = 0;
    int IsEditPower_ListPoint = 0;
    int IsEditPower_ListLine = 0;
    QPointF EditPower_ListPoint[PowerPointCount];
    QPointF EditPower_ListLine[PowerPointCount];
    int Acc = 500;
    int JumpAcc = 500;
    int MoveCrd01 = 1;
    int MoveCrd02 = 2;
    int MoveCrd03 = 3;
    int MoveCrd04 = 4;
    double ValveElec = 0;
    double dbJumpDelayMaxLen = 0;
    int m_DefaultInt00 = 0;
    int m_DefaultInt01 = 0;
    int m_DefaultInt02 = 0;
    int m_DefaultInt03 = 0;
    int m_DefaultInt04 = 0;
    double m_DefaultDB00 = 0;
    double m_DefaultDB01 = 0;
    double m_DefaultDB02 = 0;
    double m_DefaultDB03 = 0;
    double m_DefaultDB04 = 0;
    QString m_DefaultStr00;
    QString m_DefaultStr01;
    bool EnableWob = false;
    double WobDiameter = 0.5;
    double WobSpace = 0.2;
    bool UseDefault = true;

    static LayerData* m_pLayerDataDefault;

private:
    void SetBuiltInWaveforms();
    // Replaces the global default (creating it when there is none).
    static void StoreDefault(const LayerData& layer);
    template <class Self, class Visitor>
    static void VisitLines(Self& layer, Visitor& visitor);
};
