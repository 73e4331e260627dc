/*
 * Tests GetFileExtInPath, ListFiles and CopyFile against a fresh temporary directory for each
 * test. The fixture's write asserts that the whole content was written, and read returns
 * "<missing>" for a file it cannot open, so an absent file never compares equal to an empty one.
 * The CopyFile tests check both that an existing target is replaced and that a failed copy leaves
 * the target and the directory as they were.
 */
#include "FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SundrelFileHelpers : public testing::Test
{
protected:
    QString path(QString const& name) const { return m_dir.filePath(name); }

    // A fatal assertion inside this void helper returns from the helper only, not from the calling
    // test.
    void write(QString const& name, QByteArray const& content) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }

    QByteArray read(QString const& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SundrelFileHelpers, GetFileExtInPathAddsNamesWithoutTheExtension)
{
    write("first.BakMarkFile", "a");
    write("second.copy.BakMarkFile", "b");
    write("other.bakmarkfile", "c");
    write("note.txt", "d");
    write(".BakMarkFile", "e");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.BakMarkFile"));

    // The set starts with an entry to show that the call adds to it rather than replacing it.
    QSet<QString> names{"kept"};
    GetFileExtInPath(m_dir.path(), ".BakMarkFile", names);
    // Matching is case-sensitive and only the last suffix is stripped ("second.copy"); a file
    // named only by the suffix adds nothing, and the matching folder is skipped.
    EXPECT_EQ(names, (QSet<QString>{"kept", "first", "second.copy"}));

    QSet<QString> none;
    GetFileExtInPath(path("missing"), ".BakMarkFile", none);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(SundrelFileHelpers, ListFilesGivesPlainFileNamesSorted)
{
    write("b.mkf", "1");
    write("a.mdf", "2");
    write("日志.txt", "3");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("sub"));

    // With true only files come back, in name order; with false folders such as sub are listed
    // too.
    EXPECT_EQ(ListFiles(QDir(m_dir.path()), true), (QStringList{"a.mdf", "b.mkf", "日志.txt"}));
    EXPECT_TRUE(ListFiles(QDir(m_dir.path()), false).contains("sub"));
    EXPECT_TRUE(ListFiles(QDir(path("missing")), true).isEmpty());
}

TEST_F(SundrelFileHelpers, CopyFileCreatesAndReplacesTheTarget)
{
    // 3 MiB plus 17 bytes, so a copy that stopped at a round size would show.
    write("source.zip", QByteArray(3 * 1024 * 1024 + 17, 'x'));
    ASSERT_TRUE(CopyFile(path("source.zip"), path("new.zip")));
    EXPECT_EQ(read("new.zip"), read("source.zip"));

    write("old.zip", "old content that is longer than the new one");
    write("short.zip", "new");
    // The target ends up exactly the three new bytes, with none of its longer old content left.
    ASSERT_TRUE(CopyFile(path("short.zip"), path("old.zip")));
    EXPECT_EQ(read("old.zip"), QByteArray("new"));

    // Copying a file onto itself succeeds and keeps its content.
    ASSERT_TRUE(CopyFile(path("short.zip"), path("short.zip")));
    EXPECT_EQ(read("short.zip"), QByteArray("new"));
}

TEST_F(SundrelFileHelpers, CopyFileFailureLeavesTheTargetAlone)
{
    write("target.zip", "precious");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));

    // Neither a missing source nor a folder as the source may change the existing target.
    EXPECT_FALSE(CopyFile(path("missing.zip"), path("target.zip")));
    EXPECT_FALSE(CopyFile(path("folder"), path("target.zip")));
    EXPECT_EQ(read("target.zip"), QByteArray("precious"));

    // A target inside a missing folder and a target that is itself a folder both fail, and the
    // folder stays a folder.
    EXPECT_FALSE(CopyFile(path("target.zip"), path("no/such/folder/copy.zip")));
    EXPECT_FALSE(CopyFile(path("target.zip"), path("folder")));
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());
    // No temporary file is left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"target.zip"});
}
