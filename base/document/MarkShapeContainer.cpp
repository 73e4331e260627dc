/*
 * Holds the document's MarkTool records and copies them exactly for history, so undo restores
 * every flag. Writes and reads the object section between begin and end markers. Copies and pastes
 * through the clipboard, keeping exact clones of what this process put there. Records failed
 * document saves under a mutex, counting pending step saves so a run can collect the failure
 * afterwards. Also keeps a static first-in first-out buffer of camera data and two 2x3 correction
 * matrices, each a rotation about a centre followed by a shift.
 */
#include "MarkShapeContainer.h"

#include "MarkLog.h"
#include "QRulerView.h"
#include "SystemParam.h"
#include "ToolRecordReader.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextStream>
#include <chrono>
#include <cmath>

const char* const MarkShapeContainer::MimeType = "Orbisk";
QVector<CCDBufdata> MarkShapeContainer::g_ccdBufer;
QMutex MarkShapeContainer::m_lockCCDBufer;

namespace {
const QString kSectionBegin = QStringLiteral("MarkShapeBeg");
const QString kSectionEnd = QStringLiteral("MarkShapeEnd");

// Returns false as soon as any value is NaN or infinite; an empty list returns true.
bool AllFinite(std::initializer_list<double> values)
{
    for (double v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// What this process last put on the clipboard and exact copies of the tools
// it wrote there.
struct KeptClipboard {
    QByteArray bytes;
    QVector<MarkTool*> records;

    void Forget()
    {
        qDeleteAll(records);
        records.clear();
        bytes.clear();
    }
    ~KeptClipboard() { Forget(); }
};

KeptClipboard& Kept()
{
    static KeptClipboard kept;
    return kept;
}

// Six significant digits, joined by commas, for the log lines.
QString Numbers(std::initializer_list<double> values)
{
    QStringList parts;
    for (double v : values)
        parts << QString::number(v, 'g', 6);
    return parts.join(",");
}
}

MarkShapeContainer::MarkShapeContainer()
    : m_imgSelect(QStringLiteral(":/Image/res/SelectIcon.ico"))
{
}

// Delegates to the default constructor so the select icon is loaded before the records are copied.
MarkShapeContainer::MarkShapeContainer(MarkShapeContainer& other)
    : MarkShapeContainer()
{
    CopyData(other);
}

MarkShapeContainer& MarkShapeContainer::operator=(const MarkShapeContainer& other)
{
    // Without the self check, ReleaseData would delete the very records CopyData is about to
    // clone.
    if (this == &other)
        return *this;
    ReleaseData();
    CopyData(other);
    return *this;
}

MarkShapeContainer::~MarkShapeContainer()
{
    ReleaseData();
}

void MarkShapeContainer::CopyData(const MarkShapeContainer& other)
{
    // Through the exact copy: an undo must give back every flag, and a
    // history copy at each nudge must not rebuild every fill.
    for (const MarkTool* record : other.m_vMarkTools)
        m_vMarkTools.append(record->CloneExact());
    m_nBaseSelectedIndex = other.m_nBaseSelectedIndex;
}

void MarkShapeContainer::ReleaseData()
{
    // Records are deleted last to first, then the list is emptied so no dangling pointers remain.
    for (int i = m_vMarkTools.size() - 1; i >= 0; --i)
        delete m_vMarkTools[i];
    m_vMarkTools.clear();
}

void MarkShapeContainer::RepaintOwerView()
{
    if (m_pOwerView)
        m_pOwerView->UpdateRect();
}

void MarkShapeContainer::RepaintOwerView(const QRegion& region)
{
    if (m_pOwerView)
        m_pOwerView->UpdateRect(region);
}

bool MarkShapeContainer::SaveDoc()
{
    if (!m_pOwerView)
        return false;
    // A successful save clears any earlier failure note, since the file again matches the objects.
    if (m_pOwerView->SaveDoc()) {
        // The file holds what the objects hold again.
        std::lock_guard<std::mutex> note(m_lockSaveFailure);
        m_strSaveFailure.clear();
        return true;
    }
    // A document never saved has no file to keep up to date.
    const QString name = m_pOwerView->GetFileName();
    // A save that fails on a document with no file name is neither logged nor noted.
    if (name.isEmpty())
        return false;
    MarkLog::Instance()->ShowError(
        QStringLiteral("%1 cannot be written").arg(QRulerView::DocFilePath(name)));
    std::lock_guard<std::mutex> note(m_lockSaveFailure);
    m_strSaveFailure = name;
    return false;
}

void MarkShapeContainer::BeginStepSave()
{
    std::lock_guard<std::mutex> note(m_lockSaveFailure);
    // Each BeginStepSave must be matched by one EndStepSave, or TakeSaveFailure waits its full
    // timeout.
    ++m_nStepSaves;
}

void MarkShapeContainer::EndStepSave()
{
    std::lock_guard<std::mutex> note(m_lockSaveFailure);
    --m_nStepSaves;
    // Wakes any TakeSaveFailure that is waiting for pending steps to finish.
    m_stepSaved.notify_all();
}

QString MarkShapeContainer::TakeSaveFailure()
{
    std::unique_lock<std::mutex> note(m_lockSaveFailure);
    // Waits at most StepSaveWaitMs for the pending step count to reach zero.
    m_stepSaved.wait_for(note, std::chrono::milliseconds(StepSaveWaitMs), [this] { return m_nStepSaves <= 0; });
    QString name;
    std::swap(name, m_strSaveFailure);
    // A step still pending after the wait is reported as a failure under the document's name.
    // Example: one step saving past 30 s with no note returns the file name.
    if (name.isEmpty() && m_nStepSaves > 0 && m_pOwerView)
        name = m_pOwerView->GetFileName();
    return name;
}

void MarkShapeContainer::AddMarkTool(MarkTool* record)
{
    // Every existing tool is deselected first, so the new record ends up the only selected tool.
    for (MarkTool* each : m_vMarkTools)
        each->GetTool()->SetSelected(false);
    m_vMarkTools.append(record);
    m_nBaseSelectedIndex = m_vMarkTools.size() - 1;
    record->GetTool()->SetSelected(true);
}

bool MarkShapeContainer::InsertMarkTool(MarkTool* record, int index)
{
    // An index equal to Size() appends. The selection and the base index are left unchanged.
    if (index < 0 || index > m_vMarkTools.size())
        return false;
    m_vMarkTools.insert(index, record);
    return true;
}

void MarkShapeContainer::RemoveAt(int index)
{
    if (index < 0 || index >= m_vMarkTools.size())
        return;
    delete m_vMarkTools.takeAt(index);
}

MarkTool* MarkShapeContainer::TakeAt(int index)
{
    if (index < 0 || index >= m_vMarkTools.size())
        return nullptr;
    return m_vMarkTools.takeAt(index);
}

void MarkShapeContainer::Save(QTextStream& stream)
{
    stream << kSectionBegin << '\n';
    for (MarkTool* record : m_vMarkTools)
        record->GetTool()->Save(stream);
    stream << kSectionEnd << '\n';
}

void MarkShapeContainer::Read(QString& text, double dx, double dy)
{
    // Lines nested too deeply are filtered out before records are split. Each top-level record is
    // read on its own.
    const QStringList lines = ToolRecordReader::WithoutTooDeep(text.split('\n'));
    const ToolRecordReader::TextBounds bounds;
    bool tooDeep = false;
    for (const ToolRecordReader::Span& span : ToolRecordReader::TopLevelRecords(lines)) {
        IMarkToolBase* tool =
            ToolRecordReader::ReadTool(ToolRecordReader::RecordText(lines, span), this, 1, tooDeep);
        // A record that cannot be created is skipped; the rest are still read.
        if (!tool)
            continue;
        auto* entry = new MarkTool(tool);
        tool->SetSelected(false);
        // Read has just built edges and fills; a shift by nothing (every
        // document load) would only build the fills a second time.
        if (dx != 0 || dy != 0)
            tool->Transform(QMatrix(1, 0, 0, 1, dx, dy));
        m_vMarkTools.append(entry);
    }
    // Too-deep nesting is reported once per read, not once per record.
    if (tooDeep)
        ToolRecordReader::NoteTooDeep();
}

void MarkShapeContainer::CopySelectObj()
{
    if (GetSelectedToolCnt() == 0)
        return;
    QString text;
    QTextStream stream(&text);
    stream << kSectionBegin << '\n';
    QVector<MarkTool*> copies;
    // Text and exact clones are built side by side from the same selected records, in document
    // order.
    for (MarkTool* record : m_vMarkTools) {
        if (!record->GetTool()->IsSelected())
            continue;
        record->GetTool()->Save(stream);
        copies.append(record->CloneExact());
    }
    stream << kSectionEnd << '\n';
    stream.flush();
    KeptClipboard& kept = Kept();
    // The previous kept copies are deleted before the new ones replace them.
    kept.Forget();
    kept.bytes = text.toUtf8();
    kept.records = copies;
    auto* data = new QMimeData;
    data->setData(MimeType, kept.bytes);
    // The clipboard takes ownership of the QMimeData.
    QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

bool MarkShapeContainer::ClipboardHasData()
{
    const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data && data->hasFormat(MimeType);
}

void MarkShapeContainer::ForgetClipboardCopies()
{
    Kept().Forget();
}

void MarkShapeContainer::Paste()
{
    if (!ClipboardHasData())
        return;
    QByteArray bytes = QApplication::clipboard()->mimeData(QClipboard::Clipboard)->data(MimeType);
    double dx = 0;
    double dy = 0;
    if (SystemParam* settings = SystemParam::Instance())
        settings->GetPasteOffSet(dx, dy);
    const KeptClipboard& kept = Kept();
    // Bytes identical to the last copy made by this process paste exact clones, keeping fields the
    // text lacks.
    if (!kept.bytes.isEmpty() && bytes == kept.bytes) {
        AppendCopies(kept.records, dx, dy);
        return;
    }
    // Anything from the first NUL byte on is dropped before the text is decoded.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QString text = QString::fromUtf8(bytes).trimmed();
    if (!text.startsWith(kSectionBegin) || !text.endsWith(kSectionEnd))
        return;
    // Strips both markers and one newline. Example: "MarkShapeBeg\nX\nMarkShapeEnd" is 27
    // characters, giving body length 2 ("X\n") from offset 13. The empty section
    // "MarkShapeBeg\nMarkShapeEnd" gives 0 and returns.
    const int bodyLength = text.size() - kSectionBegin.size() - kSectionEnd.size() - 1;
    if (bodyLength <= 0)
        return;
    QString body = text.mid(kSectionBegin.size() + 1, bodyLength);
    Read(body, dx, dy);
}

void MarkShapeContainer::AppendCopies(const QVector<MarkTool*>& records, double dx, double dy)
{
    for (const MarkTool* record : records) {
        MarkTool* copy = record->CloneExact();
        IMarkToolBase* tool = copy->GetTool();
        // A copy with no tool is deleted and skipped.
        if (!tool) {
            delete copy;
            continue;
        }
        tool->setMarkShapeContainer(this);
        tool->SetSelected(false);
        if (dx != 0 || dy != 0)
            tool->Transform(QMatrix(1, 0, 0, 1, dx, dy));
        m_vMarkTools.append(copy);
    }
}

void MarkShapeContainer::AddCCDBuf(const CCDBufdata& data)
{
    QMutexLocker lock(&m_lockCCDBufer);
    g_ccdBufer.append(data);
}

bool MarkShapeContainer::GetCCDBuf(CCDBufdata& data)
{
    QMutexLocker lock(&m_lockCCDBufer);
    // Logs the buffer size on every call, even when the buffer is empty.
    MarkLog::Instance()->ShowNode(NoteType::Debug,
                                  QString::fromUtf8("缓存列表数据个数:") + QString::number(g_ccdBufer.size()));
    if (g_ccdBufer.isEmpty())
        return false;
    // Removes the oldest entry.
    data = g_ccdBufer.takeFirst();
    return true;
}

void MarkShapeContainer::ClearCCDBuf()
{
    QMutexLocker lock(&m_lockCCDBufer);
    g_ccdBufer.clear();
}

void MarkShapeContainer::ClearCCD()
{
    // Layout {m0,m1,m2, m3,m4,m5}: x' = m0·x + m1·y + m2 and y' = m3·x + m4·y + m5, so these
    // values are the identity.
    const double identity[6] = {1, 0, 0, 0, 1, 0};
    std::copy(identity, identity + 6, m_dbCCDMirror);
    std::copy(identity, identity + 6, m_dbCCDMotion);
    m_bCCDMirror = false;
    m_bCCDMotion = false;
}

// Rotates by a radians about (cx, cy), then shifts by (dx, dy). Example: a = π/2 about (1, 0) maps
// (2, 0) to (1, 1) plus the shift; a = 0 is a pure shift.
void MarkShapeContainer::BuildCorrection(double a, double cx, double cy, double dx, double dy,
                                         double* m)
{
    const double c = std::cos(a);
    const double s = std::sin(a);
    m[0] = c;
    m[1] = -s;
    m[2] = cx - c * cx + s * cy + dx;
    m[3] = s;
    m[4] = c;
    m[5] = cy - s * cx - c * cy + dy;
}

void MarkShapeContainer::SetCCDMirror(double dx, double dy, double angle, double cx, double cy)
{
    const QString values = Numbers({dx, dy, angle, cx, cy});
    // The raw values are logged before validation, so refused input still shows up in the log.
    MarkLog::Instance()->ShowNode(NoteType::Debug, QString::fromUtf8("偏移量原始数据:") + values);
    // A measurement that is not a number would send every later point of the
    // run to nowhere; the correction in force stays.
    if (!AllFinite({dx, dy, angle, cx, cy})) {
        MarkLog::Instance()->ShowNode(NoteType::Error,
                                      QString::fromUtf8("振镜纠偏数据无效,已忽略:") + values);
        return;
    }
    BuildCorrection(angle, cx, cy, dx, dy, m_dbCCDMirror);
    m_bCCDMirror = true;
}

void MarkShapeContainer::SetCCDMotion(double, double, double angle, double cx, double cy,
                                      double dx, double dy)
{
    // The first two arguments are ignored. A refused call leaves the earlier matrix and its flag
    // in place.
    if (!AllFinite({angle, cx, cy, dx, dy})) {
        MarkLog::Instance()->ShowNode(NoteType::Error, QString::fromUtf8("平台纠偏数据无效,已忽略:")
                                                            + Numbers({angle, cx, cy, dx, dy}));
        return;
    }
    BuildCorrection(angle, cx, cy, dx, dy, m_dbCCDMotion);
    m_bCCDMotion = true;
}

void MarkShapeContainer::SetCCDOffSet(MarkTool* record)
{
    // A null record or a record without a tool gets no correction.
    if (!record || !record->GetTool())
        return;
    record->GetTool()->SetCCDOffSet(m_dbCCDMirror, m_bCCDMirror, m_dbCCDMotion, m_bCCDMotion);
}
