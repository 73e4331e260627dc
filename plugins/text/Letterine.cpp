#include "Letterine.h"

#include "BarCodeManager.h"
#include "CodeRecord.h"
#include "LanguageManager.h"
#include "MarkShapeContainer.h"
#include "ModalSeam.h"
#include "QRulerView.h"
#include "RecordLines.h"
#include "ShapeFontManager.h"
#include "SystemParam.h"
#include "TTFManager.h"
#include "TextLineWriter.h"
#include "ToolTextSet.h"
#include "UpdateTextThread.h"

#include <QTextStream>
#include <cmath>
#include <limits>

namespace {
const int kBarCodeErrorBytes = 128;
}

// What the outlines are drawn from.
struct Letterine::OutlineSource
{
    TextFontType type = TextFontType_TTF;
    QString ttfName;
    QString shxName;
    bool bold = false;
    bool italic = false;
    int distMode = 0;
    BarCodeParam barCode;
};

// What a step or regeneration takes from the tool under the lock.
struct Letterine::Snapshot
{
    TQText text;
    OutlineSource source;
    QString runText;
    QString prevFontName;
    int prevFontType = 0;
    quint64 revision = 0;
    MarkShapeContainer* doc = nullptr;
};

// A regeneration's result, put in place under the lock.
struct Letterine::Outlines
{
    bool changed = false;
    QString runText;
    QString curText;
    bool hasLineHeight = false;
    double lineHeight = 0;
    Glyphs glyphs;
};

namespace {
// The record's body lines 1 to 27, in order, for the writer and the reader.
template <typename Visitor, typename Tool>
void BodyFields(Visitor& v, Tool& t, int& fontType)
{
    v.Int(fontType);
    v.Text(t.m_TTFFontName);
    v.Int(t.m_DistMode);
    v.Double(t.m_Dist);
    v.Double(t.m_Spare1);
    v.Double(t.m_Height);
    v.Int(t.m_Align);
    v.Flag(t.m_Bold);
    v.Flag(t.m_Italic);
    v.Double(t.m_Spare2);
    v.Int(t.m_Spare3);
    v.Flag(t.m_Arc);
    v.Double(t.m_Radius);
    v.Flag(t.m_Spare4);
    v.Double(t.m_Spare5);
    v.Double(t.m_X);
    v.Double(t.m_Y);
    for (int i = 0; i < 9; ++i)
        v.Double(t.m_Matrix[i]);
    v.Int(t.m_UpdateMode);
}

void SetIdentity(IMarkToolBase& tool)
{
    tool.SetMarkToolName(QString::fromUtf8("字符"));
    tool.SetMarkToolImg(QImage(QStringLiteral(":/Image/res/05string.bmp")));
}
}

Letterine::Letterine()
{
    m_nWriteVersion = WriteVersion;
    SetIdentity(*this);
}

Letterine::Letterine(double x, double y)
    : Letterine()
{
    m_X = x;
    m_Y = y;
    m_Matrix[2] = x;
    m_Matrix[5] = y;
}

Letterine::Letterine(const Letterine& other)
    : IMarkToolBase(other)
{
    m_nWriteVersion = WriteVersion;
    SetIdentity(*this);
    m_strName = other.m_strName;
    ToolLock lock(other.m_mutex);
    m_FontType = other.m_FontType;
    m_TTFFontName = other.m_TTFFontName;
    m_DistMode = other.m_DistMode;
    m_Dist = other.m_Dist;
    m_Spare1 = other.m_Spare1;
    m_Spare2 = other.m_Spare2;
    m_Spare3 = other.m_Spare3;
    m_Spare4 = other.m_Spare4;
    m_Spare5 = other.m_Spare5;
    m_Height = other.m_Height;
    m_Align = other.m_Align;
    m_Bold = other.m_Bold;
    m_Italic = other.m_Italic;
    m_Arc = other.m_Arc;
    m_Radius = other.m_Radius;
    m_BaseAngle = other.m_BaseAngle;
    m_Reverse = other.m_Reverse;
    m_Outside = other.m_Outside;
    m_Text = other.m_Text;
    m_X = other.m_X;
    m_Y = other.m_Y;
    std::copy(other.m_Matrix, other.m_Matrix + 9, m_Matrix);
    m_TextPolys = other.m_TextPolys;
    m_bNewPolys = other.m_bNewPolys;
    m_OutData = other.m_OutData;
    m_PreventDumpText = other.m_PreventDumpText;
    m_BarCodeParam = other.m_BarCodeParam;
    m_LineHeight = other.m_LineHeight;
    m_PrevFontType = other.m_PrevFontType;
    m_CurText = other.m_CurText;
    m_PrevFontName = other.m_PrevFontName;
    m_RunText = other.m_RunText;
    m_SHXFontName = other.m_SHXFontName;
    m_UpdateMode = other.m_UpdateMode;
}

Letterine::~Letterine()
{
    // The step may still be running against this tool.
    if (m_pUpdateThread) {
        m_pUpdateThread->wait();
        // The step wrote under the tool lock; taking it once orders those
        // writes before what is destroyed here, as the thread checker sees it.
        { ToolLock lock(m_mutex); }
        delete m_pUpdateThread;
    }
}

IMarkToolBase* Letterine::CloneSub()
{
    return new Letterine(*this);
}

void Letterine::Inspect(const std::function<void(const Letterine&)>& read) const
{
    ToolLock lock(m_mutex);
    read(*this);
}

void Letterine::Edit(const std::function<void(Letterine&)>& change)
{
    ToolLock lock(m_mutex);
    change(*this);
    ++m_nRevision;
}

QString Letterine::GetRunText()
{
    ToolLock lock(m_mutex);
    return m_RunText;
}

bool Letterine::NeedCheckCodeText() const
{
    const SystemParam* settings = SystemParam::Instance();
    if (settings && settings->ForceCheckCodeText())
        return true;
    ToolLock lock(m_mutex);
    return m_PreventDumpText;
}

TextFontType Letterine::GetFontType() const
{
    ToolLock lock(m_mutex);
    return m_FontType;
}

void Letterine::SetFontType(TextFontType type)
{
    Edit([type](Letterine& tool) { tool.m_FontType = type; });
}

QRectF Letterine::BoundRectSub()
{
    return GetBoundRect(m_vEdges);
}

bool Letterine::HasEdges() const
{
    ToolLock lock(m_mutex);
    for (const Polyline& line : m_vEdges) {
        if (!line.isEmpty())
            return true;
    }
    return false;
}

void Letterine::SaveSub(QTextStream& stream)
{
    ToolLock lock(m_mutex);
    TextLineWriter out(stream);
    int fontType = m_FontType;
    BodyFields(out, *this, fontType);
    m_Text.Save(stream);
    out.Double(m_BaseAngle);
    out.Flag(m_Reverse);
    out.Flag(m_Outside);
    out.Flag(m_PreventDumpText);
    out.Text(m_SHXFontName);
    m_BarCodeParam.SaveBarCodeParam(stream);
}

void Letterine::ReadSub(QTextStream& stream)
{
    const int version = GetReadVersion();
    const QStringList shapeFonts = ShapeFontManager::Instance()->InstalledShapeFont();
    {
        ToolLock lock(m_mutex);
        RecordLineReader in(stream);
        int fontType = 0;
        BodyFields(in, *this, fontType);
        m_FontType = TextFontType(fontType);
        // A part the plug-in does not know ends what can be read of the
        // record: the fields after the text block keep their defaults.
        const bool whole = m_Text.Read(stream);
        m_BaseAngle = 90.0;
        m_Reverse = false;
        m_Outside = false;
        if (whole && version > 0) {
            in.Double(m_BaseAngle);
            in.RealFlag(m_Reverse);
            in.RealFlag(m_Outside);
        }
        if (whole && version > 1)
            in.Flag(m_PreventDumpText);
        if (!shapeFonts.isEmpty())
            m_SHXFontName = shapeFonts.first();
        if (whole && version > 2)
            in.Text(m_SHXFontName);
        m_BarCodeParam = BarCodeParam();
        if (whole && version > 3)
            m_BarCodeParam.ReadBarCodeParam(stream);
        ++m_nRevision;
    }
    UpdateText(true);
}

Letterine::Snapshot Letterine::TakeSnapshot() const
{
    ToolLock lock(m_mutex);
    Snapshot snapshot;
    // A step works on this copy and hands it back: the parts keep what they
    // fetched.
    snapshot.text = m_Text.CopyWithRunState();
    snapshot.source.type = m_FontType;
    snapshot.source.ttfName = m_TTFFontName;
    snapshot.source.shxName = m_SHXFontName;
    snapshot.source.bold = m_Bold;
    snapshot.source.italic = m_Italic;
    snapshot.source.distMode = m_DistMode;
    snapshot.source.barCode = m_BarCodeParam;
    snapshot.runText = m_RunText;
    snapshot.prevFontName = m_PrevFontName;
    snapshot.prevFontType = m_PrevFontType;
    snapshot.revision = m_nRevision;
    snapshot.doc = m_pMarkShapeContainer;
    return snapshot;
}

bool Letterine::GenerateOutlines(const OutlineSource& source, const QString& text, Glyphs& out,
                                 double& lineHeight)
{
    // An SHX layout writes into the buffers of the outlines out holds.
    if (source.type != TextFontType_SHX)
        out.clear();
    switch (source.type) {
    case TextFontType_TTF: {
        const TTFManager* fonts = TTFManager::Instance();
        FT_Face face = fonts ? fonts->GetFTFace(source.ttfName) : nullptr;
        if (!face)
            return false;
        GetTTFPoly(face, text, out, source.distMode == 0, source.bold, source.italic);
        lineHeight = TTFManager::LineHeight(face);
        return true;
    }
    case TextFontType_SHX: {
        double height = std::numeric_limits<double>::quiet_NaN();
        ShapeFontManager::Instance()->GenPolygonFrmString(text, source.shxName, 0, out, height, 0, 0);
        if (std::isnan(height))
            return false;
        lineHeight = height;
        return true;
    }
    case TextFontType_BarCode: {
        // A bar code has no line height: its outlines are millimetres.
        BarCodePolygons polys;
        int version = 0;
        char error[kBarCodeErrorBytes];
        BarCodeManager::GenBarCode(text, source.barCode, version, polys, error);
        if (!polys.isEmpty())
            out.append(polys);
        return false;
    }
    default:
        return false;
    }
}

void Letterine::GetTextPoly(TextFontType type, const QString& fontName, const QString& text,
                            bool bold, bool italic, int align, int distMode, double dist, bool arc,
                            double radius, bool outside, bool reverse, double baseAngle,
                            double toolAngle, PolylineSet& result, char* error,
                            const BarCodeParam& barCode)
{
    if (type == TextFontType_BarCode) {
        // The symbol as it comes, rows upwards: no frames, no fixed size.
        int version = 0;
        BarCodeManager::GenBarCode(text, barCode, version, result, error);
        for (Polyline& line : result) {
            for (QPointF& p : line)
                p.setY(-p.y());
        }
        return;
    }
    OutlineSource source;
    source.type = type;
    source.ttfName = fontName;
    source.shxName = fontName;
    source.bold = bold;
    source.italic = italic;
    source.distMode = distMode;
    source.barCode = barCode;
    Glyphs glyphs;
    double lineHeight = 5.0;
    if (!GenerateOutlines(source, text, glyphs, lineHeight))
        return;
    if (type == TextFontType_SHX && glyphs.isEmpty())
        return;
    ResetEdges(glyphs, lineHeight, align, distMode, dist, arc, radius, outside, reverse, baseAngle,
               toolAngle, result, false);
}

Letterine::Outlines Letterine::Regenerate(const Snapshot& snapshot, bool force)
{
    Outlines result;
    const QString current = snapshot.text.GetCurrent(snapshot.doc);
    const QString trimmed = current.trimmed();
    if (!force && trimmed == snapshot.runText && snapshot.prevFontName == snapshot.source.ttfName
        && snapshot.prevFontType == snapshot.source.type)
        return result;
    result.changed = true;
    result.runText = trimmed;
    result.curText = current;
    if (current.isEmpty())
        return result;
    {
        ToolLock lock(m_mutex);
        result.glyphs.swap(m_SparePolys);
    }
    result.hasLineHeight = GenerateOutlines(snapshot.source, current, result.glyphs, result.lineHeight);
    return result;
}

void Letterine::PutOutlines(Outlines& outlines)
{
    if (!outlines.changed)
        return;
    m_RunText = outlines.runText;
    m_CurText = outlines.curText;
    if (outlines.hasLineHeight)
        m_LineHeight = outlines.lineHeight;
    // The replaced outlines take the new edges of an SHX text; otherwise
    // they go with the result, freed after the lock.
    m_TextPolys.swap(outlines.glyphs);
    if (m_FontType == TextFontType_SHX)
        m_SparePolys.swap(outlines.glyphs);
    m_bNewPolys = true;
    ResetEdges();
    m_bNewPolys = false;
    FillMarkTool();
    SetCCDOffSet();
}

void Letterine::UpdateText(bool force)
{
    const Snapshot snapshot = TakeSnapshot();
    Outlines outlines = Regenerate(snapshot, force);
    ToolLock lock(m_mutex);
    // A newer step or edit has regenerated from newer settings.
    if (snapshot.revision != m_nRevision)
        return;
    PutOutlines(outlines);
}

void Letterine::GetTextPoly(Glyphs& glyphs)
{
    const Snapshot snapshot = TakeSnapshot();
    const QString current = snapshot.text.GetCurrent(snapshot.doc);
    double lineHeight = 0;
    glyphs.clear();
    const bool hasLineHeight =
        !current.isEmpty() && GenerateOutlines(snapshot.source, current, glyphs, lineHeight);
    ToolLock lock(m_mutex);
    m_CurText = current;
    if (hasLineHeight)
        m_LineHeight = lineHeight;
}

namespace {
// A document without a file (no canvas, or never saved) has nothing to keep
// up to date.
bool HasFile(MarkShapeContainer* doc)
{
    const QRulerView* view = doc ? doc->GetOwerView() : nullptr;
    return view && !view->GetFileName().isEmpty();
}
}

bool Letterine::GetNextText()
{
    Snapshot snapshot = TakeSnapshot();
    const bool ok = snapshot.text.Next(snapshot.doc);
    Outlines outlines;
    if (ok) {
        // Compared against the text and font of the moment the step began.
        outlines = Regenerate(snapshot, false);
    }
    {
        ToolLock lock(m_mutex);
        if (snapshot.revision != m_nRevision)
            return ok;
        m_Text = std::move(snapshot.text);
        m_bStepFailed = !ok;
        ++m_nRevision;
        if (ok)
            PutOutlines(outlines);
    }
    if (ok && snapshot.doc) {
        snapshot.doc->RepaintOwerView();
        const bool saved = snapshot.doc->SaveDoc() || !HasFile(snapshot.doc);
        ToolLock lock(m_mutex);
        m_bSaveOwed = !saved;
    }
    return ok;
}

bool Letterine::SaveOwed() const
{
    ToolLock lock(m_mutex);
    return m_bSaveOwed;
}

bool Letterine::SaveOwedDocument()
{
    MarkShapeContainer* doc = nullptr;
    {
        ToolLock lock(m_mutex);
        if (!m_bSaveOwed)
            return true;
        doc = m_pMarkShapeContainer;
    }
    const bool saved = !HasFile(doc) || doc->SaveDoc();
    ToolLock lock(m_mutex);
    if (saved)
        m_bSaveOwed = false;
    return saved;
}

MarkToolResult Letterine::SaveFailed(MarkShapeContainer* doc)
{
    QRulerView* view = doc ? doc->GetOwerView() : nullptr;
    MarkToolResult result;
    result.m_nStatus = 1;
    result.m_nAction = MarkToolResult::EndRun;
    result.m_strMessage = LanguageManager::GetLanText("保存失败") + QLatin1Char(':')
        + (view ? view->GetFileName() : QString());
    return result;
}

void Letterine::KeepUnmarkedStep()
{
    ToolLock lock(m_mutex);
    m_bStepUnmarked = true;
    m_nUnmarkedRevision = m_nRevision;
}

bool Letterine::TakeUnmarkedStep()
{
    ToolLock lock(m_mutex);
    // An edit or a reading since has put a text of its own in place.
    const bool unmarked = m_bStepUnmarked && m_nUnmarkedRevision == m_nRevision;
    m_bStepUnmarked = false;
    return unmarked;
}

void Letterine::WaitForUpdate()
{
    if (m_pUpdateThread)
        m_pUpdateThread->wait();
}

void Letterine::StartUpdateThread()
{
    if (!m_pUpdateThread)
        m_pUpdateThread = new UpdateTextThread(this);
    if (m_pUpdateThread->isRunning())
        return;
    // Counted before the marking returns: the run that marked waits for this
    // step's save before it ends, and a save that fails is its failure.
    m_pUpdateThread->Start(GetMarkShapeContainer());
}

MarkToolResult Letterine::Mark(IMarkCardBase* card, LayerParamEx* layers,
                               const QVector<MarkTool*>& tools, int index)
{
    MarkToolResult result;
    if (!IsWork())
        return result;
    // The step after the last marking comes first: its text is this marking's.
    WaitForUpdate();
    result.m_nAction = MarkToolResult::EndRun;
    bool variable = false;
    int mode = 0;
    bool stepOwed = false;
    Inspect([&](const Letterine& tool) {
        variable = tool.m_Text.IsVarText();
        mode = tool.m_UpdateMode;
        stepOwed = tool.m_bStepFailed;
    });
    // A step whose document could not be saved: the file still holds the
    // text of before it, and after a restart a product would get a number
    // already marked. The save is tried again; while it fails the run ends
    // before anything is marked.
    if (!SaveOwedDocument())
        return SaveFailed(GetMarkShapeContainer());
    // In mode 0 a step whose save failed ended its run before the text was
    // marked; now that the file holds it, that text is this marking's, or
    // its number would never be marked.
    const bool unmarked = variable && mode == 0 && TakeUnmarkedStep();
    // In modes 1 and 2 a step that failed after the last marking left that
    // marking's text in place: it is made up now, or the old code would go
    // on a new part.
    if (variable && ((mode == 0 && !unmarked) || stepOwed) && !GetNextText()) {
        result.m_nStatus = 1;
        result.m_strMessage = LanguageManager::GetLanText("GetNextText Failed");
        return result;
    }
    if (SaveOwed()) {
        if (variable && mode == 0)
            KeepUnmarkedStep();
        return SaveFailed(GetMarkShapeContainer());
    }
    // Before the record: a code that is not marked must not be recorded.
    if (!HasEdges()) {
        result.m_nStatus = 1;
        result.m_strMessage = LanguageManager::GetLanText("Letterine No MarkData");
        return result;
    }
    if (NeedCheckCodeText()) {
        QString code;
        Inspect([&code](const Letterine& tool) { code = tool.m_CurText; });
        const CodeCheck check = CheckCode(code);
        if (check != CodeCheck::Recorded) {
            result.m_nStatus = 1;
            result.m_strMessage = LanguageManager::GetLanText(
                check == CodeCheck::Failed ? "Code Record Failed" : "Dump Code");
            return result;
        }
    }
    if (IsMark())
        IMarkToolBase::Mark(card, layers, tools, index);
    if (variable && mode == 1) {
        // This product is marked, but the file still holds its number: the
        // run ends here rather than go on with numbers a restart repeats.
        if (GetNextText() && SaveOwed())
            return SaveFailed(GetMarkShapeContainer());
    } else if (variable && mode == 2) {
        StartUpdateThread();
    }
    return MarkToolResult();
}

bool Letterine::SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc)
{
    ToolTextSet dialog(this, doc, index, nullptr);
    {
        ToolLock lock(m_mutex);
        m_PrevFontName = m_TTFFontName;
        m_PrevFontType = m_FontType;
    }
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return false;
    if (place) {
        Edit([&point](Letterine& tool) {
            tool.m_X = point.x();
            tool.m_Y = point.y();
            tool.m_Matrix[5] = point.y();
            if (tool.m_FontType == TextFontType_BarCode)
                tool.m_Matrix[2] = point.x();
        });
    }
    UpdateText(true);
    return true;
}
