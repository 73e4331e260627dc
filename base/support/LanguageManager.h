#pragma once

#include <QMap>
#include <QString>
#include <QVector>
#include <mutex>

// Translation of every text the program shows. The key is the Chinese source
// text; each language is a file "<name>.lan" of key=text lines in the
// program's "Language" folder. A key the current language lacks is appended to
// its file as key=key, so translators find every text the program asked for.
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

    void ReadLan(const QString& path, QMap<QString, QString>& table) const;
    // Each false when the file could not be written (noted in the error log).
    bool SaveLan(const QString& name);
    bool SetCurLan(const QString& name);
    bool AppendCurText(const QString& key, const QString& text);
    QString GetLanTextInner(const QString& key);

private:
    static QString LanguageFolder();
    static QString LanguageFile(const QString& name);
    static QString CurrentLanFile();

    // Plain std::mutex: thread checkers see it, unlike Qt's futex-based lock.
    std::mutex m_mutex;
    QString m_curLan;
    QMap<QString, QMap<QString, QString>> m_languages;
};
