/*
 * Builds a line spiral of one of four kinds along stored contours. A table indexed by kind gives
 * the display name, icon, dialog type and path generator. Changing the kind, the parameters
 * (through the dialog or from another object) or the contours regenerates the paths and then
 * rebuilds the edges. Saving writes the contours, four zero lines, the kind and the parameters.
 * Reading restores them in that order and rebuilds the paths with the matching generator.
 */
#include "MarkToolLineSpiral.h"

#include "DimitionSet.h"
#include "ModalSeam.h"
#include "PathPatternRecord.h"

#include <QTextStream>

namespace {
struct TypeIdentity {
    const char* name;
    const char* icon;
    int dialogType;
    // The horizontal figure eight has no generator: it makes no paths.
    const ContourPathTool::Pattern* pattern;
};

// Entries are indexed by type number 0 to 3, and kTypeCount must match the number of entries.
const TypeIdentity kTypes[] = {
    {"螺旋线", ":/Image/res/LineSpiral.png", DissimilationParam::LineSpiral, &ContourPathTool::Spiral},
    {"8字螺旋", ":/Image/res/32Eight00.bmp", DissimilationParam::Eight, &ContourPathTool::Eight},
    {"横8螺旋", ":/Image/res/33Eight01.bmp", DissimilationParam::HorizontalEight, nullptr},
    {"二次曲线", ":/Image/res/0.png", DissimilationParam::Sine, &ContourPathTool::Sine},
};
const int kTypeCount = 4;

const ContourPathTool::Pattern* PatternOf(int type)
{
    // Out-of-range types and type 2 give no pattern, so no paths are made for them.
    return type >= 0 && type < kTypeCount ? kTypes[type].pattern : nullptr;
}
}

MarkToolLineSpiral::MarkToolLineSpiral()
{
    SetMarkToolName(QString::fromUtf8("螺旋线"));
    SetMarkToolImg(QImage(QStringLiteral(":/Image/res/32Eight00.bmp")));
}

MarkToolLineSpiral::MarkToolLineSpiral(const QVector<QVector<QPointF>>& contours,
                                       const PointSpiralParam& param,
                                       const QVector<QVector<QPointF>>& paths)
    : ContourPathTool(contours, param, paths)
{
    SetMarkToolName(QString::fromUtf8("螺旋线"));
    SetMarkToolImg(QImage(QStringLiteral(":/Image/res/LineSpiral.png")));
    ResetEdges();
}

MarkToolLineSpiral::MarkToolLineSpiral(const MarkToolLineSpiral& other)
    : ContourPathTool(other)
{
    SetToolType(other.m_nToolType);
    ResetEdges();
}

void MarkToolLineSpiral::SetToolType(int type)
{
    m_nToolType = type;
    // An out-of-range type is stored but leaves the name and icon as they were.
    if (type < 0 || type >= kTypeCount)
        return;
    SetMarkToolName(QString::fromUtf8(kTypes[type].name));
    SetMarkToolImg(QImage(QString::fromLatin1(kTypes[type].icon)));
}

void MarkToolLineSpiral::GenSpriral()
{
    GeneratePaths(PatternOf(m_nToolType));
}

IMarkToolBase* MarkToolLineSpiral::CloneSub()
{
    return new MarkToolLineSpiral(*this);
}

bool MarkToolLineSpiral::SetSub(const IMarkToolBase* source, MarkShapeContainer*, bool apply)
{
    const auto* other = dynamic_cast<const MarkToolLineSpiral*>(source);
    // Returns false and changes nothing unless apply is set and the source is a line spiral. Only
    // the type and five parameter fields are copied.
    if (!apply || !other)
        return false;
    m_nToolType = other->m_nToolType;
    m_Param.m_dbRX = other->m_Param.m_dbRX;
    m_Param.m_dbRY = other->m_Param.m_dbRY;
    m_Param.m_dbResolv = other->m_Param.m_dbResolv;
    m_Param.m_HelicalSpace = other->m_Param.m_HelicalSpace;
    m_Param.m_bShowOrgImg = other->m_Param.m_bShowOrgImg;
    GenSpriral();
    ResetEdges();
    return true;
}

bool MarkToolLineSpiral::SetSub(const QPointF&, bool, int, MarkShapeContainer*)
{
    // A type outside the table opens the dialog as a plain line spiral.
    const int dialogType = m_nToolType >= 0 && m_nToolType < kTypeCount
                               ? kTypes[m_nToolType].dialogType
                               : int(DissimilationParam::LineSpiral);
    DimitionSet dialog(false, nullptr, false);
    dialog.SetLineSpiralPamra(m_Param, dialogType);
    // A cancelled dialog returns false before m_Param is touched.
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return false;
    dialog.GetLineSpiralParam(m_Param);
    GenSpriral();
    ResetEdges();
    return true;
}

void MarkToolLineSpiral::SaveSub(QTextStream& stream)
{
    WriteContours(stream, m_Contours);
    for (int i = 0; i < 4; ++i)
        stream << 0 << '\n';
    stream << m_nToolType << '\n';
    WriteSpiralParam(stream, m_Param);
}

void MarkToolLineSpiral::ReadSub(QTextStream& stream)
{
    m_Paths.clear();
    m_Contours = ReadContours(stream);
    for (int i = 0; i < 4; ++i)
        stream.readLine();
    // The type sits between the skipped lines and the parameters, matching the order SaveSub
    // writes.
    SetToolType(ReadInt(stream));
    ReadSpiralParam(stream, m_Param);
    ReadPaths(PatternOf(m_nToolType));
    ResetEdges();
}

QRectF MarkToolLineSpiral::BoundRectSub()
{
    return GetBoundRect(m_Contours);
}

void MarkToolLineSpiral::TransformSub(const QMatrix& matrix)
{
    for (Polyline& contour : m_Contours)
        for (QPointF& p : contour)
            p = TransPoint(p, matrix);
    // Only the contours are mapped. The paths are then regenerated from them with the unchanged
    // parameters.
    GenSpriral();
    ResetEdges();
}
