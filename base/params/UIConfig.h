#pragma once

#include <QString>
#include <QVariant>

namespace WholeFile {
class SettingsDraft;
}

// User-interface sizes and the frameless-window switch, read once at start-up
// from the top level of "ini/uisetting.ini".
class UIConfig
{
public:
    UIConfig() = default;

    // Without the file every value keeps its built-in default and no file is
    // created; missing keys are added to an existing file with their defaults.
    static void Init();
    // The stored value, or def after setting it under key in the draft of
    // the file (a Qt settings object would keep it in its cache unwritten).
    static QVariant ReadKey(WholeFile::SettingsDraft* settings, const QString& key, const QVariant& def);

    static QString g_fontNameMain;
    static int g_fontSzMain;
    static QString g_fontRuler;
    static int g_fontSzRuler;
    static int g_fontSzMM;
    static bool g_FrameLessWnd;
    static QString g_fonAttri;
    static int g_fontSzAttri;
};
