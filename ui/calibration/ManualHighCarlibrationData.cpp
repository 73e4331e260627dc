/*
 * Implements the process-wide high-precision calibration store, built lazily as a singleton. On
 * first use it reads 18 settings from its ini file, seeds any missing point files with an ideal
 * grid under the working directory, and pairs the ideal points of the current grid with its
 * measured ones. Every settings change is snapshotted as a positional QVariantList, compared with
 * the last saved snapshot, and rolled back when the write fails. Switching high precision and
 * storing a grid each write two files in order. A FileCheckpoint puts the first file back when the
 * second fails, so memory changes only once both files hold the new values.
 */
#include "ManualHighCarlibrationData.h"

#include "CalibrationLayers.h"
#include "FileCheckpoint.h"
#include "FileHelpers.h"
#include "LayerData.h"
#include "IMarkCardBase.h"
#include "IniRecordFile.h"
#include "MainWindow.h"
#include "MarkCardInstance.h"
#include "MarkLog.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"
#include "QRulerView.h"
#include "TQMarkCardLib.h"
#include "TextRecordFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cmath>
#include <memory>
#include <unistd.h>

namespace {

// Section that holds all 18 settings keys.
const char* const kGroup = "System";
const char* const kPointFolder = "ini/ManualCarlib";
// Point files are seeded with the ideal grid of a 100 mm range.
const double kSeedHalfRange = 50.0;

// The function-local static is built on first call; Instance and ResetInstance share this one
// holder.
std::unique_ptr<ManualHighCarlibrationData>& Holder()
{
    static std::unique_ptr<ManualHighCarlibrationData> holder;
    return holder;
}

QString GroupName()
{
    return QString::fromLatin1(kGroup);
}

// Flags are stored as 1 or 0, and any stored value other than 1 reads as false. An absent key
// falls back to the current value, so a true member with no key stays true.
bool ReadFlag(ProfIniFile& ini, const char* key, bool current)
{
    return ini.ReadInt(GroupName(), QString::fromLatin1(key), current ? 1 : 0) == 1;
}

}

// The order matters: InitList needs m_RealArange and m_Point from LoadPara, and the point files
// that InitDir creates or seeds.
ManualHighCarlibrationData* ManualHighCarlibrationData::Instance()
{
    std::unique_ptr<ManualHighCarlibrationData>& holder = Holder();
    if (!holder) {
        holder.reset(new ManualHighCarlibrationData());
        holder->LoadPara();
        holder->InitDir();
        holder->InitList();
    }
    return holder.get();
}

void ManualHighCarlibrationData::ResetInstance()
{
    Holder().reset();
}

// The table starts with 257 x 257 = 66049 zero records.
ManualHighCarlibrationData::ManualHighCarlibrationData()
    : m_Table(TableRecords),
      m_IniPath(ProgramDir::filePath(QStringLiteral("/ini/ManualCarlib/ManualCarlib.ini")))
{
}

QString ManualHighCarlibrationData::CardSettingsName()
{
    return QStringLiteral("REDuroRiza.cfg");
}

QString ManualHighCarlibrationData::CardSettingsPath()
{
    return ProgramDir::filePath(QStringLiteral("/ini/") + CardSettingsName());
}

// A missing key keeps the member's default. The final snapshot becomes the saved baseline, so
// SettingsUnsaved is false right after loading.
void ManualHighCarlibrationData::LoadPara()
{
    ProfIniFile ini(m_IniPath);
    const QString g = GroupName();
    m_CarlibEnable = ReadFlag(ini, "m_CarlibEnable", m_CarlibEnable);
    m_RealArange = ini.ReadDouble(g, QStringLiteral("m_RealArange"), m_RealArange);
    m_Point = ini.ReadInt(g, QStringLiteral("m_Point"), m_Point);
    m_Graph = ini.ReadInt(g, QStringLiteral("m_Graph"), m_Graph);
    m_CrossLength = ini.ReadDouble(g, QStringLiteral("m_CrossLength"), m_CrossLength);
    m_PlatformEnable = ReadFlag(ini, "m_PlatformEnable", m_PlatformEnable);
    m_XMoveReverse = ReadFlag(ini, "m_XMoveReverse", m_XMoveReverse);
    m_YMoveReverse = ReadFlag(ini, "m_YMoveReverse", m_YMoveReverse);
    m_CCDEnable = ReadFlag(ini, "m_CCDEnable", m_CCDEnable);
    m_MoveVel = ini.ReadDouble(g, QStringLiteral("m_MoveVel"), m_MoveVel);
    m_MoveAcc = ini.ReadDouble(g, QStringLiteral("m_MoveAcc"), m_MoveAcc);
    m_ImportPath = ini.Read(g, QStringLiteral("m_ImportPath"), m_ImportPath);
    m_XImportReverse = ReadFlag(ini, "m_XImportReverse", m_XImportReverse);
    m_YImportReverse = ReadFlag(ini, "m_YImportReverse", m_YImportReverse);
    m_ImportSort = ReadFlag(ini, "m_ImportSort", m_ImportSort);
    m_CircleRadius = ini.ReadDouble(g, QStringLiteral("m_CircleRadius"), m_CircleRadius);
    m_EnableHatch = ReadFlag(ini, "m_EnableHatch", m_EnableHatch);
    m_HatchDis = ini.ReadDouble(g, QStringLiteral("m_HatchDis"), m_HatchDis);
    m_SavedSettings = SettingsValues();
}

// The order here must match SetSettingsValues, because SettingsUnsaved compares the lists position
// by position.
QVariantList ManualHighCarlibrationData::SettingsValues() const
{
    return {m_CarlibEnable, m_RealArange, m_Point, m_Graph, m_CrossLength, m_PlatformEnable,
            m_XMoveReverse, m_YMoveReverse, m_CCDEnable, m_MoveVel, m_MoveAcc, m_ImportPath,
            m_XImportReverse, m_YImportReverse, m_ImportSort, m_CircleRadius, m_EnableHatch, m_HatchDis};
}

// QVariantList::value returns an empty QVariant past the end, so a short list sets the remaining
// members to false, 0 or an empty string.
void ManualHighCarlibrationData::SetSettingsValues(const QVariantList& v)
{
    int i = 0;
    m_CarlibEnable = v.value(i++).toBool();
    m_RealArange = v.value(i++).toDouble();
    m_Point = v.value(i++).toInt();
    m_Graph = v.value(i++).toInt();
    m_CrossLength = v.value(i++).toDouble();
    m_PlatformEnable = v.value(i++).toBool();
    m_XMoveReverse = v.value(i++).toBool();
    m_YMoveReverse = v.value(i++).toBool();
    m_CCDEnable = v.value(i++).toBool();
    m_MoveVel = v.value(i++).toDouble();
    m_MoveAcc = v.value(i++).toDouble();
    m_ImportPath = v.value(i++).toString();
    m_XImportReverse = v.value(i++).toBool();
    m_YImportReverse = v.value(i++).toBool();
    m_ImportSort = v.value(i++).toBool();
    m_CircleRadius = v.value(i++).toDouble();
    m_EnableHatch = v.value(i++).toBool();
    m_HatchDis = v.value(i++).toDouble();
}

bool ManualHighCarlibrationData::SettingsUnsaved() const
{
    return SettingsValues() != m_SavedSettings;
}

// An edit that changes nothing writes nothing and returns true. After a failed write,
// m_SavedSettings is untouched, because SavePara updates it only on success.
bool ManualHighCarlibrationData::StoreSettings(const std::function<void(ManualHighCarlibrationData&)>& edit,
                                               QStringList& unwritten)
{
    const QVariantList before = SettingsValues();
    edit(*this);
    // The short circuit calls SavePara only when the values differ from the saved ones.
    if (!SettingsUnsaved() || SavePara())
        return true;
    SetSettingsValues(before);
    unwritten << SettingsFileName();
    return false;
}

bool ManualHighCarlibrationData::SavePara()
{
    // The 18 keys are stored as one file, or not at all.
    const bool written = IniRecordFile::Save(m_IniPath, [this](ProfIniFile& ini) {
        const QString g = GroupName();
        ini.WriteInt(g, QStringLiteral("m_CarlibEnable"), m_CarlibEnable ? 1 : 0);
        ini.WriteDouble(g, QStringLiteral("m_RealArange"), m_RealArange);
        ini.WriteInt(g, QStringLiteral("m_Point"), m_Point);
        ini.WriteInt(g, QStringLiteral("m_Graph"), m_Graph);
        ini.WriteDouble(g, QStringLiteral("m_CrossLength"), m_CrossLength);
        ini.WriteInt(g, QStringLiteral("m_PlatformEnable"), m_PlatformEnable ? 1 : 0);
        ini.WriteInt(g, QStringLiteral("m_XMoveReverse"), m_XMoveReverse ? 1 : 0);
        ini.WriteInt(g, QStringLiteral("m_YMoveReverse"), m_YMoveReverse ? 1 : 0);
        ini.WriteInt(g, QStringLiteral("m_CCDEnable"), m_CCDEnable ? 1 : 0);
        ini.WriteDouble(g, QStringLiteral("m_MoveVel"), m_MoveVel);
        ini.WriteDouble(g, QStringLiteral("m_MoveAcc"), m_MoveAcc);
        ini.Write(g, QStringLiteral("m_ImportPath"), m_ImportPath);
        ini.WriteInt(g, QStringLiteral("m_XImportReverse"), m_XImportReverse ? 1 : 0);
        ini.WriteInt(g, QStringLiteral("m_YImportReverse"), m_YImportReverse ? 1 : 0);
        ini.WriteInt(g, QStringLiteral("m_ImportSort"), m_ImportSort ? 1 : 0);
        ini.WriteDouble(g, QStringLiteral("m_CircleRadius"), m_CircleRadius);
        ini.WriteInt(g, QStringLiteral("m_EnableHatch"), m_EnableHatch ? 1 : 0);
        ini.WriteDouble(g, QStringLiteral("m_HatchDis"), m_HatchDis);
    });
    if (written)
        m_SavedSettings = SettingsValues();
    return written;
}

// The factor is 1/(size - 1) of the grid at that index, giving the spacing between its points. For
// example, range 100 at index 2 (9 points) gives 12.5. An index outside 1 to 5 uses 0.5, the
// spacing of the 3-point grid.
double ManualHighCarlibrationData::GetInterval(int gridIndex) const
{
    static const double factors[] = {0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625};
    const int k = gridIndex >= 1 && gridIndex <= 5 ? gridIndex : 0;
    return m_RealArange * factors[k];
}

int ManualHighCarlibrationData::GridSize(int gridIndex) const
{
    // An index out of range falls back to the first size, 3.
    return gridIndex >= 0 && gridIndex < m_GridSizes.size() ? m_GridSizes[gridIndex] : m_GridSizes[0];
}

// The numbers in these names match m_GridSizes at the same index. The single file (gridFile false)
// ignores the index.
QString ManualHighCarlibrationData::PointFileName(int gridIndex, bool gridFile)
{
    static const char* const names[] = {"ManualCarlib3.txt",  "ManualCarlib5.txt",  "ManualCarlib9.txt",
                                        "ManualCarlib17.txt", "ManualCarlib33.txt", "ManualCarlib65.txt"};
    if (!gridFile)
        return QStringLiteral("ManualCarlib.txt");
    return QString::fromLatin1(names[gridIndex >= 1 && gridIndex <= 5 ? gridIndex : 0]);
}

// Point files follow the working directory, not the program directory; the
// program makes the two the same at start.
QString ManualHighCarlibrationData::PointFilePath(int gridIndex, bool gridFile)
{
    return QDir::currentPath() + QStringLiteral("/ini/ManualCarlib/") + PointFileName(gridIndex, gridFile);
}

// A file that cannot be opened yields an empty list. A line without exactly one comma is skipped,
// such as a blank line or "1,2,3". Text that does not parse reads as 0, so "abc,1" gives (0, 1).
QVector<QPointF> ManualHighCarlibrationData::ReadText(int gridIndex, bool gridFile) const
{
    QVector<QPointF> points;
    QFile file(PointFilePath(gridIndex, gridFile));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return points;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(QLatin1Char(','), Qt::KeepEmptyParts);
        if (parts.size() != 2)
            continue;
        const QPointF p(parts[0].trimmed().toDouble(), parts[1].trimmed().toDouble());
        // "nan" or "inf" in a damaged or hand-edited file is no point: one
        // would turn every record of the table computed from it into nan.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            continue;
        points << p;
    }
    return points;
}

// Six significant digits are written, so 12.3456789 is stored as 12.3457.
bool ManualHighCarlibrationData::WriteText(const QVector<QPointF>& points, int gridIndex, bool gridFile) const
{
    return TextRecordFile::Write(PointFilePath(gridIndex, gridFile), [&points](QTextStream& out) {
        for (const QPointF& p : points)
            out << QString::number(p.x(), 'g', 6) << ',' << QString::number(p.y(), 'g', 6) << '\n';
    });
}

// If the folder can neither be found nor made, nothing is seeded. Existing point files are never
// overwritten. Every grid size gets its own file, and the single file gets the 3-point grid.
void ManualHighCarlibrationData::InitDir()
{
    QDir working(QDir::currentPath());
    if (!working.exists(QString::fromLatin1(kPointFolder)) && !working.mkdir(QString::fromLatin1(kPointFolder)))
        return;
    const QPointF seedCorner(-kSeedHalfRange, -kSeedHalfRange);
    for (int k = 0; k < m_GridSizes.size(); ++k) {
        if (!QFile::exists(PointFilePath(k, true)))
            WriteText(Calculate(seedCorner, m_GridSizes[k]), k, true);
    }
    if (!QFile::exists(PointFilePath(0, false)))
        WriteText(Calculate(seedCorner, 3), 0, false);
}

// The ideal grid is centred on the origin over m_RealArange, and the measured points come from the
// point file of m_Point.
void ManualHighCarlibrationData::InitList()
{
    const double r = m_RealArange;
    const QVector<QPointF> ideal = Calculate(QPointF(-r / 2, -r / 2), GridSize(m_Point));
    QVector<QPointF> measured = ReadText(m_Point, true);
    if (measured.size() != ideal.size()) {
        // A damaged or hand-edited file: kept aside for whoever wants it, and
        // the grid starts over from an uncorrected field.
        const QString path = PointFilePath(m_Point, true);
        const QString aside = path + QStringLiteral(".broken-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
        const QString found = QStringLiteral("%1 holds %2 points for a grid of %3")
                                  .arg(PointFileName(m_Point, true)).arg(measured.size()).arg(ideal.size());
        // From here on, measured has the size of ideal, so the pairing loop below indexes both
        // safely.
        measured = ideal;
        // Reseeded on disk only once its content is safe aside.
        if (!QFile::exists(path)) {
            WriteText(measured, m_Point, true);
        } else if (CopyFile(path, aside)) {
            MarkLog::Instance()->ShowNode(NoteType::Error,
                                          found + QStringLiteral("; kept as %1 and reseeded").arg(aside));
            WriteText(measured, m_Point, true);
        } else {
            MarkLog::Instance()->ShowNode(NoteType::Error,
                                          found + QStringLiteral("; it could not be kept aside, left as it is"));
        }
    }
    // Each pair joins the ideal and measured points at the same index.
    m_PointList.clear();
    m_PointList.reserve(ideal.size());
    for (int i = 0; i < ideal.size(); ++i)
        m_PointList << BoxManualData(ideal[i], measured[i]);
}

// With an open document, its whole layer table is copied and only the figure speeds change, so
// `layer` is unused. Without one, only the `layer` entry of the existing table is replaced.
void ManualHighCarlibrationData::PrepareLayerParams(int layer, double speed, double jumpSpeed)
{
    MainWindow* window = MainWindow::Instance();
    QRulerView* doc = window ? window->GetCurDoc() : nullptr;
    if (doc) {
        m_LayerParams = *doc->GetLayerParams();
        CalibrationLayers::SetFigureSpeeds(m_LayerParams, speed, jumpSpeed);
        return;
    }
    LayerData data = CalibrationLayers::FigureLayer(speed, jumpSpeed);
    m_LayerParams.SetLayerData(layer, data);
}

// Sends all LayerCount layers, then calls InitList(1) on the card.
void ManualHighCarlibrationData::DownloadLayerParams()
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    card->DownLayerPara(&m_LayerParams, LayerParamEx::LayerCount);
    card->InitList(1);
}

void ManualHighCarlibrationData::LayerParamDownload(int layer, double speed, double jumpSpeed)
{
    PrepareLayerParams(layer, speed, jumpSpeed);
    DownloadLayerParams();
}

QString ManualHighCarlibrationData::SettingsFileName() const
{
    return QFileInfo(m_IniPath).fileName();
}

// The checkpoint, values and saved snapshot are all taken before the settings write, so a failed
// card-settings write can restore the file and memory alike.
bool ManualHighCarlibrationData::WriteSwitch(bool on, QStringList& unwritten)
{
    const FileCheckpoint settingsFile(m_IniPath);
    const QVariantList values = SettingsValues();
    const QVariantList saved = m_SavedSettings;
    if (!StoreSettings([on](ManualHighCarlibrationData& store) { store.m_CarlibEnable = on; }, unwritten))
        return false;
    bool written = true;
    {
        // Written only when it changes: rewriting reorders the card
        // library's own file.
        ProfIniFile ini(CardSettingsPath());
        const int flag = on ? 1 : 0;
        // The default of -1 matches neither flag, so a missing key is always written.
        if (ini.ReadInt(QStringLiteral("HARDWARE"), QStringLiteral("bHighPrecisionCali"), -1) != flag) {
            ini.WriteInt(QStringLiteral("HARDWARE"), QStringLiteral("bHighPrecisionCali"), flag);
            written = ini.Flush();
        }
    }
    ::sync();
    if (!written) {
        // The settings go back to what the card settings still say.
        settingsFile.PutBack();
        SetSettingsValues(values);
        m_SavedSettings = saved;
        unwritten << CardSettingsName();
    }
    return written;
}

// A failed file write leaves code at 0, but the filled `unwritten` list makes Done() false. Any
// code other than 0 or 1 switches back to the previous value, ignoring that write's result. The
// refused code is still returned.
ManualHighCarlibrationData::SwitchOutcome ManualHighCarlibrationData::SwitchHighPrecision(bool on)
{
    SwitchOutcome outcome;
    const bool before = m_CarlibEnable;
    if (!WriteSwitch(on, outcome.unwritten))
        return outcome;
    const QByteArray name = QFile::encodeName(CardSettingsPath());
    outcome.code = TQ_SetCardParaFile(name.constData());
    // The card keeps its tables: the switch goes back to what it did.
    if (outcome.code != 0 && outcome.code != 1) {
        QStringList ignored;
        WriteSwitch(before, ignored);
    }
    return outcome;
}

// Only the measured half of each pair is stored. The checkpoint is taken before the point file is
// overwritten, so the file can be restored.
bool ManualHighCarlibrationData::StoreGrid(int grid, double range, const QVector<BoxManualData>& list,
                                           QStringList& unwritten)
{
    QVector<QPointF> points;
    points.reserve(list.size());
    for (const BoxManualData& pair : list)
        points << pair.m_MeasuredPoint;
    const FileCheckpoint pointFile(PointFilePath(grid, true));
    if (!WriteText(points, grid, true)) {
        unwritten << PointFileName(grid, true);
        return false;
    }
    const auto gridAndRange = [grid, range](ManualHighCarlibrationData& store) {
        store.m_Point = grid;
        store.m_RealArange = range;
    };
    if (!StoreSettings(gridAndRange, unwritten)) {
        // The settings name another grid: its point file stays as it was.
        pointFile.PutBack();
        return false;
    }
    // The list in use changes only after both files hold the new grid.
    m_PointList = list;
    return true;
}

// The final byte is forced to zero, so the conversion stops within the 128-byte buffer even when
// the library fills all of it.
QString ManualHighCarlibrationData::CardLibraryText(int code)
{
    const int size = 128;
    char buffer[size] = {};
    char* text = buffer;
    TQ_GetErrInfo(code, &text, size);
    buffer[size - 1] = '\0';
    return QString::fromUtf8(buffer);
}

// With correction off, 0 is returned without calling the card library.
int ManualHighCarlibrationData::ReloadCardTables() const
{
    if (!m_CarlibEnable)
        return 0;
    const QByteArray path = QFile::encodeName(CardSettingsPath());
    return TQ_SetCardParaFile(path.constData());
}
