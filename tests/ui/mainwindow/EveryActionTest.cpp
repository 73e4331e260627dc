// Every action of the main window's form, triggered once with a document open
// and an object selected: every box and dialog is answered in the negative,
// every machine command is only recorded, and nothing crashes, waits for a
// person or ends the program.

#include "DocumentsFixture.h"

#include "Form_Marking.h"
#include "ModalSeam.h"
#include "PDFWidgets.h"
#include "RedLoopPreview.h"

#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QTest>

namespace {

// Says no to everything: Cancel or No where the box offers them, the last of
// its own buttons, Rejected for dialogs; menus and file questions are closed.
class AnswerNo : public IModalAnswerer
{
public:
    int AnswerMessageBox(const MessageBoxRequest& request) override
    {
        boxes << request.title + "/" + request.text;
        if (!request.buttonTexts.isEmpty())
            return request.buttonTexts.size() - 1;
        for (QMessageBox::StandardButton button : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Close})
            if (request.buttons & button)
                return button;
        return QMessageBox::Ok;
    }
    int AnswerDialog(QDialog& dialog) override
    {
        dialogs << QString::fromLatin1(dialog.metaObject()->className());
        return QDialog::Rejected;
    }

    QStringList boxes;
    QStringList dialogs;
};

class EveryActionTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        WriteUiSettings("[Authority]\nEnable=0\n");
        recorder.mediaRoot = Env().Path("area/media");
        recorder.fontFolder = Env().Path("area/fonts");
    }
    void TearDown() override
    {
        ModalSeam::Install(&answers);
        DocumentsFixture::TearDown();
        QDir(Env().Path("area")).removeRecursively();
    }
};

TEST_F(EveryActionTest, EachActionOfTheFormRunsToItsEndWithEveryQuestionAnswered)
{
    MainWindow* window = StartWindow();
    window->show();
    New("a");
    QRulerView* view = window->GetActiveView();
    ASSERT_NE(view, nullptr);
    view->AddMarkPoint(QPointF(0, 0));
    view->EmitSelectChanged();

    AnswerNo no;
    ModalSeam::Install(&no);
    // A dialog that bypassed the seam would wait for a person: it is
    // reported and closed.
    QStringList unseamed;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            unseamed << QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    watchdog.start(50);

    QSet<QAction*> menus;
    for (QMenu* menu : window->findChildren<QMenu*>())
        menus << menu->menuAction();
    QStringList triggered;
    for (QAction* action : window->findChildren<QAction*>()) {
        if (menus.contains(action) || action->isSeparator() || action->objectName().isEmpty())
            continue;
        SCOPED_TRACE(action->objectName().toStdString());
        action->setEnabled(true);
        action->trigger();
        QTest::qWait(20);
        ASSERT_EQ(MainWindow::Instance(), window);
        triggered << action->objectName();
    }
    // The display settings program ends (here it never started) and the
    // preview's run stops with its window.
    QTest::qWait(200);
    for (RedLoopPreview* preview : window->findChildren<RedLoopPreview*>())
        preview->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return !Form_Marking::Instance()->IsRunning(); }, 5000));

    EXPECT_TRUE(unseamed.isEmpty()) << unseamed.join(", ").toStdString();
    EXPECT_EQ(window->GetEndRequest(), MainWindow::EndNone);
    EXPECT_GE(triggered.size(), 70) << triggered.join(", ").toStdString();
    for (const char* dialog : {"SplashSetting", "ImportTTFFont", "SystemSet", "LanSelect"})
        EXPECT_TRUE(no.dialogs.contains(dialog)) << dialog << " in " << no.dialogs.join(", ").toStdString();
    EXPECT_TRUE(recorder.Commands().contains("xfce4-display-settings"));
}

TEST_F(EveryActionTest, TheManualViewerIsBuiltIntoTheManualTab)
{
    MainWindow* window = StartWindow();
    const QList<PDFWidgets*> viewers = window->findChildren<PDFWidgets*>();
    ASSERT_EQ(viewers.size(), 1);
    EXPECT_EQ(viewers.front()->parentWidget()->objectName(), "tabDoc");
    EXPECT_TRUE(viewers.front()->parentWidget()->layout()->indexOf(viewers.front()) >= 0);
}

}
