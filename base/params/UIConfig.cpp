#include "UIConfig.h"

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
    std::unique_ptr<QSettings> settings = ProfIniFile::OpenSettings(path);
    g_fontNameMain = ReadKey(settings.get(), QStringLiteral("MainFont"), QStringLiteral("simhei")).toString();
    g_fontSzMain = ReadKey(settings.get(), QStringLiteral("MainFontSZ"), 8).toInt();
    g_fontRuler = ReadKey(settings.get(), QStringLiteral("RulerFont"), QStringLiteral("simhei")).toString();
    g_fontSzRuler = ReadKey(settings.get(), QStringLiteral("RulerFontSz"), 9).toInt();
    g_fontSzMM = ReadKey(settings.get(), QStringLiteral("RulerFontMMSz"), 10).toInt();
    g_FrameLessWnd = ReadKey(settings.get(), QStringLiteral("FrameLess"), 0).toInt() != 0;
}

QVariant UIConfig::ReadKey(QSettings* settings, const QString& key, const QVariant& def)
{
    if (!settings->contains(key)) {
        settings->setValue(key, def);
        return def;
    }
    return settings->value(key);
}
