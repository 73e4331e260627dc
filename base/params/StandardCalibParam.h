#pragma once

#include <QString>

// The standard box calibration of the scanner field. Its file
// "ini/StandardBoxCalib.ini" holds 20 lines, one value each; the file order
// differs from the order of the fields: galvo 2's four terms follow galvo 1's,
// and the red-light pairs come last.
class StandardCalibParam
{
public:
    static const int LineCount = 20;

    // Reads the file when it exists; a missing or unreadable line gives 0
    // (false) and a short file is noted in the error log.
    void Read();
    // Writes the 20 lines and syncs; false when the file could not be written
    // (the record in memory keeps its values).
    bool Save() const;

    double MaxArea = 100;
    double BoxSize = 80;
    double OffsetX = 0;
    double OffsetY = 0;
    double Angle = 0;
    bool bMirror1X = true;
    bool bInvMirror1 = false;
    bool bInvMirror2 = false;
    double Scale1 = 1;
    double Barrel1 = 0;
    double Parall1 = 0;
    double Trape1 = 0;
    double LightScaleX = 1;
    double LightOffsetX = 0;
    double Scale2 = 1;
    double Barrel2 = 0;
    double Parall2 = 0;
    double Trape2 = 0;
    double LightScaleY = 1;
    double LightOffsetY = 0;
    QString FileName = QStringLiteral("StandardBoxCalib.ini");
    // Nothing sets it; a card implementation would skip applying the record.
    int SkipApply = 0;

private:
    QString FilePath() const;
    template <class Self, class Visitor>
    static void VisitLines(Self& record, Visitor& visitor);
};
