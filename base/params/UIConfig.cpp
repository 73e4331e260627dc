#include "UIConfig.h"

#include "MarkLog.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"

#include <QFile>
#include <QSettings>

QString UIConfig::g_fontNameMain = QStringLiteral("simhei");
int UIConfig::g_fontSzMain = 9;
QString UIConfig::g_fontRuler = QStringLiteral("simhei");
int UIConfig::g_fontSzRuler = 9;
int UIConfig::g_fontSzMM = 10;
bool UIConfig::g_FrameLessWnd = false;
QString UIConfig::g_fonAttri = QStringLiteral("simhei");
int UIConfig::g_fontSzAttri = 10;

void UIConfig::Init()
{
    const QString path = ProgramDir::filePath(QStringLiteral("/ini/uisetting.ini"));
    if (!QFile::exists(path))
        return;
    // A file that cannot be parsed is kept aside and repaired first.
    ProfIniFile::OpenSettings(path);
    // The missing keys are added on a draft, which replaces the file only
    // whole: the values take effect whether or not it can be written.
    WholeFile::SettingsDraft draft(path, "utf-8");
    WholeFile::SettingsDraft* settings = &draft;
    const QStringList before = settings->AllKeys();
    g_fontNameMain = ReadKey(settings, QStringLiteral("MainFont"), QStringLiteral("simhei")).toString();
    g_fontSzMain = ReadKey(settings, QStringLiteral("MainFontSZ"), 8).toInt();
    g_fontRuler = ReadKey(settings, QStringLiteral("RulerFont"), QStringLiteral("simhei")).toString();
    g_fontSzRuler = ReadKey(settings, QStringLiteral("RulerFontSz"), 9).toInt();
    g_fontSzMM = ReadKey(settings, QStringLiteral("RulerFontMMSz"), 10).toInt();
    g_FrameLessWnd = ReadKey(settings, QStringLiteral("FrameLess"), 0).toInt() != 0;
    if (settings->AllKeys() == before)
        return;
    QString failure;
    if (!draft.Commit(WholeFile::Durability::Renamed, &failure))
        MarkLog::Instance()->ShowError(QStringLiteral("%1 cannot be written: %2").arg(path, failure));
}

QVariant UIConfig::ReadKey(WholeFile::SettingsDraft* settings, const QString& key, const QVariant& def)
{
    if (!settings->Contains(key)) {
        settings->SetValue(key, def);
        return def;
    }
    return settings->Value(key);
}
