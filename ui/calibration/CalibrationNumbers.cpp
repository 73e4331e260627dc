/*
 * Turns operator and imported text into numbers and shows the calibration message boxes. The
 * parsers write their output only on success, so a refused text leaves the caller's variable as it
 * was. Every box goes through ShowBox, which gives it the translated title "提示" and passes it to
 * ModalSeam::Inform.
 */
#include "CalibrationNumbers.h"

#include "LanguageManager.h"
#include "ModalSeam.h"

#include <cmath>

namespace CalibrationNumbers {

bool ParseDecimal(const QString& text, double& value)
{
    bool ok = false;
    const double parsed = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool ParseInteger(const QString& text, int& value)
{
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok);
    if (!ok)
        return false;
    value = parsed;
    return true;
}

float ImportedNumber(const QString& text)
{
    bool ok = false;
    const float parsed = text.trimmed().toFloat(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0.0f;
}

QString FormatErrorText(const QString& caption)
{
    return LanguageManager::GetLanText("数据格式错误") + QStringLiteral(": ") + caption;
}

static void ShowBox(const QString& text)
{
    ModalSeam::Inform(LanguageManager::GetLanText("提示"), text);
}

void ShowFormatError(const QString& caption)
{
    ShowBox(FormatErrorText(caption));
}

void ShowHint(const char* key)
{
    ShowBox(LanguageManager::GetLanText(key));
}

}
