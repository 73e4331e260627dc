/*
 * Checks the language manager and its selection dialog by reading back the files they leave in the
 * test program folder's Language directory. That directory holds the .lan tables of key=text lines
 * and the CurentLan file naming the current language. Each test lays out the folder, rebuilds the
 * manager with InitLanInstance, looks texts up with GetLanText and then reads the files. A key
 * missing from the current table is answered with itself and appended to that table's file. The
 * append only shows once the event loop has had a turn. The LanSelect tests drive the dialog's
 * combo box and buttons and answer its message boxes through ModalAnswers.
 */
#include "LanSelect.h"
#include "FileWrites.h"
#include "FullDisk.h"
#include "LanguageManager.h"
#include "ModalAnswers.h"
#include "ProgramDirFixture.h"
#include "../../ui/machine/MachineDialogRules.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <thread>
#include <algorithm>
#include <vector>

namespace {
// Name of the second default language. It is decoded from UTF-8 once because it is compared with
// QString results and also used to build its file name.
const QString kChinese = QString::fromUtf8("简体中文");

class LanguageManagerTest : public ProgramDirFixture
{
protected:
    // Lays out the language folder, then builds the manager on it.
    void Start(const QMap<QString, QByteArray>& files)
    {
        // Every file must be written before InitLanInstance, so that the rebuilt instance reads
        // this layout and not the previous test's.
        for (auto it = files.constBegin(); it != files.constEnd(); ++it)
            ASSERT_TRUE(WriteFile("Language/" + it.key(), it.value()));
        LanguageManager::InitLanInstance();
    }
    // A language file as the event loop's turn leaves it: the keys asked for
    // during the turn are appended at its end.
    QByteArray Lan(const QString& name) const
    {
        // Processing pending events first lets the appends queued by this turn's lookups reach the
        // file. Reading without it could return the file as it was before those lookups.
        QCoreApplication::processEvents();
        return ReadFile("Language/" + name + ".lan");
    }
    QStringList FolderFiles() const
    {
        // The list is sorted by name, so two listings compare equal only when the same files are
        // present.
        return QDir(dir.filePath("Language")).entryList(QDir::Files, QDir::Name);
    }
};
}

TEST_F(LanguageManagerTest, EmptyFolderYieldsTheTwoDefaultLanguages)
{
    // Starting with no folder, the manager is expected to recreate it with an empty English.lan
    // and the Chinese file. It should list English first, make Chinese current and write its name
    // plus a line feed into CurentLan.
    QDir(dir.filePath("Language")).removeRecursively();
    LanguageManager::InitLanInstance();
    EXPECT_EQ(LanguageManager::GetLanguages(), (QVector<QString>{"English", kChinese}));
    EXPECT_EQ(LanguageManager::GetCurrentLan(), kChinese);
    EXPECT_TRUE(QFile::exists(dir.filePath("Language/English.lan")));
    EXPECT_TRUE(Lan("English").isEmpty());
    EXPECT_TRUE(QFile::exists(dir.filePath("Language/" + kChinese + ".lan")));
    EXPECT_EQ(ReadFile("Language/CurentLan"), kChinese.toUtf8() + "\n");
}

TEST_F(LanguageManagerTest, MalformedAndRepeatedLinesAreSkipped)
{
    // Line with no '=' (关闭) and line with a second '=' (保存=Speichern=x) are dropped. A repeated
    // key keeps its first value, so 打开 stays Öffnen rather than Open. The trailing \r is cut from
    // 窗口=Fenster, and 颜色= gives an empty text.
    Start({{"Deutsch.lan", "打开=Öffnen\n保存=Speichern=x\n关闭\n打开=Open\r\n颜色=\r\n窗口=Fenster\r\n"},
           {"CurentLan", "Deutsch\n"}});
    QMap<QString, QString> table;
    // ReadLan is called on the file directly so that the parsed table itself is checked, apart
    // from the lookups below that go through the current language.
    LanguageManager::m_pLanInstance->ReadLan(dir.filePath("Language/Deutsch.lan"), table);
    const QMap<QString, QString> expected{{QString::fromUtf8("打开"), QString::fromUtf8("Öffnen")},
                                          {QString::fromUtf8("颜色"), QString()},
                                          {QString::fromUtf8("窗口"), QString("Fenster")}};
    EXPECT_EQ(table, expected);
    EXPECT_EQ(LanguageManager::GetLanText("打开"), QString::fromUtf8("Öffnen"));
    EXPECT_EQ(LanguageManager::GetLanText("窗口"), "Fenster");
    // An empty translation comes back empty; it is not replaced by its key as a missing key would
    // be.
    EXPECT_EQ(LanguageManager::GetLanText("颜色"), "");
}

TEST_F(LanguageManagerTest, MissingKeyIsAppendedOnceAndAnswersItself)
{
    Start({{"English.lan", ""}, {"CurentLan", "English\n"}});
    EXPECT_EQ(LanguageManager::GetLanText("应用"), QString::fromUtf8("应用"));
    // The same key passed as an explicit QString must not add a second line.
    EXPECT_EQ(LanguageManager::GetLanText(QString::fromUtf8("应用")), QString::fromUtf8("应用"));
    EXPECT_EQ(Lan("English"), QByteArray("应用=应用\n"));
    // Only the current language's file gains the key; the other default file stays empty.
    EXPECT_TRUE(Lan(kChinese).isEmpty());
}

TEST_F(LanguageManagerTest, KeysThatCannotBeStoredAsALineAreAnsweredButNotAppended)
{
    Start({{"English.lan", "ok=OK\n"}, {"CurentLan", "English\n"}});
    // Each key holds a line feed, an '=' or a carriage return, any of which would break a key=text
    // line. The key is still returned unchanged, but the file keeps only its original line.
    for (const char* key : {"第一行\n第二行", "a=b", "回车\r"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(LanguageManager::GetLanText(key), QString::fromUtf8(key));
    }
    EXPECT_EQ(Lan("English"), QByteArray("ok=OK\n"));
}

TEST_F(LanguageManagerTest, CurrentLanguageFileIsTrimmedAndOnlyItsFirstLineCounts)
{
    // Only the first line counts, with the spaces and tab around it removed; the later Deutsch
    // line is ignored.
    Start({{"English.lan", "打开=Open\n"}, {"CurentLan", "  English \t\n\nDeutsch\n"}});
    EXPECT_EQ(LanguageManager::GetCurrentLan(), "English");
    EXPECT_EQ(LanguageManager::GetLanText("打开"), "Open");
}

TEST_F(LanguageManagerTest, CurrentLanguageWithoutFileAnswersKeysAndWritesNothing)
{
    // Français has no .lan file. The lookup must answer with the key, leave the folder listing
    // unchanged and write nothing into the default files.
    Start({{"CurentLan", "Français\n"}});
    const QStringList before = FolderFiles();
    EXPECT_EQ(LanguageManager::GetLanText("打开"), QString::fromUtf8("打开"));
    EXPECT_EQ(FolderFiles(), before);
    EXPECT_TRUE(Lan("English").isEmpty());
    EXPECT_TRUE(Lan(kChinese).isEmpty());
}

TEST_F(LanguageManagerTest, OnlyLowerCaseLanSuffixMakesALanguage)
{
    // Deutsch.LAN, with its upper-case suffix, and Notes.txt are ignored. The two defaults appear
    // beside Italiano, and the expected list is in name order.
    Start({{"Deutsch.LAN", "打开=Öffnen\n"}, {"Notes.txt", "x=y\n"}, {"Italiano.lan", ""}});
    EXPECT_EQ(LanguageManager::GetLanguages(), (QVector<QString>{"English", "Italiano", kChinese}));
}

TEST_F(LanguageManagerTest, ChangingTheLanguageIsStoredAndUsedForLaterLookups)
{
    Start({{"English.lan", "打开=Open\n"}});
    // Before SetCurrentLan the English table is not in use, so 打开 answers with itself.
    EXPECT_EQ(LanguageManager::GetLanText("打开"), QString::fromUtf8("打开"));
    LanguageManager::SetCurrentLan("English");
    EXPECT_EQ(ReadFile("Language/CurentLan"), "English\n");
    EXPECT_EQ(LanguageManager::GetLanText("打开"), "Open");
    // The new key goes to the newly current English file, after its existing line.
    LanguageManager::GetLanText("新");
    EXPECT_EQ(Lan("English"), QByteArray("打开=Open\n新=新\n"));
}

TEST_F(LanguageManagerTest, ThreadsAskingForTheSameNewKeysAppendEachOnce)
{
    Start({{"English.lan", ""}, {"CurentLan", "English\n"}});
    // Eight threads ask for the same 200 keys. Every answer must equal its key, and the file must
    // end with exactly 200 distinct key=key lines. This shows that simultaneous misses of one key
    // add it only once.
    const int kThreads = 8;
    const int kKeys = 200;
    std::vector<std::thread> threads;
    std::atomic<int> wrongAnswers{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&wrongAnswers, t] {
            for (int i = 0; i < kKeys; ++i) {
                // Each thread walks the keys in its own order.
                const QString key = QString::fromUtf8("键%1").arg((i * (t + 1)) % kKeys);
                if (LanguageManager::GetLanText(key) != key)
                    ++wrongAnswers;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrongAnswers.load(), 0);

    // SkipEmptyParts drops the empty piece after the final line feed. Finding 200 lines both
    // before and after removeDuplicates shows no line was written twice.
    QStringList lines = QString::fromUtf8(Lan("English")).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), kKeys);
    lines.removeDuplicates();
    EXPECT_EQ(lines.size(), kKeys);
    for (const QString& line : lines)
        EXPECT_TRUE(line.split('=').size() == 2 && line.split('=')[0] == line.split('=')[1]) << line.toStdString();
}

namespace {
class LanSelectTest : public LanguageManagerTest
{
protected:
    void SetUp() override
    {
        LanguageManagerTest::SetUp();
        // The current language is written with spaces around it, so any rewrite of CurentLan
        // shows: a stored choice ends with no spaces.
        Start({{"Deutsch.lan", ""}, {"CurentLan", "  English \n"}});
    }
    // Widgets are found by object name, so these tests rely on the names comboBoxLan, pushButtonOK
    // and pushButtonCancel.
    QComboBox* Combo(LanSelect& dialog) { return dialog.findChild<QComboBox*>("comboBoxLan"); }
    QPushButton* Button(LanSelect& dialog, const char* name) { return dialog.findChild<QPushButton*>(name); }
};
}

TEST_F(LanSelectTest, ListsTheLanguagesWithTheCurrentOneSelected)
{
    LanSelect dialog;
    QStringList items;
    for (int i = 0; i < Combo(dialog)->count(); ++i)
        items << Combo(dialog)->itemText(i);
    // English is listed although only Deutsch.lan was written, because it is one of the default
    // languages.
    EXPECT_EQ(items, (QStringList{"Deutsch", "English", kChinese}));
    EXPECT_EQ(Combo(dialog)->currentText(), "English");
}

TEST_F(LanSelectTest, ConfirmingAnotherLanguageStoresItAndSaysSo)
{
    ModalAnswers answers;
    // One Ok answer is queued for the confirmation box that should follow a stored change.
    answers.AnswerNextBox(QMessageBox::Ok);
    LanSelect dialog;
    Combo(dialog)->setCurrentText("Deutsch");
    Button(dialog, "pushButtonOK")->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ReadFile("Language/CurentLan"), "Deutsch\n");
    EXPECT_EQ(LanguageManager::GetCurrentLan(), "Deutsch");
    const auto asked = answers.AskedBoxes();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].request.title, QString::fromUtf8("设置成功"));
    EXPECT_EQ(asked[0].request.text, QString::fromUtf8("语言设置成功,重启后生效"));
}

TEST_F(LanSelectTest, ConfirmingTheSameLanguageOrCancellingChangesNothing)
{
    // No answers are queued, because neither case below should raise a box.
    ModalAnswers answers;
    {
        LanSelect dialog;
        // OK with the combo still on English, the current language, accepts the dialog without
        // rewriting CurentLan.
        Button(dialog, "pushButtonOK")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        LanSelect dialog;
        Combo(dialog)->setCurrentText("Deutsch");
        Button(dialog, "pushButtonCancel")->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
    // The surrounding spaces are still there, so neither dialog wrote the file.
    EXPECT_EQ(ReadFile("Language/CurentLan"), "  English \n");
    EXPECT_EQ(LanguageManager::GetCurrentLan(), "English");
}

TEST_F(LanSelectTest, EnterConfirmsTheLanguagePickedAndClosingChangesNothing)
{
    ModalAnswers answers;
    {
        LanSelect dialog;
        ASSERT_TRUE(Activate(dialog));
        // Key_Up moves from English to the entry above it, Deutsch. Closing the window must then
        // count as a rejection.
        QTest::keyClick(Combo(dialog), Qt::Key_Up);
        ASSERT_EQ(Combo(dialog)->currentText(), "Deutsch");
        dialog.close();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(ReadFile("Language/CurentLan"), "  English \n");
    EXPECT_EQ(LanguageManager::GetCurrentLan(), "English");

    answers.AnswerNextBox(QMessageBox::Ok);
    LanSelect dialog;
    ASSERT_TRUE(Activate(dialog));
    QTest::keyClick(Combo(dialog), Qt::Key_Up);
    // Return in the combo box must press OK, which stores Deutsch and raises exactly one
    // confirmation.
    QTest::keyClick(Combo(dialog), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ReadFile("Language/CurentLan"), "Deutsch\n");
    EXPECT_EQ(answers.AskedBoxes().size(), 1);
}

TEST_F(LanSelectTest, AnUntouchedOkKeepsACurrentLanguageWithoutAFile)
{
    // Klingon has no file, so no combo entry matches and currentIndex is -1. OK must then keep
    // both the file and the current language and show no box.
    ASSERT_TRUE(WriteFile("Language/CurentLan", "Klingon\n"));
    LanguageManager::InitLanInstance();
    ModalAnswers answers;
    LanSelect dialog;
    EXPECT_EQ(Combo(dialog)->currentIndex(), -1);
    Button(dialog, "pushButtonOK")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
    EXPECT_EQ(ReadFile("Language/CurentLan"), "Klingon\n");
    EXPECT_EQ(LanguageManager::GetCurrentLan(), "Klingon");
}

// A choice the file does not take: the operator is told instead of "设置成功",
// the language stays, and the dialog keeps the choice for another try.
TEST_F(LanSelectTest, AChoiceNotStoredIsReportedAndKeptForAnotherTry)
{
    ModalAnswers answers;
    // Every box is answered Ok because two are expected: the failure first, then the success on
    // the retry.
    answers.AnswerBoxesWith([](const MessageBoxRequest&) { return int(QMessageBox::Ok); });
    LanSelect dialog;
    Combo(dialog)->setCurrentText("Deutsch");
    {
        // While this scope is open, writes in the Language folder are expected to fail. The first
        // click therefore cannot store the choice, and the scope ends before the retry.
        FullDisk full(dir.filePath("Language"));
        Button(dialog, "pushButtonOK")->click();
    }
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    EXPECT_EQ(answers.AskedBoxes()[0].request.title, QString::fromUtf8("保存"));
    EXPECT_EQ(answers.AskedBoxes()[0].request.text, QString::fromUtf8("保存失败:CurentLan"));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Combo(dialog)->currentText(), "Deutsch");
    // The failed write leaves the in-memory language and the file as they were. The dialog stays
    // open with Deutsch still chosen.
    EXPECT_EQ(LanguageManager::GetCurrentLan(), "English");
    EXPECT_EQ(ReadFile("Language/CurentLan"), "  English \n");

    Button(dialog, "pushButtonOK")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(LanguageManager::GetCurrentLan(), "Deutsch");
    EXPECT_EQ(answers.AskedBoxes().size(), 2);
    EXPECT_EQ(answers.AskedBoxes()[1].request.title, QString::fromUtf8("设置成功"));
}


TEST_F(LanguageManagerTest, AKeyAfterALastLineWithoutLineFeedGetsALineOfItsOwn)
{
    // English.lan ends without a line feed. The append must add one first, or the result would
    // read 打开=Open应用=应用 on one line.
    Start({{"English.lan", "打开=Open"}, {"CurentLan", "English\n"}});
    EXPECT_EQ(LanguageManager::GetLanText("应用"), QString::fromUtf8("应用"));
    EXPECT_EQ(Lan("English"), QByteArray("打开=Open\n应用=应用\n"));

    // The next start keeps the translation and knows the key.
    LanguageManager::InitLanInstance();
    EXPECT_EQ(LanguageManager::GetLanText("打开"), "Open");
    EXPECT_EQ(LanguageManager::GetLanText("应用"), QString::fromUtf8("应用"));
    // The key is now found in the table, so asking for it again leaves the file unchanged.
    EXPECT_EQ(Lan("English"), QByteArray("打开=Open\n应用=应用\n"));
}

// A fresh installation, or an update that adds texts: the windows of a start
// ask for every text the language file lacks, a write of the file each cost
// a disk sync each before the window showed.
TEST_F(LanguageManagerTest, AStartAddsItsTextsToTheLanguageFileInAFewWrites)
{
    // The folder starts with no files, so this start creates the defaults and Chinese is current.
    ASSERT_TRUE(FolderFiles().isEmpty());
    // Writes to each file in the Language folder are counted from here on, including those made by
    // InitLanInstance.
    FileWrites writes(dir.filePath("Language"));
    LanguageManager::InitLanInstance();
    const int kTexts = 221;
    // All 221 lookups run without processing events, so their appends fall into one turn, which
    // Lan then lets run.
    for (int i = 0; i < kTexts; ++i)
        LanguageManager::GetLanText(QString::fromUtf8("文本%1").arg(i));
    const QStringList lines = QString::fromUtf8(Lan(kChinese)).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), kTexts);
    const int made = writes.Of(kChinese + ".lan");
    EXPECT_GE(made, 1) << "the writes are seen";
    EXPECT_LE(made, 2) << "made empty, then the turn's texts at once";

    // Asked for again in a later turn, a new text is appended in its own write.
    LanguageManager::GetLanText(QString::fromUtf8("后来的"));
    EXPECT_TRUE(Lan(kChinese).endsWith(QString::fromUtf8("后来的=后来的\n").toUtf8()));
    // The single key asked after the earlier turn was flushed costs exactly one more write.
    EXPECT_EQ(writes.Of(kChinese + ".lan"), made + 1);
}

// The language window changes nothing however it ends, and Enter in any of
// its fields presses nothing but its OK.
TEST_F(LanSelectTest, EveryEndLeavesTheChoiceAndEnterPressesOnlyOk)
{
    ModalAnswers answers;
    // For every way of ending the window with Deutsch chosen, the window must not be accepted and
    // CurentLan must keep its spaces.
    for (const DialogRules::WindowEnd way : DialogRules::EveryWindowEnd()) {
        SCOPED_TRACE(DialogRules::EndName(way));
        LanSelect dialog;
        ASSERT_TRUE(Activate(dialog));
        Combo(dialog)->setCurrentText("Deutsch");
        DialogRules::End(dialog, way);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(ReadFile("Language/CurentLan"), "  English \n");
        EXPECT_EQ(LanguageManager::GetCurrentLan(), "English");
    }
    LanSelect dialog;
    ASSERT_TRUE(Activate(dialog));
    const QList<QWidget*> fields = DialogRules::EnterFields(dialog);
    ASSERT_FALSE(fields.isEmpty());
    for (QWidget* field : fields) {
        // In each field where Enter can act, the only button Enter may press is OK.
        EXPECT_EQ(DialogRules::ButtonsEnterPresses(dialog, field), QStringList{"pushButtonOK"})
            << qPrintable(field->objectName());
    }
    EXPECT_TRUE(answers.AskedBoxes().isEmpty()) << "the same language confirmed says nothing";
}
