// The main window's open documents: new, open, save, save as, closing, the
// open-document list "RecentFile.of" across starts, host-sent documents and
// the manual tab's switch.

#include "DocumentsFixture.h"

#include "FullDisk.h"

#include "LayerParamEx.h"
#include "MarkLog.h"
#include "StatuseView.h"

#include <QTabWidget>
#include <QTest>

namespace {

// Every test here runs with the authority section switched off, so actions are not limited by who
// is logged in, and Restart stands for quitting and starting again against the same document
// folder.
class DocumentsTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        // Written after the base SetUp and before any StartWindow, so each window these tests
        // start reads this setting.
        WriteUiSettings("[Authority]\nEnable=0\n");
    }

    // ClearMainWnd drops the running window and StartWindow builds a fresh one, which reads
    // "RecentFile.of" again; that is how the tests check what survives a start.
    MainWindow* Restart()
    {
        MainWindow::ClearMainWnd();
        return StartWindow();
    }

    // Reads the status view's list row by row, in order, so a test can look for one message among
    // all that were reported.
    QStringList StatusLines()
    {
        auto* list = MainWindow::Instance()->findChild<StatuseView*>()->findChild<QListWidget*>("listWidget");
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
};

TEST_F(DocumentsTest, NewWritesTheEmptyDocumentListsItCurrentAndRecordsIt)
{
    // The reference is written and removed before the window starts, so the window never sees
    // "empty-reference" in its folder and a new document can be compared byte for byte.
    const QByteArray empty = EmptyDocument();
    StartWindow();
    New("a");
    EXPECT_EQ(DocBytes("a"), empty);
    EXPECT_EQ(Rows(), QStringList{"a"});
    // The file list's label puts a space before the name.
    EXPECT_EQ(FileList()->findChild<QLabel*>("label")->text(), " a");
    EXPECT_EQ(Current(), "a");
    // The open-document list holds a count line, then one name per line: one document "a" gives
    // "1\na\n".
    EXPECT_EQ(Recent(), "1\na\n");
    EXPECT_TRUE(Action("actionSaveFile")->isEnabled());
}

TEST_F(DocumentsTest, WhatIsOpenAtShutdownReopensAtTheNextStartTheLastCurrent)
{
    MainWindow* window = StartWindow();
    New("a");
    New("b");
    // A host sync with empty text and a new name makes and opens a third document, "Plan".
    ASSERT_TRUE(window->SyncFileData(QString(), "Plan"));
    window->SetCurDoc(0);
    // "a" was made current before the restart, yet afterwards "Plan", the last name in the list,
    // is current, and the list keeps the opening order.
    Restart();
    EXPECT_EQ(Rows(), (QStringList{"a", "b", "Plan"}));
    EXPECT_EQ(Current(), "Plan");
    EXPECT_EQ(Recent(), "3\na\nb\nPlan\n");
}

TEST_F(DocumentsTest, TheRecentListOpensWhatItNamesAsStoredOnceAndNothingOutsideTheFolder)
{
    struct Case {
        const char* recent;
        QStringList files;
        QStringList rows;
        const char* recentAfter;  // null: unchanged
    };
    // Worked cases: a duplicate "abc" opens once and the list is rewritten as "1\nabc\n"; "ABC "
    // opens "ABC.mkf" as "ABC", but with only "abc.mkf" present nothing opens and the list is left
    // alone; a missing name is dropped; a count that is no number opens nothing; a count of
    // 2000000000 reads only the two names present; path-like names open nothing.
    const Case cases[] = {
        {"2\nabc\nabc\n", {"abc"}, {"abc"}, "1\nabc\n"},
        {"1\nABC \n", {"ABC"}, {"ABC"}, "1\nABC\n"},
        {"1\nABC \n", {"abc"}, {}, nullptr},
        {"2\nmissing\nabc\n", {"abc"}, {"abc"}, "1\nabc\n"},
        {"x\nabc\n", {"abc"}, {}, nullptr},
        {"2000000000\nabc\ndef\n", {"abc", "def"}, {"abc", "def"}, "2\nabc\ndef\n"},
        {"3\n../a\na/b\n.\n", {}, {}, nullptr},
    };
    // Documents a name could reach outside "MarkFile".
    ASSERT_TRUE(Env().Dir().writeFile("a.mkf", "outside"));
    // Files that "a/b", "../a" or "." could reach if a name were taken as a path, one inside a
    // subfolder of "MarkFile" and one beside it.
    ASSERT_TRUE(QDir().mkpath(Path("MarkFile/a")));
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/a/b.mkf", "inside a folder"));
    // Each case gets its own window and removes its documents after the window is gone, so no case
    // sees another's files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recent);
        for (const QString& name : c.files)
            WriteDoc(name, EmptyDocument());
        ASSERT_TRUE(Env().Dir().writeFile("MarkFile/RecentFile.of", c.recent));
        StartWindow();
        EXPECT_EQ(Rows(), c.rows);
        // A null recentAfter means the file must still hold exactly the bytes written for the
        // case.
        EXPECT_EQ(Recent(), c.recentAfter ? QByteArray(c.recentAfter) : QByteArray(c.recent));
        MainWindow::ClearMainWnd();
        for (const QString& name : c.files)
            QFile::remove(Path("MarkFile/" + name + ".mkf"));
    }
    // The files a name could have reached still hold their own bytes.
    EXPECT_EQ(Env().Dir().readFile("a.mkf"), "outside");
    EXPECT_EQ(Env().Dir().readFile("MarkFile/a/b.mkf"), "inside a folder");
    QFile::remove(Path("a.mkf"));
}

TEST_F(DocumentsTest, OpeningAnOpenDocumentActivatesItAndAMissingOneOpensNothingSilently)
{
    WriteDoc("a", EmptyDocument());
    WriteDoc("b", EmptyDocument());
    MainWindow* window = StartWindow();
    window->OpenFile("a");
    window->OpenFile("b");
    QRulerView* a = window->GetDoc("a");
    a->AddMarkPoint(QPointF(1, 1));
    // "a" already holds an unsaved point; opening it again must activate the same view, not read
    // the file over it.
    window->OpenFile("a");
    EXPECT_EQ(Current(), "a");
    EXPECT_EQ(window->GetDoc("a"), a);
    EXPECT_EQ(a->GetMarkTools()->Size(), 1) << "not read again";
    // A name with no file on disk adds no row and asks no box.
    window->OpenFile("missing");
    EXPECT_EQ(Rows(), (QStringList{"a", "b"}));
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
}

TEST_F(DocumentsTest, UnreadableDocumentsGetNoViewAreReportedAndStayByteForByte)
{
    // A folder named like a document and a 40-byte file with no sections: neither can be read as a
    // document.
    ASSERT_TRUE(QDir().mkpath(Path("MarkFile/u.mkf")));
    const QByteArray noSections(40, 'z');
    WriteDoc("w", noSections);
    WriteDoc("ok", EmptyDocument());
    ASSERT_TRUE(Env().Dir().writeFile("MarkFile/RecentFile.of", "3\nu\nw\nok\n"));
    MainWindow* window = StartWindow();
    EXPECT_EQ(Rows(), QStringList{"ok"});
    const QString unreadable = QString::fromUtf8("文档无法读取:");
    // Both failures land in the status view, and the one with a file also goes to the error log.
    EXPECT_TRUE(StatusLines().contains(unreadable + "u"));
    EXPECT_TRUE(StatusLines().contains(unreadable + "w"));
    EXPECT_TRUE(ErrorLog().contains(unreadable + "w"));

    // The box is modal, so its answer is queued before the call that raises it.
    answers.AnswerNextBox(QMessageBox::Ok);
    window->OpenFile("w");
    EXPECT_EQ(Boxes(), QStringList{QString::fromUtf8("错误/") + unreadable + "w"});
    EXPECT_EQ(Rows(), QStringList{"ok"});

    answers.AnswerNextBox(QMessageBox::Ok);
    // Save all and a restart must leave both unreadable names as they were: the bytes of "w" and
    // the folder "u.mkf".
    Action("actionSaveAll")->trigger();
    Restart();
    EXPECT_EQ(DocBytes("w"), noSections);
    EXPECT_TRUE(QFileInfo(Path("MarkFile/u.mkf")).isDir());
}

TEST_F(DocumentsTest, ActivatingInCentralControlWithoutWaveformsSwitchesThePowerCurvesOff)
{
    MainWindow* window = StartWindow();
    // SystemParam is shared by every test, so the work mode set here is set back to 0 at the end.
    SystemParam::Instance()->SetWorkMode(2);
    SystemParam::Instance()->SetEnableWaveForm(0);
    New("a");
    New("b");
    // A pointer into the layer data of "a" itself, so the checks after SetCurDoc see what
    // activating it changed.
    LayerData* layers = window->GetDoc("a")->GetLayerParams()->GetLayerData();
    for (int n = 0; n < LayerParamEx::LayerCount; ++n)
        layers[n].IsEditPower_ListPoint = layers[n].IsEditPower_ListLine = 1;
    ASSERT_TRUE(window->SetCurDoc(0));
    for (int n = 0; n < LayerParamEx::LayerCount; ++n) {
        EXPECT_EQ(layers[n].IsEditPower_ListPoint, 0) << n;
        EXPECT_EQ(layers[n].IsEditPower_ListLine, 0) << n;
    }
    SystemParam::Instance()->SetWorkMode(0);
}

TEST_F(DocumentsTest, TheRowButtonKeepsClosesUnwrittenOrWritesThenCloses)
{
    struct Case {
        QMessageBox::StandardButton answer;
        bool stays;
        bool written;
    };
    // Cancel keeps the document, No closes it without writing, Yes writes it and then closes it.
    const Case cases[] = {{QMessageBox::Cancel, true, false}, {QMessageBox::No, false, false}, {QMessageBox::Yes, false, true}};
    MainWindow* window = StartWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        New("a");
        // Taken right after New, before the point is added, so any difference afterwards means the
        // close wrote the document.
        const QByteArray before = DocBytes("a");
        window->GetDoc("a")->AddMarkPoint(QPointF(2, 3));
        answers.AnswerNextBox(c.answer);
        FileList()->findChild<QPushButton*>("pushButton")->click();
        const MessageBoxRequest asked = answers.AskedBoxes().last().request;
        EXPECT_EQ(asked.title, QString::fromUtf8("删除文档"));
        EXPECT_EQ(asked.text, QString::fromUtf8("是否保存当前文档"));
        EXPECT_EQ(window->IsFileOpened("a"), c.stays);
        EXPECT_EQ(Rows().size(), c.stays ? 1 : 0);
        EXPECT_EQ(DocBytes("a") != before, c.written);
        // A kept document is closed here so the next case starts with nothing open; the list then
        // counts 0.
        if (c.stays)
            window->CloseFile("a");
        EXPECT_EQ(Recent(), "0\n");
        QFile::remove(Path("MarkFile/a.mkf"));
    }
}

TEST_F(DocumentsTest, ClosingMovesTheCurrentDocumentUpThenDownThenToNone)
{
    MainWindow* window = StartWindow();
    for (const char* name : {"a", "b", "c"})
        New(name);
    // Index 3 is past the three documents, so it is refused and "c" stays current.
    EXPECT_FALSE(window->SetCurDoc(3));
    EXPECT_EQ(Current(), "c");
    ASSERT_TRUE(window->SetCurDoc(1));
    // Closing "b" at index 1 makes the row above, "a", current; closing the first row "a" makes
    // the next, "c", current; closing the last leaves none.
    window->CloseFile("b");
    EXPECT_EQ(Current(), "a");
    window->CloseFile("a");
    EXPECT_EQ(Current(), "c");
    window->CloseFile("c");
    EXPECT_EQ(Current(), "<none>");
    EXPECT_TRUE(window->GetDocs().isEmpty());
    EXPECT_TRUE(Action("action_NewFile")->isEnabled());
    EXPECT_TRUE(Action("actionOpenFlie")->isEnabled());
    EXPECT_FALSE(Action("actionSaveFile")->isEnabled());
    EXPECT_EQ(Recent(), "0\n");
}

TEST_F(DocumentsTest, UpAndDownMoveRowsAndViewsButNotTheCurrentDocumentOrTheRecentOrder)
{
    MainWindow* window = StartWindow();
    New("a");
    New("b");
    QListWidget* list = FileList()->ListWidget();
    // The new document "b" is the last row, so Down has nowhere to go.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(Rows(), (QStringList{"a", "b"})) << "Down on the last row";
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(Rows(), (QStringList{"b", "a"}));
    EXPECT_EQ(Current(), "b");
    // The views are reordered along with the rows, while "RecentFile.of" keeps the order the
    // documents were opened in.
    EXPECT_EQ(window->GetDocs().first()->GetFileName(), "b");
    EXPECT_EQ(Recent(), "2\na\nb\n");
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(Rows(), (QStringList{"b", "a"})) << "Up on the first row";

    WriteUiSettings("[Authority]\nEnable=1\n");
    // SystemParam::Init reads the settings again, so the authority switch turned on above takes
    // effect in the running window.
    SystemParam::Init();
    LogInUser([](Authority& rights) { rights.m_bEditMarkTool = false; });
    // Makes "a", now the second row, current, so Up would move it if the right allowed it.
    window->SetCurDoc(1);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(Rows(), (QStringList{"b", "a"})) << "without the edit right";
}

TEST_F(DocumentsTest, SavingConfirmsSuccessAlsoWithNothingOpen)
{
    StartWindow();
    answers.AnswerNextBox(QMessageBox::Ok);
    // Save all with no document open still asks the success box, and both saves ask the same one.
    Action("actionSaveAll")->trigger();
    New("a");
    answers.AnswerNextBox(QMessageBox::Ok);
    Action("actionSaveFile")->trigger();
    const QString saved = QString::fromUtf8("保存/保存成功");
    EXPECT_EQ(Boxes(), (QStringList{saved, saved}));
}

TEST_F(DocumentsTest, FailedSavesAreReportedAndKeepTheOldFilesTheNamesAndTheWindow)
{
    MainWindow* window = StartWindow();
    New("a");
    New("b");
    window->GetDoc("a")->AddMarkPoint(QPointF(1, 1));
    const QByteArray before = DocBytes("a");
    // Every box is answered Ok, so each failure box returns and its text is left for the checks.
    answers.AnswerBoxesWith([](const MessageBoxRequest&) { return int(QMessageBox::Ok); });
    const QString failed = QString::fromUtf8("保存/保存失败:");

    // The document folder gone: Save all names both.
    ASSERT_TRUE(QDir().rename(Path("MarkFile"), Path("MarkFile.away")));
    // With the folder renamed away both writes fail, and one box names them joined by a comma:
    // "a,b".
    Action("actionSaveAll")->trigger();
    // The folder is put back before any check, so "a" can be read and later steps can write again.
    ASSERT_TRUE(QDir().rename(Path("MarkFile.away"), Path("MarkFile")));
    EXPECT_EQ(Boxes().last(), failed + "a,b");
    EXPECT_EQ(DocBytes("a"), before);

    // A folder in the way of Save as: the document keeps its name.
    ASSERT_TRUE(QDir().mkpath(Path("MarkFile/c.mkf")));
    window->SetCurDoc(0);
    answers.AnswerNextDialog(TypeName("c"));
    Action("actionSaveAs")->trigger();
    EXPECT_EQ(Boxes().last(), failed + "c");
    EXPECT_EQ(Current(), "a");
    EXPECT_EQ(Rows(), (QStringList{"a", "b"}));
    EXPECT_EQ(Recent(), "2\na\nb\n");

    // New onto it attaches nothing.
    answers.AnswerNextDialog(TypeName("c"));
    Action("action_NewFile")->trigger();
    EXPECT_EQ(Boxes().last(), failed + "c");
    EXPECT_EQ(Rows(), (QStringList{"a", "b"}));

    // Close with Yes whose save fails leaves everything as it was.
    ASSERT_TRUE(QDir().rename(Path("MarkFile"), Path("MarkFile.away")));
    window->SetCurDoc(0);
    answers.AnswerNextBox(QMessageBox::Yes);
    // The first row's button belongs to "a", the current document; Yes has it saved first, and
    // that save fails.
    FileList()->findChildren<QPushButton*>("pushButton").first()->click();
    ASSERT_TRUE(QDir().rename(Path("MarkFile.away"), Path("MarkFile")));
    EXPECT_EQ(Boxes().last(), failed + "a");
    EXPECT_EQ(Rows(), (QStringList{"a", "b"}));
    EXPECT_EQ(Current(), "a");
    EXPECT_EQ(window->GetDocs().size(), 2);
    // No step of this test may have shown the success box.
    for (const QString& box : Boxes())
        EXPECT_NE(box, QString::fromUtf8("保存/保存成功"));
}

TEST_F(DocumentsTest, SaveAsRenamesInPlaceAndRefusesAnotherOpenName)
{
    MainWindow* window = StartWindow();
    New("a");
    New("x");
    window->SetCurDoc(0);
    answers.AnswerNextDialog(TypeName("b"));
    answers.AnswerNextBox(QMessageBox::Ok);
    // Save as renames the current row in place; the old file stays on disk next to the new one.
    Action("actionSaveAs")->trigger();
    EXPECT_EQ(Rows(), (QStringList{"b", "x"}));
    EXPECT_EQ(Recent(), "2\nb\nx\n");
    EXPECT_TRUE(QFile::exists(Path("MarkFile/a.mkf")));
    EXPECT_TRUE(QFile::exists(Path("MarkFile/b.mkf")));

    // Another open name, by save as and by new: refused after the dialog.
    const QString refused = QString::fromUtf8("错误/文档已打开:x");
    // The answers are consumed in order: the name, Yes to overwrite the listed file, then Ok on
    // the refusal box.
    answers.AnswerNextDialog(TypeName("x"));
    answers.AnswerNextBox(QMessageBox::Yes);  // overwrite the listed file
    answers.AnswerNextBox(QMessageBox::Ok);
    Action("actionSaveAs")->trigger();
    EXPECT_EQ(Boxes().last(), refused);
    answers.AnswerNextDialog(TypeName("x"));
    answers.AnswerNextBox(QMessageBox::Yes);
    answers.AnswerNextBox(QMessageBox::Ok);
    Action("action_NewFile")->trigger();
    EXPECT_EQ(Boxes().last(), refused);
    EXPECT_EQ(Rows(), (QStringList{"b", "x"}));

    // Its own name saves it.
    answers.AnswerNextDialog(TypeName("b"));
    answers.AnswerNextBox(QMessageBox::Yes);
    answers.AnswerNextBox(QMessageBox::Ok);
    Action("actionSaveAs")->trigger();
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("保存/保存成功"));
    EXPECT_EQ(Rows(), (QStringList{"b", "x"}));
}

TEST_F(DocumentsTest, HostSyncTakesTextAsTheFileReaderDoesAndKeepsTheStoredDocumentOtherwise)
{
    MainWindow* window = StartWindow();
    ASSERT_TRUE(window->SyncFileData(QString(), "Plan"));
    window->GetDoc("Plan")->AddMarkPoint(QPointF(1, 1));
    ASSERT_TRUE(window->GetDoc("Plan")->SaveDoc());
    const QByteArray stored = DocBytes("Plan");
    // The offset of the layer section; greater than 0 shows other sections come before it, so
    // mid(layers) keeps the layer section alone.
    const int layers = stored.indexOf("LayerParamExBeg");
    ASSERT_GT(layers, 0);
    struct Case {
        const char* name;
        QByteArray text;
        bool synced;
    };
    // Text is accepted only when each begin and end marker stands on a line of its own, the end
    // after its begin; a whole document or the layer block alone passes.
    const Case cases[] = {
        {"a document", stored, true},
        {"the layer block alone", stored.mid(layers), true},
        {"a begin without its end", "MarkShapeBeg\n1\n", false},
        {"markers inside lines", "x MarkShapeBeg\nMarkShapeEnd x\nLayerParamExBeg \nLayerParamExEnd\n", false},
        {"the end before the begin", "LayerParamExEnd\nLayerParamExBeg\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing everything and writing the stored bytes again puts each case back at "Plan"
        // closed and on disk.
        window->CloseAllFile();
        WriteDoc("Plan", stored);
        // Counting the canvases shows whether the sync made a view, apart from what IsFileOpened
        // says.
        const int views = window->findChildren<QRulerView*>().size();
        EXPECT_EQ(window->SyncFileData(QString::fromUtf8(c.text), "Plan"), c.synced);
        EXPECT_EQ(window->IsFileOpened("Plan"), c.synced);
        EXPECT_EQ(window->findChildren<QRulerView*>().size(), views + (c.synced ? 1 : 0));
        if (!c.synced) {
            // A refused text leaves the file on disk as it was.
            EXPECT_EQ(DocBytes("Plan"), stored);
        }
    }
}

TEST_F(DocumentsTest, HostSyncSavesAndOpensGoodNamesAndLeavesNoViewOtherwise)
{
    MainWindow* window = StartWindow();
    ASSERT_TRUE(QDir().mkpath(Path("MarkFile/blocked.mkf")));
    struct Case {
        const char* name;
        bool result;
    };
    // Good names are saved and opened; an empty name, a path leaving the folder and a name blocked
    // by a folder are refused without a view.
    const Case cases[] = {{"x", true}, {"Plan", true}, {"", false}, {"../x", false}, {"blocked", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int views = window->findChildren<QRulerView*>().size();
        EXPECT_EQ(window->SyncFileData(QString(), c.name), c.result);
        EXPECT_EQ(window->findChildren<QRulerView*>().size(), views + (c.result ? 1 : 0));
        EXPECT_EQ(window->IsFileOpened(c.name), c.result);
    }
    EXPECT_EQ(DocBytes("x"), EmptyDocument());
    EXPECT_TRUE(QFile::exists(Path("MarkFile/Plan.mkf")));
    // "../x" must not have been written beside "MarkFile".
    EXPECT_FALSE(QFile::exists(Path("x.mkf")));
    EXPECT_TRUE(ErrorLog().contains("blocked"));
    // A host sync never asks a box, even when it fails.
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
}

TEST_F(DocumentsTest, TheManualTabFollowsShowDocIni)
{
    // The base SetUp removed "ShowDoc.ini", so the first pass has no file and the second reads
    // "0"; both keep the last tab hidden.
    for (const char* content : {static_cast<const char*>(nullptr), "0\n"}) {
        if (content) {
            ASSERT_TRUE(Env().Dir().writeFile("ini/ShowDoc.ini", content));
        }
        MainWindow* window = StartWindow();
        auto* tabs = window->findChild<QTabWidget*>("tabWidgetMian");
        EXPECT_FALSE(tabs->isTabVisible(tabs->count() - 1));
        EXPECT_FALSE(Action("actionShowDoc")->isChecked());
        MainWindow::ClearMainWnd();
    }
    MainWindow* window = StartWindow();
    // Triggering the action shows the tab and writes "1\n" to the file.
    Action("actionShowDoc")->trigger();
    auto* tabs = window->findChild<QTabWidget*>("tabWidgetMian");
    EXPECT_TRUE(tabs->isTabVisible(tabs->count() - 1));
    EXPECT_EQ(Env().Dir().readFile("ini/ShowDoc.ini"), "1\n");
}

TEST_F(DocumentsTest, TheBackgroundPictureIsCopiedIntoRes)
{
    StartWindow();
    ASSERT_TRUE(Env().Dir().writeFile("picked.png", "picture bytes"));
    ASSERT_TRUE(Env().Dir().writeFile("Res/background.png", "old"));
    answers.AnswerNextOpenFile(Path("picked.png"));
    Action("actionSetBackImage")->trigger();
    EXPECT_EQ(Env().Dir().readFile("Res/background.png"), "picture bytes");
    // The filter handed to the open-file dialog is part of what is checked.
    EXPECT_EQ(answers.AskedOpenFiles().last().filter, "images(*.png *jpeg *bmp);;All files(*.*)");
    // An empty name, as from a cancelled dialog, leaves the copied picture as it was.
    answers.AnswerNextOpenFile(QString());
    Action("actionSetBackImage")->trigger();
    EXPECT_EQ(Env().Dir().readFile("Res/background.png"), "picture bytes");
    QFile::remove(Path("picked.png"));
}

// The old picture goes only when the new one is whole in its place.
TEST_F(DocumentsTest, ABackgroundPictureTheDiskRefusesIsShownAndTheOldOneStays)
{
    StartWindow();
    ASSERT_TRUE(Env().Dir().writeFile("picked.png", "the new picture, more bytes than the disk takes"));
    ASSERT_TRUE(Env().Dir().writeFile("Res/background.png", "old"));
    answers.AnswerNextOpenFile(Path("picked.png"));
    answers.AnswerNextBox(QMessageBox::Ok);
    bool onlyFolder = false;
    {
        // The disk stays full for "Res" only inside this block; the object goes at the closing
        // brace, before the file is read back.
        const FullDisk disk(Path("Res"));
        onlyFolder = disk.OnlyFolder();
        Action("actionSetBackImage")->trigger();
    }
    EXPECT_EQ(Env().Dir().readFile("Res/background.png"), "old");
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("保存/保存失败:background.png"));
    // The log is checked only when the full disk was limited to that folder, as disk.OnlyFolder()
    // reported.
    if (onlyFolder)
        EXPECT_EQ(ErrorLog().count("background.png cannot be written"), 1) << ErrorLog().toStdString();
    QFile::remove(Path("picked.png"));
}

}
