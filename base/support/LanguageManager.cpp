#include "LanguageManager.h"

#include "MarkLog.h"
#include "ProgramDir.h"
#include "WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

LanguageManager* LanguageManager::m_pLanInstance = nullptr;

namespace {
const QString kEnglish = QStringLiteral("English");
const QString kChinese = QString::fromUtf8("简体中文");
const QString kSuffix = QStringLiteral(".lan");

// A key holding "=" or a line break could never be read back from a
// key=text line, and would plant a bogus entry for the text after the break.
bool StorableKey(const QString& key)
{
    return !key.contains(QLatin1Char('=')) && !key.contains(QLatin1Char('\n'))
        && !key.contains(QLatin1Char('\r'));
}

// A power cut or a full disk while a file is rewritten leaves the old file,
// never a torn one (an empty current-language file loses the choice).
bool ReplaceUtf8(const QString& path, const QByteArray& bytes)
{
    QString failure;
    if (WholeFile::Write(path, bytes, WholeFile::Durability::Renamed, &failure))
        return true;
    MarkLog::Instance()->ShowError(QStringLiteral("%1 cannot be written: %2").arg(path, failure));
    return false;
}
}

void LanguageManager::InitLanInstance()
{
    LanguageManager* previous = m_pLanInstance;
    // Its keys in the files first, where the new manager reads them.
    if (previous)
        previous->WritePending();
    m_pLanInstance = new LanguageManager();
    delete previous;
}

QString LanguageManager::GetLanText(const QString& key)
{
    // Before the manager exists (or in a library used without it) a text is its own translation.
    if (!m_pLanInstance)
        return key;
    return m_pLanInstance->GetLanTextInner(key);
}

QString LanguageManager::GetLanText(const char* key)
{
    return GetLanText(key ? QString::fromUtf8(key) : QString());
}

QString LanguageManager::GetCurrentLan()
{
    if (!m_pLanInstance)
        return QString();
    std::lock_guard<std::mutex> locker(m_pLanInstance->m_mutex);
    return m_pLanInstance->m_curLan;
}

QVector<QString> LanguageManager::GetLanguages()
{
    if (!m_pLanInstance)
        return {};
    std::lock_guard<std::mutex> locker(m_pLanInstance->m_mutex);
    return m_pLanInstance->m_languages.keys().toVector();
}

bool LanguageManager::SetCurrentLan(const QString& name)
{
    if (!m_pLanInstance)
        return false;
    std::lock_guard<std::mutex> locker(m_pLanInstance->m_mutex);
    return m_pLanInstance->SetCurLan(name);
}

LanguageManager::LanguageManager() : m_writer(std::make_unique<QObject>())
{
    // What is still waiting when the program ends is appended then.
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, m_writer.get(), [this] { WritePending(); });

    QDir folder(LanguageFolder());
    if (!folder.exists())
        folder.mkpath(QStringLiteral("."));

    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    for (const QString& file : files) {
        if (!file.endsWith(kSuffix, Qt::CaseSensitive))
            continue;
        QMap<QString, QString> table;
        ReadLan(folder.filePath(file), table);
        m_languages.insert(file.left(file.size() - kSuffix.size()), table);
    }
    for (const QString& name : {kEnglish, kChinese}) {
        if (m_languages.contains(name))
            continue;
        m_languages.insert(name, {});
        SaveLan(name);
    }

    QFile current(CurrentLanFile());
    if (!current.exists()) {
        // The default holds whether or not the file can be written.
        m_curLan = kChinese;
        SetCurLan(kChinese);
        return;
    }
    if (current.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&current);
        in.setCodec("UTF-8");
        m_curLan = in.readLine().trimmed();
    }
}

void LanguageManager::ReadLan(const QString& path, QMap<QString, QString>& table) const
{
    table.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList parts = line.split(QLatin1Char('='));
        if (parts.size() != 2 || table.contains(parts[0]))
            continue;
        table.insert(parts[0], parts[1]);
    }
}

bool LanguageManager::SaveLan(const QString& name)
{
    const auto language = m_languages.constFind(name);
    if (language == m_languages.constEnd())
        return false;
    QString content;
    for (auto it = language->constBegin(); it != language->constEnd(); ++it)
        content += it.key() + QLatin1Char('=') + it.value() + QLatin1Char('\n');
    return ReplaceUtf8(LanguageFile(name), content.toUtf8());
}

bool LanguageManager::SetCurLan(const QString& name)
{
    // The choice in use is the one the file holds.
    if (!ReplaceUtf8(CurrentLanFile(), (name + QLatin1Char('\n')).toUtf8()))
        return false;
    m_curLan = name;
    return true;
}

LanguageManager::~LanguageManager()
{
    WritePending();
}

bool LanguageManager::AppendCurText(const QString& key, const QString& text)
{
    // A write of the file for each key would cost a disk sync each: a start
    // with a file that lacks the program's texts asks for hundreds.
    QStringList& lines = m_pending[LanguageFile(m_curLan)];
    lines << key + QLatin1Char('=') + text;
    return m_pending.size() == 1 && lines.size() == 1;
}

void LanguageManager::AskForWrite()
{
    if (!QCoreApplication::instance()) {
        WritePending();
        return;
    }
    QMetaObject::invokeMethod(m_writer.get(), [this] { WritePending(); }, Qt::QueuedConnection);
}

void LanguageManager::WritePending()
{
    std::lock_guard<std::mutex> writing(m_writeMutex);
    QMap<QString, QStringList> pending;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        pending.swap(m_pending);
    }
    for (auto it = pending.constBegin(); it != pending.constEnd(); ++it)
        AppendLines(it.key(), it.value());
}

bool LanguageManager::AppendLines(const QString& path, const QStringList& lines)
{
    // The folder of a program directory that is gone takes nothing, and
    // there is no one to tell.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return false;
    // The file is replaced by its content plus the lines, so a failed write
    // never leaves half a line for the next one to run into.
    QFile file(path);
    QByteArray bytes;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            MarkLog::Instance()->ShowError(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
            return false;
        }
        bytes = file.readAll();
        file.close();
    }
    // A last line without its line feed (a file edited by hand) keeps its
    // own line: glued to the next key it would be lost to both.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += '\n';
    return ReplaceUtf8(path, bytes + (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

QString LanguageManager::GetLanTextInner(const QString& key)
{
    bool askForWrite = false;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        const auto language = m_languages.find(m_curLan);
        if (language == m_languages.end())
            return key;
        const auto found = language->constFind(key);
        if (found != language->constEnd())
            return found.value();
        language->insert(key, key);
        if (StorableKey(key))
            askForWrite = AppendCurText(key, key);
    }
    if (askForWrite)
        AskForWrite();
    return key;
}

QString LanguageManager::LanguageFolder()
{
    return ProgramDir::filePath(QStringLiteral("Language"));
}

QString LanguageManager::LanguageFile(const QString& name)
{
    return LanguageFolder() + QLatin1Char('/') + name + kSuffix;
}

QString LanguageManager::CurrentLanFile()
{
    return ProgramDir::filePath(QStringLiteral("Language/CurentLan"));
}
