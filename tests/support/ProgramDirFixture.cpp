/*
 * Points the program directory at the fixture's temporary folder for each test and clears it
 * afterwards; the log helpers read from that folder.
 */
#include "ProgramDirFixture.h"

#include "ProgramDir.h"

void ProgramDirFixture::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    ProgramDir::setPath(dir.path());
}

void ProgramDirFixture::TearDown()
{
    ProgramDir::setPath(QString());
}

QString ProgramDirFixture::ErrorLog() const
{
    return QString::fromUtf8(ReadFile(QString::fromUtf8("日志文件/SoftError.log")));
}

QStringList ProgramDirFixture::ErrorLogLines() const
{
    return ErrorLog().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
