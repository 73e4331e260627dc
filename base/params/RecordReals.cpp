#include "RecordReals.h"

#include <QString>
#include <QTextStream>
#include <cmath>

namespace RecordReals {

bool StreamFormHolds(double value)
{
    // Infinities and nan are written as the stream writes them.
    if (!std::isfinite(value))
        return true;
    return QString::number(value, 'g', kStreamDigits).toDouble() == value;
}

void Write(QTextStream& out, double value)
{
    if (StreamFormHolds(value)) {
        out << value;
        return;
    }
    const int precision = out.realNumberPrecision();
    out.setRealNumberPrecision(qMax(precision, kFullDigits));
    out << value;
    out.setRealNumberPrecision(precision);
}

} // namespace RecordReals
