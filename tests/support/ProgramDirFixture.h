#pragma once

#include "TempProgramDir.h"

#include <gtest/gtest.h>

// Each test gets its own temporary program directory (standard folders,
// log folder included); the program-directory function points at it for the
// test's lifetime. Tests that need default files copy them with dir.copyDefault().
class ProgramDirFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Shorthands for files under the program directory.
    bool WriteFile(const QString& relative, const QByteArray& content) const
    {
        return dir.writeFile(relative, content);
    }
    QByteArray ReadFile(const QString& relative) const { return dir.readFile(relative); }
    // The error log of the program directory, whole and as its lines.
    QString ErrorLog() const;
    QStringList ErrorLogLines() const;

    TempProgramDir dir;
};
