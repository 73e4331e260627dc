#include "LayerData.h"

#include "ProgramDir.h"
#include "TextLineReader.h"
#include "TextLineWriter.h"
#include "TextRecordFile.h"

#include <QTextStream>
#include <mutex>

LayerData* LayerData::m_pLayerDataDefault = nullptr;

namespace {
QString DefaultLayerFile()
{
    return ProgramDir::filePath(QStringLiteral("/ini/DefaultLayerParam.ini"));
}

// Red-light previews need a usable speed even when the file has none.
const double kDefaultRedSpeed = 2000;

// The layer panel replaces the global default in the GUI thread while marking
// threads copy it into new layers and into the tables they send: the copy and
// the replacement must not overlap (the texts of a layer are shared data).
std::mutex g_defaultMutex;
}

LayerData::LayerData()
    : Name(QString::fromUtf8("层参数"))
{
    std::lock_guard<std::mutex> lock(g_defaultMutex);
    if (m_pLayerDataDefault) {
        *this = *m_pLayerDataDefault;
        return;
    }
    SetBuiltInWaveforms();
}

void LayerData::SetBuiltInWaveforms()
{
    const QPointF point[] = {{10, 50}, {10, 60}, {10, 10}, {20, 0}};
    for (int i = 0; i < 4; ++i)
        EditPower_ListPoint[i] = point[i];
    const QPointF rampIn[] = {{0, 0}, {10, 30}, {20, 50}};
    const QPointF rampOut[] = {{0, 50}, {10, 30}, {5, 0}};
    for (int i = 0; i < 3; ++i) {
        EditPower_ListLine[i] = rampIn[i];
        EditPower_ListLine[10 + i] = rampOut[i];
    }
}

// The one list of the 124 lines: the writer and both readers follow it.
template <class Self, class Visitor>
void LayerData::VisitLines(Self& layer, Visitor& v)
{
    v.Int(layer.ColorR);
    v.Int(layer.ColorG);
    v.Int(layer.ColorB);
    v.Text(layer.Name);
    v.Int(layer.Workcount);
    v.Double(layer.Vel);
    v.Double(layer.Powers);
    v.Int(layer.Waveform);
    v.Double(layer.MarkHz);
    v.Double(layer.QpulseWidth);
    v.Int(layer.OpenDelay);
    v.Int(layer.CloseDelay);
    v.Int(layer.EndDelay);
    v.Int(layer.TurningDelay);
    v.Double(layer.JumpVel);
    v.Int(layer.JumpDelay);
    v.Int(layer.MarkDelay);
    v.Int(layer.AdjustZAxisNum);
    v.Double(layer.AdjustZPos);
    v.Int(layer.nJumpDelayMin);
    v.Int(layer.SetPointTime);
    v.Int(layer.LaserEditType);
    v.Int(layer.IsEditPower_ListPoint);
    v.Int(layer.IsEditPower_ListLine);
    for (auto& point : layer.EditPower_ListPoint)
        v.Point(point);
    for (auto& point : layer.EditPower_ListLine)
        v.Point(point);
    v.Truncated(layer.Acc);
    v.Truncated(layer.JumpAcc);
    v.Int(layer.MoveCrd01);
    v.Int(layer.MoveCrd02);
    v.Int(layer.MoveCrd03);
    v.Int(layer.MoveCrd04);
    v.Double(layer.ValveElec);
    v.Double(layer.dbJumpDelayMaxLen);
    v.Flag(layer.EnableWob);
    v.Flag(layer.UseDefault);
    v.Int(layer.m_DefaultInt02);
    v.Int(layer.m_DefaultInt03);
    v.Int(layer.m_DefaultInt04);
    v.Double(layer.WobDiameter);
    v.Double(layer.WobSpace);
    v.Double(layer.RedSpeed);
    v.Double(layer.m_DefaultDB03);
    v.Double(layer.m_DefaultDB04);
    v.Text(layer.m_DefaultStr00);
    v.Text(layer.m_DefaultStr01);
}

void LayerData::WriteLines(QTextStream& out) const
{
    // The layer panel takes speeds and frequencies of more than 6 digits.
    TextLineWriter writer(out, TextLineWriter::Reals::Exact);
    VisitLines(*this, writer);
}

void LayerData::ReadLines(TextLineReader& in)
{
    VisitLines(*this, in);
}

void LayerData::InitLayerData()
{
    // Built while the pointer is null, so it takes the built-in values. A
    // second call resets the same object: pointers handed out stay valid.
    LayerData* existing = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_defaultMutex);
        existing = m_pLayerDataDefault;
        m_pLayerDataDefault = nullptr;
    }
    const LayerData builtIn;
    {
        std::lock_guard<std::mutex> lock(g_defaultMutex);
        m_pLayerDataDefault = existing;
    }
    StoreDefault(builtIn);
    ReadDefaultLayerData();
}

LayerData* LayerData::GetDefaultLayerData()
{
    return m_pLayerDataDefault;
}

void LayerData::StoreDefault(const LayerData& layer)
{
    std::lock_guard<std::mutex> lock(g_defaultMutex);
    if (!m_pLayerDataDefault)
        m_pLayerDataDefault = new LayerData(layer);
    else
        *m_pLayerDataDefault = layer;
}

void LayerData::ReadDefaultLayerData()
{
    // The lines go over a copy of the current default (or the built-in
    // values), which then replaces it whole.
    LayerData layer;
    QString text;
    if (TextRecordFile::Read(DefaultLayerFile(), text)) {
        TextLineReader reader(text);
        layer.ReadLines(reader);
        if (layer.RedSpeed <= 0)
            layer.RedSpeed = kDefaultRedSpeed;
        if (reader.MissingLines() > 0)
            TextRecordFile::NoteShort(DefaultLayerFile(), reader.MissingLines(), LineCount);
    }
    StoreDefault(layer);
}

bool LayerData::SetDefaultLatyerData(const LayerData& layer)
{
    StoreDefault(layer);
    return TextRecordFile::Write(DefaultLayerFile(), [&layer](QTextStream& out) { layer.WriteLines(out); });
}
