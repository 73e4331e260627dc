#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <mutex>

class QObject;

// Translation of every text the program shows. The key is the Chinese source
// text; each language is a file "<name>.lan" of key=text lines in the
// program's "Language" folder. A key the current language lacks is appended to
// its file as key=key, so translators find every text the program asked for:
// the keys asked for during one turn of the event loop (a start asks for
// hundreds) are appended together at its end, in one write of the file.
// Safe to call from any thread.
class LanguageManager
{
public:
    // Creates the manager from the program directory's "Language" folder.
    // Calling it again replaces the manager; only do that while no other
    // thread translates.
    static void InitLanInstance();

    static QString GetLanText(const QString& key);
    static QString GetLanText(const char* key);
    static QString GetCurrentLan();
    static QVector<QString> GetLanguages();
    // Takes effect for lookups at once and for every window at the next start.
    // False (the language unchanged) when the choice could not be stored.
    static bool SetCurrentLan(const QString& name);

    static LanguageManager* m_pLanInstance;

    LanguageManager();
    // Appends what is still waiting.
    ~LanguageManager();
    LanguageManager(const LanguageManager&) = delete;
    LanguageManager& operator=(const LanguageManager&) = delete;

    void ReadLan(const QString& path, QMap<QString, QString>& table) const;
    // Each false when the file could not be written (noted in the error log).
    bool SaveLan(const QString& name);
    bool SetCurLan(const QString& name);
    // Queues the line for the current language's file; true when it is the
    // first one waiting, and a write must be asked for.
    bool AppendCurText(const QString& key, const QString& text);
    QString GetLanTextInner(const QString& key);
    // Appends the lines waiting to their files, each file in one write.
    void WritePending();

private:
    static QString LanguageFolder();
    static QString LanguageFile(const QString& name);
    static QString CurrentLanFile();
    static bool AppendLines(const QString& path, const QStringList& lines);
    // At the end of the event loop's turn; at once where no event loop comes.
    void AskForWrite();

    // Plain std::mutex: thread checkers see it, unlike Qt's futex-based lock.
    std::mutex m_mutex;
    QString m_curLan;
    QMap<QString, QMap<QString, QString>> m_languages;
    // Lines waiting, by the path of their file when they were asked for.
    QMap<QString, QStringList> m_pending;
    // One writer of the language files at a time, apart from the lookups.
    std::mutex m_writeMutex;
    // Receives the asked-for write in the thread that made the manager.
    std::unique_ptr<QObject> m_writer;
};
