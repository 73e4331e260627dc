#pragma once

#include "TQTextVar.h"

#include <QMap>
#include <QStringList>
#include <QTime>
#include <QVector>

// A serial number: advances by its step at every step of the text, wraps
// from the end back to the start, returns to the start at up to three times
// of day, passes over numbers matching a skip pattern, and is written in
// decimal, octal, hexadecimal or a digit table of the operator's, optionally
// at a fixed length. The serial-number page edits the fields directly.
class SerialNumberVar : public TQTextVar
{
public:
    static constexpr int kResetSlots = 3;
    // Values tested for one step before it gives up.
    static constexpr int kMaxTested = 1001;

    SerialNumberVar();

    QString GetNext(const QDateTime& lastUpdate, const QDateTime& now, MarkShapeContainer* doc,
                    bool& ok) override;
    QString GetName() const override;
    QString GetCurText(MarkShapeContainer* doc) const override;
    TQTextVar* Clone() const override;
    TextVarType VarType() override { return TextVarType_SerialNumber; }
    TextVarType VarType() const override { return TextVarType_SerialNumber; }
    QString ReflushCurText(MarkShapeContainer* doc) override;
    void SaveSubClass(QTextStream& stream) const override;
    void ReadSubClass(QTextStream& stream) override;
    QString GetTextVarClassName() const override { return QStringLiteral("SerialNumberVar"); }

    void Init();
    QString GetNumberString() const;
    QString GetCurNumber() const;
    // The number in the number system, brought to the fixed length when set.
    QString FormatString(quint64 number) const;
    // Pads with "0" or, when too long, shows the highest digit L times.
    void FixSize(QString& text, int length) const;
    // Whether no skip pattern rejects the number.
    bool IsLegal(quint64 number) const;
    // Whether the pattern lets the text pass.
    static bool IsLegal(const QString& text, const QString& pattern);
    // The default digit string of a digit value: 0-9, then A-Z without I and O.
    static QString GetDefaultValue(int index);

    bool m_bReservedA = true;
    quint64 m_nStart = 0;
    quint64 m_nEnd = 99999999999ULL;
    quint64 m_nCurrent = 0;
    int m_nMarkCount = 1;
    int m_nStep = 1;
    // 0 decimal, 1 octal, 2 HEX, 3 hex, anything else the digit table.
    int m_nNumberSystem = 0;
    QMap<int, QString> m_DigitTable;
    bool m_bReservedB = false;
    // Rows the digit editor shows; not stored.
    int m_nDigitCount = 16;
    bool m_bFixSize = true;
    int m_nFixLength = 4;
    int m_nReservedC = 0;
    QVector<bool> m_ResetEnabled;
    QVector<QTime> m_ResetTimes;
    bool m_bSkip = false;
    QStringList m_SkipPatterns;

private:
    void Advance();
    bool ResetsAt(const QDateTime& lastUpdate, const QDateTime& now) const;
};
