/*
 * Writes the operation log as UTF-8 lines. ShowNode checks the settings' log mask, then sends
 * error notes to SoftError.log, tagged with the version set by SetSoftVER. Other notes go,
 * prefixed by their bracketed type name, to a file named after the current day. Every line ends in
 * AppendLine, which opens the file for append under the shared mutex.
 */
#include "MarkLog.h"

#include "ProgramDir.h"
#include "SystemParam.h"

#include <QDateTime>
#include <QFile>
#include <mutex>

MarkLog* MarkLog::m_instance = nullptr;

namespace {
const char* const kTimeFormat = "yyyy-MM-dd hh:mm:ss.zzz";
}

MarkLog* MarkLog::Instance()
{
    static std::once_flag once;
    // Made once even when threads race here, and never deleted, so logging stays usable until the
    // process ends.
    std::call_once(once, [] { m_instance = new MarkLog(); });
    return m_instance;
}

void MarkLog::ShowNode(NoteType type, const QString& text)
{
    if (!EnableNote(type))
        return;
    if (type == NoteType::Error) {
        ShowNote_Error(text);
        return;
    }
    ShowNote(QLatin1Char('[') + NoteTypeToString(type) + QStringLiteral("]  ") + text);
}

void MarkLog::ShowError(const QString& text)
{
    // With no settings EnableNote would refuse every type, so the error is written directly.
    if (!SystemParam::Instance()) {
        ShowNote_Error(text);
        return;
    }
    ShowNode(NoteType::Error, text);
}

bool MarkLog::EnableNote(NoteType type) const
{
    const SystemParam* settings = SystemParam::Instance();
    if (!settings)
        return false;
    // Types beyond the mask's width have no switch (wrapping them round onto
    // a real type's bit would write notes nobody switched on).
    const int bit = int(type);
    if (bit < 0 || bit > 31)
        return false;
    // Example: a mask of 8 has only bit 3 set, so Error notes are written and every other type is
    // dropped.
    return (unsigned(settings->GetLogMask()) >> bit) & 1u;
}

QString MarkLog::NoteTypeToString(NoteType type)
{
    switch (type) {
    case NoteType::OpenCard: return QString::fromUtf8("打开卡");
    case NoteType::CloseCard: return QString::fromUtf8("关闭卡");
    case NoteType::MarkData: return QString::fromUtf8("打标数据");
    case NoteType::Error: return QString::fromUtf8("错误数据");
    case NoteType::Operator: return QString::fromUtf8("操作记录");
    case NoteType::Debug: return QString::fromUtf8("调试信息");
    case NoteType::Custom: return QString::fromUtf8("定制信息");
    case NoteType::ChangeParam: return QString::fromUtf8("参数修改");
    case NoteType::Running: return QString::fromUtf8("运行信息");
    default: return QString::fromUtf8("其他信息");
    }
}

void MarkLog::ShowNote(const QString& text)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The file name is taken per note, so a note written after midnight opens the next day's file.
    const QString file = now.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
    AppendLine(file, now.toString(QLatin1String(kTimeFormat)) + QLatin1Char(':') + text);
}

void MarkLog::ShowNote_Error(const QString& text)
{
    const QDateTime now = QDateTime::currentDateTime();
    QString version;
    {
        // The copy is taken and the lock released before AppendLine, which locks the same
        // non-recursive mutex again.
        std::lock_guard<std::mutex> locker(m_mutex);
        version = m_softVersion;
    }
    AppendLine(QStringLiteral("SoftError.log"), now.toString(QLatin1String(kTimeFormat))
               + QStringLiteral(":(SoftVer:") + version + QStringLiteral(") ") + text);
}

void MarkLog::SetSoftVER(const QString& version)
{
    std::lock_guard<std::mutex> locker(m_mutex);
    m_softVersion = version;
}

void MarkLog::AppendLine(const QString& fileName, const QString& line)
{
    // Encoding and path building happen before locking, so the lock covers only the open and the
    // single write.
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    const QString folder = LogFolder();
    std::lock_guard<std::mutex> locker(m_mutex);
    // The folder ships with the program; without it the open fails and the
    // note is dropped, the caller goes on.
    QFile file(folder + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    file.write(bytes);
}

QString MarkLog::LogFolder()
{
    return ProgramDir::filePath(QString::fromUtf8("日志文件"));
}
