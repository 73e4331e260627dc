// Settings drafts edit the file's text in memory: whatever they write, Qt's
// settings must read back as the value set, and every key they did not touch
// must read as before, however the file was written (by Qt, by hand, on
// another system).

#include "IniEdit.h"
#include "QStringPrinter.h"
#include "WholeFile.h"

#include <QDateTime>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Compares what QSettings reads with what a WholeFile::SettingsDraft leaves after committing,
// using fresh files in a temporary folder.
class IniEditTest : public ::testing::Test
{
protected:
    // A file of its own for each use: Qt's settings cache a file by its path.
    QString NewFile(const QByteArray& bytes)
    {
        // Numbered names f1.ini, f2.ini and so on never repeat within a test.
        const QString path = m_dir.filePath(QStringLiteral("f%1.ini").arg(++m_files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QMap<QString, QVariant> QtReads(const QString& path)
    {
        QSettings settings(path, QSettings::IniFormat);
        // UTF-8 is the codec used when QtRoundTrip writes, so non-ASCII values compare equal.
        settings.setIniCodec("UTF-8");
        QMap<QString, QVariant> values;
        for (const QString& key : settings.allKeys())
            values.insert(key, settings.value(key));
        return values;
    }
    // What Qt's settings read back of a value they wrote themselves, and the
    // text of its line.
    QVariant QtRoundTrip(const QVariant& value, QByteArray* line)
    {
        const QString path = NewFile({});
        {
            QSettings settings(path, QSettings::IniFormat);
            settings.setIniCodec("UTF-8");
            // With one key in section S, the file's second line (index 1) is that key's line. The
            // settings are written when this scope ends.
            settings.setValue(QStringLiteral("S/k"), value);
        }
        *line = Bytes(path).split('\n').value(1);
        // From a copy: Qt's cache of the file it wrote still holds the value set.
        return QtReads(NewFile(Bytes(path))).value(QStringLiteral("S/k"));
    }
    // Applies edit to a draft of a fresh file holding text, commits it with Renamed durability,
    // and returns what Qt reads from a copy of the result. bytes, when given, receives the raw
    // file.
    QMap<QString, QVariant> Edited(const QByteArray& text, const std::function<void(WholeFile::SettingsDraft&)>& edit,
                                   QByteArray* bytes = nullptr)
    {
        const QString path = NewFile(text);
        {
            WholeFile::SettingsDraft draft(path);
            edit(draft);
            QString failure;
            // The draft's failure text is printed if the commit fails.
            EXPECT_TRUE(draft.Commit(WholeFile::Durability::Renamed, &failure)) << qPrintable(failure);
        }
        if (bytes)
            *bytes = Bytes(path);
        return QtReads(NewFile(Bytes(path)));
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

} // namespace

TEST_F(IniEditTest, EveryValueReadsBackAsQtWouldHaveWrittenIt)
{
    // The values cover escapes, control and non-ASCII characters, a leading @ and marker-like
    // text, integers beyond 32 and 64 bits, floats, lists, byte arrays, geometry, a date and an
    // invalid variant.
    const QVariant values[] = {
        QString("plain"), QString(), QString(" blanks around "), QString("a, b"), QString("x;y=z"),
        QString("\"quoted\" \\ back"), QString("tab\there\nline\rreturn"), QString("\x01" "a\x1f" "9"),
        QString::fromUtf8("中文 名字"), QString::fromUtf8("ümlaut é"), QString("@at start"), QString("@@"),
        QString(QChar(0)) + "1", QString("\x7f" "del"), QString("tail,"), QString("=lead"),
        QString("@Variant(not really)"), QString("@ByteArray(nor this)"),
        42, -7, 0, 3000000000LL, 18446744073709551615ULL, 2.5, 0.1, -1e-9, 1e300, 12.0, true, false,
        QStringList{"a", "b c", " d "}, QStringList{"one"}, QStringList{}, QStringList{"x,y", "z"},
        QVariantList{1, "two", 3.5}, QVariantList{}, QByteArray("\x00\x01\xff raw", 8), QByteArray(),
        QRect(1, -2, 30, 40), QSize(5, 6), QPoint(-7, 8), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 7)),
        QVariant(),
    };
    for (const QVariant& value : values) {
        SCOPED_TRACE(value.toString().toStdString() + " (" + (value.isValid() ? value.typeName() : "invalid") + ")");
        QByteArray qtLine;
        const QVariant expected = QtRoundTrip(value, &qtLine);
        QByteArray bytes;
        // The draft's result must match both what Qt reads back and, byte for byte, the line Qt
        // itself writes, placed after the untouched other=1.
        const auto read = Edited("[S]\nother=1\n", [&](WholeFile::SettingsDraft& draft) {
            draft.SetValue(QStringLiteral("S/k"), value);
        }, &bytes);
        EXPECT_EQ(read.value(QStringLiteral("S/k")), expected);
        EXPECT_EQ(read.value(QStringLiteral("S/other")), QVariant(QStringLiteral("1")));
        EXPECT_EQ(bytes, "[S]\nother=1\n" + qtLine + "\n") << "the line Qt writes";
    }
}

TEST_F(IniEditTest, ACharacterBeyondSixteenBitsIsStoredWhole)
{
    // The emoji takes two UTF-16 code units, and both must be stored together for the string to
    // read back.
    const QString smile = QString::fromUtf8("smile \xF0\x9F\x98\x80 end");
    const auto read = Edited({}, [&](WholeFile::SettingsDraft& draft) { draft.SetValue(QStringLiteral("k"), smile); });
    EXPECT_EQ(read.value(QStringLiteral("k")).toString(), smile);
}

TEST_F(IniEditTest, SettingOrRemovingAKeyLeavesEveryOtherKeyAsQtReadsIt)
{
    // Files as Qt writes them, as people edit them, and as other systems save them.
    const QByteArray texts[] = {
        "[A]\nx=1\ny=2\n\n[B]\nz=3\n",
        "top=1\nsecond=2\n[A]\nx=1\n[General]\nthird=3\n",
        "; a comment\n[A]\n; inside\nx=1 ; after\ny = \"two words\" \n  indented=3\n",
        "[A]\nmulti=\"line one\nline two\"\nnext=1\n",
        "[A]\ncontinued=one\\\ntwo\nnext=1\n",
        "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n",
        "\xEF\xBB\xBF[A]\nx=1\n",
        "[A]\nx=1\nx=2\n[B]\ny=1\n[A]\nz=3\nx=4\n",
        "[Sec%20One]\nkey%20a=1\nsub\\key=2\n[%General]\ng=1\n[general]\nh=2\n",
        "[A]\nlist=a, b, c\nquoted=\"a, b\"\nescaped=\\x41\\n\n",
        "[A]\nno equals here\nx=1\n[broken\ny=2\n",
        "[A]\nx=1",
        "; only a comment",
        "",
    };
    // Qt reads each text first. After an edit, the expected map is that map with only the one key
    // changed.
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto before = QtReads(NewFile(text));
        QStringList keys = before.keys();
        // Besides each existing key, the test tries a new key in an existing section, one in a new
        // section and one at top level.
        keys << QStringLiteral("A/new") << QStringLiteral("Fresh/new") << QStringLiteral("newtop");
        for (const QString& key : keys) {
            SCOPED_TRACE(key.toStdString());
            auto expected = before;
            expected.insert(key, QStringLiteral("set"));
            // Each key is set, and then, from the same original text, removed.
            EXPECT_EQ(Edited(text, [&](WholeFile::SettingsDraft& draft) { draft.SetValue(key, "set"); }), expected);
            expected.remove(key);
            EXPECT_EQ(Edited(text, [&](WholeFile::SettingsDraft& draft) { draft.Remove(key); }), expected);
        }
        // All at once: each key set anew, and some added.
        auto expected = before;
        // expected is filled inside the edit, so by the comparison it holds every key set to its
        // own name followed by "!".
        const auto read = Edited(text, [&](WholeFile::SettingsDraft& draft) {
            for (const QString& key : keys) {
                draft.SetValue(key, key + "!");
                expected.insert(key, key + "!");
            }
        });
        EXPECT_EQ(read, expected);
    }
}

TEST_F(IniEditTest, OnlyTheLinesOfTheKeysChangedAreTouched)
{
    const QByteArray text = "; tuned by hand\n[Z]\nlast=1\nfirst=2   ; keep\n\n[A]\nb=1\n";
    QByteArray bytes;
    Edited(text, [](WholeFile::SettingsDraft& draft) {
        draft.SetValue(QStringLiteral("Z/first"), 5);
        draft.SetValue(QStringLiteral("Z/added"), 6);
        draft.Remove(QStringLiteral("A/b"));
        draft.SetValue(QStringLiteral("C/c"), 7);
    }, &bytes);
    // "first=2   ; keep" becomes "first=5; keep": the padding goes but the comment stays. added
    // follows the section's last key, b's line is gone, and new section C is appended at the end
    // after a blank line.
    EXPECT_EQ(bytes, "; tuned by hand\n[Z]\nlast=1\nfirst=5; keep\nadded=6\n\n[A]\n\n[C]\nc=7\n");
}

TEST_F(IniEditTest, ADraftReadsTheFileWithItsOwnChanges)
{
    const QString path = NewFile("[A]\nx=1\ny=2\n");
    WholeFile::SettingsDraft draft(path);
    draft.SetValue(QStringLiteral("A/z"), 3);
    draft.Remove(QStringLiteral("A/y"));
    // Leading, trailing and doubled slashes are dropped, so /A//x/ is the key A/x.
    draft.SetValue(QStringLiteral("/A//x/"), 9);
    // AllKeys reflects the draft: y is removed, z is added and x is listed once.
    EXPECT_EQ(draft.AllKeys(), (QStringList{"A/x", "A/z"}));
    EXPECT_EQ(draft.Value(QStringLiteral("A/x")), QVariant(9));
    EXPECT_FALSE(draft.Contains(QStringLiteral("A/y")));
    // A removed key returns the given default.
    EXPECT_EQ(draft.Value(QStringLiteral("A/y"), 7), QVariant(7));
    EXPECT_EQ(Bytes(path), "[A]\nx=1\ny=2\n") << "nothing reaches the file before the commit";
    EXPECT_EQ(QtReads(path).value(QStringLiteral("A/y")), QVariant(QStringLiteral("2")))
        << "nor any reader of it";
}
