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
