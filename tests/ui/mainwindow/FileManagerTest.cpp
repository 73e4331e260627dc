// The mark-file manager: its modes, the names it lists and takes, deleting,
// and the backup-name dialog it asks.

#include "DocumentsFixture.h"

#include "BackUpName.h"
#include "FileManager.h"

#include <QCheckBox>

namespace {

// SetUp starts the window, so MainWindow::Instance() is a valid parent for every dialog built
// here.
class FileManagerTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        WriteUiSettings("[Authority]\nEnable=0\n");
        StartWindow();
    }

    // Type fills the name field by default; BackUpName dialogs pass "lineEditName" instead.
    static void Type(QDialog& dialog, const QString& text, const char* field = "lineEditAddFileName")
    {
        dialog.findChild<QLineEdit*>(field)->setText(text);
    }
    // click() emits clicked just as a user's press would, so the dialog's OK and delete handlers
    // run.
    static void Press(QDialog& dialog, const char* button) { dialog.findChild<QPushButton*>(button)->click(); }
    static QStringList Listed(QDialog& dialog)
    {
        auto* list = dialog.findChild<QListWidget*>("listWidget");
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
};

TEST_F(FileManagerTest, EachModeShowsItsWidgetsAndTitle)
{
    struct Case {
        FileManagerType mode;
        const char* title;
        // "field" means the name edit is shown, and "manage" means the delete, backup and import
        // buttons are shown.
        bool field, manage;
    };
    const Case cases[] = {{FileManagerNew, "新建文档", true, false},
                          {FileManagerOpen, "打开文档", false, false},
                          {FileManagerManage, "文档管理", false, true},
                          {FileManagerSaveAs, "另存为", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        for (MarkFileType kind : {MarkFileDocument, MarkFileMultiDoc}) {
            FileManager dialog(MainWindow::Instance(), c.mode, kind);
            EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.title));
            // isHidden is checked rather than isVisible because the dialog is never shown, and
            // isVisible would be false for every widget.
            EXPECT_EQ(!dialog.findChild<QLineEdit*>("lineEditAddFileName")->isHidden(), c.field);
            for (const char* button : {"pushButtonDeleteSelectFile", "pushButtonBackUpSelectFile", "pushButtonImportFile"})
                EXPECT_EQ(!dialog.findChild<QPushButton*>(button)->isHidden(), c.manage) << button;
            EXPECT_EQ(dialog.findChild<QPushButton*>("pushButtonBackUpSelectFile")->text(), QString::fromUtf8("备份文档"));
        }
    }
    EXPECT_TRUE(QFileInfo(Path("MarkFile/MultiDocMarkFile")).isDir());
}

TEST_F(FileManagerTest, ListsDocumentsByTheirStoredNamesAndOpensThem)
{
    // Only the lower-case .mkf files are listed, by base name, so "Plan.MKF" and "RecentFile.of"
    // are left out.
    for (const char* file : {"Plan.mkf", "Plan.MKF", "RecentFile.of", "x.mkf"})
        ASSERT_TRUE(Env().Dir().writeFile(QString("MarkFile/") + file, EmptyDocument()));
    FileManager dialog(MainWindow::Instance(), FileManagerOpen, MarkFileDocument);
    EXPECT_EQ(Listed(dialog), (QStringList{"Plan", "x"}));

    // The queued answer picks "Plan" in the file manager that the open action shows.
    answers.AnswerNextDialog(PickName("Plan"));
    Action("actionOpenFlie")->trigger();
    EXPECT_EQ(Current(), "Plan");
}

TEST_F(FileManagerTest, TypedNamesAreTrimmedAndLowerCasedAndBadOnesRefused)
{
    // New mode trims and lower-cases the typed name: " Part A " becomes "part a".
    FileManager dialog(MainWindow::Instance(), FileManagerNew, MarkFileDocument);
    Type(dialog, " Part A ");
    Press(dialog, "pushButtonOK");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetFileName(), "part a");

    struct Case {
        const char* typed;
        const char* text;
    };
    // The recent-file list keeps one name a line: a pasted line break
    // inside a name is refused (one at either end goes with the blanks).
    const Case cases[] = {{"  ", "请输入文档名字"}, {"a/b", "文档名字无效"}, {"..", "文档名字无效"},
                          {".", "文档名字无效"},    {"a\nb", "文档名字无效"}, {"a\rb", "文档名字无效"},
                          {"a\nMarkShapeEnd", "文档名字无效"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case uses a fresh dialog, so one case's result cannot carry over to the next. The
        // queued Ok answers the error box, whose title and text are then compared.
        FileManager refusing(MainWindow::Instance(), FileManagerSaveAs, MarkFileDocument);
        answers.AnswerNextBox(QMessageBox::Ok);
        Type(refusing, c.typed);
        Press(refusing, "pushButtonOK");
        EXPECT_NE(refusing.result(), QDialog::Accepted);
        EXPECT_EQ(Boxes().last(), QString::fromUtf8("错误/") + QString::fromUtf8(c.text));
    }
}

TEST_F(FileManagerTest, AListedNameAsksBeforeItIsTakenAndADoubleClickOnlyFillsTheField)
{
    // The typed "Plan" is lower-cased to "plan", which matches the written file, so the overwrite
    // question comes first. A No keeps the dialog open, and a later Yes accepts it.
    WriteDoc("plan", EmptyDocument());
    FileManager dialog(MainWindow::Instance(), FileManagerNew, MarkFileDocument);
    Type(dialog, "Plan");
    answers.AnswerNextBox(QMessageBox::No);
    Press(dialog, "pushButtonOK");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("是否覆盖/打标文件 \"plan\" 已存在"));
    answers.AnswerNextBox(QMessageBox::Yes);
    Press(dialog, "pushButtonOK");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    FileManager opening(MainWindow::Instance(), FileManagerOpen, MarkFileDocument);
    auto* list = opening.findChild<QListWidget*>("listWidget");
    // A double-click only copies the row's name into the field; it does not accept the dialog.
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(opening.findChild<QLineEdit*>("lineEditAddFileName")->text(), "plan");
    EXPECT_NE(opening.result(), QDialog::Accepted);
    // With no row current, OK is refused even though the field still reads "plan", so opening
    // depends on the list selection and not on the field.
    list->clearSelection();
    list->setCurrentRow(-1);
    answers.AnswerNextBox(QMessageBox::Ok);
    Press(opening, "pushButtonOK");
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("错误/请选择要打开的文件"));
    EXPECT_NE(opening.result(), QDialog::Accepted);
}

TEST_F(FileManagerTest, DeleteClosesAnOpenDocumentUnwrittenAndKeepsARowWhoseFileStays)
{
    MainWindow* window = MainWindow::Instance();
    New("open");
    const QByteArray written = DocBytes("open");
    // The open document gets an unsaved change; deleting it closes it and removes its file, and
    // the checks below show no file left behind.
    window->GetDoc("open")->AddMarkPoint(QPointF(1, 1));
    WriteDoc("closed", "c");
    WriteDoc("kept", "k");
    WriteDoc("stuck", "s");
    FileManager dialog(window, FileManagerManage, MarkFileDocument);
    auto* list = dialog.findChild<QListWidget*>("listWidget");
    // deleteRow makes the exactly matching row current, queues the answer to the confirmation and
    // presses delete.
    const auto deleteRow = [&](const QString& name, QMessageBox::StandardButton answer) {
        list->setCurrentItem(list->findItems(name, Qt::MatchExactly).first());
        answers.AnswerNextBox(answer);
        Press(dialog, "pushButtonDeleteSelectFile");
    };

    deleteRow("open", QMessageBox::Yes);
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("是否删除/文件已打开,是否关闭文件并删除"));
    EXPECT_FALSE(window->IsFileOpened("open"));
    EXPECT_FALSE(QFile::exists(Path("MarkFile/open.mkf")));
    Q_UNUSED(written);

    deleteRow("closed", QMessageBox::Yes);
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("是否删除/是否删除文件:closed"));
    EXPECT_FALSE(QFile::exists(Path("MarkFile/closed.mkf")));

    deleteRow("kept", QMessageBox::No);
    EXPECT_EQ(DocBytes("kept"), "k");

    // A removal that fails: a folder with content took the file's place.
    QFile::remove(Path("MarkFile/stuck.mkf"));
    // A non-empty folder in place of stuck.mkf makes the removal fail.
    ASSERT_TRUE(QDir().mkpath(Path("MarkFile/stuck.mkf/inner")));
    // Ok becomes the default answer for later boxes, so the queued Yes answers the confirmation
    // and the error box that follows gets Ok.
    answers.AnswerBoxesWith([](const MessageBoxRequest&) { return int(QMessageBox::Ok); });
    deleteRow("stuck", QMessageBox::Yes);
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("错误/删除失败:stuck"));
    // The stuck row stays because its file stays, while the open and closed rows are gone.
    EXPECT_EQ(Listed(dialog), (QStringList{"kept", "stuck"}));
}

TEST_F(FileManagerTest, BackUpNameRefusesNamesByMode)
{
    struct Case {
        bool import;
        const char* typed;
        const char* refusal;  // null: accepted
    };
    // Plain backup refuses names that already exist after trimming, case-sensitively, since "A" is
    // accepted. Import accepts only a listed name, yet refuses "." even though it is listed.
    const Case cases[] = {
        {false, " a ", "文件名已存在,请重新输入"}, {false, "A", nullptr},
        {false, "   ", "请输入备份文件名"},         {false, "..", "请输入正确的文件名"},
        {false, "x/y", "请输入正确的文件名"},       {true, "b", "请输入正确的文件名"},
        {true, ".", "请输入正确的文件名"},          {true, " a", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        BackUpName dialog({"a", ".", ".."}, nullptr, c.import);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.import ? "导入备份文件" : "备份文件"));
        // The check box is shown only in import mode.
        EXPECT_EQ(!dialog.findChild<QCheckBox*>()->isHidden(), c.import);
        if (c.refusal)
            answers.AnswerNextBox(QMessageBox::Ok);
        Type(dialog, c.typed, "lineEditName");
        Press(dialog, "pushButtonOK");
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.refusal == nullptr);
        if (c.refusal)
            EXPECT_EQ(Boxes().last(), QString::fromUtf8("错误/") + QString::fromUtf8(c.refusal));
        else
            EXPECT_EQ(dialog.FileName(), QString(c.typed).trimmed());
        // ImportConfigFile stays false whenever the box is left unchecked.
        EXPECT_FALSE(dialog.ImportConfigFile());
    }

    // A double-click on the only row fills in "a", and the checked box makes ImportConfigFile
    // true.
    BackUpName picking({"a"}, nullptr, true);
    auto* list = picking.findChild<QListWidget*>();
    emit list->itemDoubleClicked(list->item(0));
    picking.findChild<QCheckBox*>()->setChecked(true);
    Press(picking, "pushButtonOK");
    EXPECT_EQ(picking.result(), QDialog::Accepted);
    EXPECT_EQ(picking.FileName(), "a");
    EXPECT_TRUE(picking.ImportConfigFile());
}

}
