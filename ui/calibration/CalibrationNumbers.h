#pragma once

#include <QString>

// Numbers an operator types into the calibration dialogs. A number is taken
// only when the whole text is a finite decimal; "12abc", "nan" and "inf" are
// refused rather than read as 0, so nothing is marked or stored from them.
namespace CalibrationNumbers {

// The value of a decimal text (blanks around it allowed); false otherwise.
bool ParseDecimal(const QString& text, double& value);
// An integer text; false for decimals and trailing text.
bool ParseInteger(const QString& text, int& value);
// A coordinate of an imported measurement, in single precision (blanks
// around it allowed): 0 for a text that is no number, for "nan" (a mark the
// measuring system did not find), an infinity and a value beyond single
// precision, so no such value spreads through the pairing of the points.
float ImportedNumber(const QString& text);
// The box text for a field that holds no number: the translated
// "数据格式错误" followed by the field's caption.
QString FormatErrorText(const QString& caption);
// Shows the box "提示" with that text.
void ShowFormatError(const QString& caption);
// Shows the box "提示" with the translated key.
void ShowHint(const char* key);

}
