#pragma once

// The main window with its documents: each test starts from an empty
// document folder; the file dialog and the boxes are answered by the test.

#include "MainWindowFixture.h"

#include "Authority.h"
#include "FileListView.h"
#include "QRulerView.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Types the name into the file dialog's name field and presses OK; the
// dialog's result is the answer.
inline ModalAnswers::DialogAnswer TypeName(const QString& name, const char* field = "lineEditAddFileName")
{
    return [name, field](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(field)->setText(name);
        dialog.findChild<QPushButton*>("pushButtonOK")->click();
        return dialog.result();
    };
}

// Picks the listed name in the file dialog and presses OK.
inline ModalAnswers::DialogAnswer PickName(const QString& name)
{
    return [name](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>("listWidget");
        const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
        if (!found.isEmpty())
            list->setCurrentItem(found.first());
        dialog.findChild<QPushButton*>("pushButtonOK")->click();
        return dialog.result();
    };
}

// A user with every right but the ones cleared by the function, logged in.
inline void LogInLimitedUser(const std::function<void(Authority&)>& clear)
{
    auto* rights = new Authority;
    clear(*rights);
    ASSERT_TRUE(rights->SetPassWord("12"));
    ASSERT_TRUE(AuthorityManager::addUser("limited", rights));
    ASSERT_TRUE(AuthorityManager::ChangeCurrentUser("limited", "12"));
}

class DocumentsFixture : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        QFile::remove(Path("ini/ShowDoc.ini"));
    }

    QString Path(const QString& relative) { return Env().Path(relative); }
    void WriteDoc(const QString& name, const QByteArray& bytes)
    {
        ASSERT_TRUE(Env().Dir().writeFile("MarkFile/" + name + ".mkf", bytes));
    }
    QByteArray DocBytes(const QString& name) { return Env().Dir().readFile("MarkFile/" + name + ".mkf"); }
    QByteArray Recent() { return Env().Dir().readFile("MarkFile/RecentFile.of"); }

    // What the canvas writes for a document without objects.
    QByteArray EmptyDocument()
    {
        QRulerView view;
        view.SetFileName("empty-reference");
        EXPECT_TRUE(view.SaveDoc());
        const QByteArray bytes = DocBytes("empty-reference");
        QFile::remove(Path("MarkFile/empty-reference.mkf"));
        return bytes;
    }

    static FileListView* FileList() { return MainWindow::Instance()->findChild<FileListView*>(); }
    static QStringList Rows() { return FileList()->FileNames(); }
    static QString Current()
    {
        QRulerView* view = MainWindow::Instance()->GetActiveView();
        return view ? view->GetFileName() : QStringLiteral("<none>");
    }

    // New through the tool bar, the name typed in the file dialog.
    void New(const QString& name)
    {
        answers.AnswerNextDialog(TypeName(name));
        Action("action_NewFile")->trigger();
    }

    // Every box asked so far as "title/text".
    QStringList Boxes()
    {
        QStringList boxes;
        for (const ModalAnswers::AskedBox& box : answers.AskedBoxes())
            boxes << box.request.title + "/" + box.request.text;
        return boxes;
    }

    static void LogInUser(const std::function<void(Authority&)>& clear) { LogInLimitedUser(clear); }
};
