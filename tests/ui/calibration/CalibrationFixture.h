#pragma once

// A program directory that is also the working directory (the point files
// follow the working directory, the rest the program directory), with a fresh
// high-precision store for every test.

#include "ManualHighCarlibrationData.h"
#include "ProgramDirFixture.h"

#include <QDir>
#include <QFile>
#include <QVector>

class CalibrationFixture : public ProgramDirFixture
{
protected:
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        ManualHighCarlibrationData::ResetInstance();
    }

    void TearDown() override
    {
        ManualHighCarlibrationData::ResetInstance();
        QDir::setCurrent(m_previousDir);
        ProgramDirFixture::TearDown();
    }

    static ManualHighCarlibrationData* Store() { return ManualHighCarlibrationData::Instance(); }

    QStringList PointFileLines(const char* name) const
    {
        return QString::fromUtf8(ReadFile(QStringLiteral("ini/ManualCarlib/") + QString::fromLatin1(name)))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The table file as records (dx, dy).
    QVector<CaliOffset> TableFile() const
    {
        const QByteArray bytes = ReadFile(QStringLiteral("ini/HighPrecisionCali.cl"));
        QVector<CaliOffset> records(bytes.size() / 16);
        memcpy(records.data(), bytes.constData(), records.size() * 16);
        return records;
    }

private:
    QString m_previousDir;
};
