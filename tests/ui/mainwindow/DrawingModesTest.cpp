// The canvas's editing mode and the drawing actions' check marks after an
// import and after a second click on a plug-in tool: what a drag or the next
// click then does.

#include "DocumentsFixture.h"

#include <QFile>
#include <QMouseEvent>

namespace {

// Each test starts and ends with an empty MarkTools folder, so the plug-ins loaded at window start
// are only those a test copies in, such as the single tool that the second test counts.
class DrawingModesTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        WriteUiSettings("[Authority]\nEnable=0\n");
        // Removing and then recreating the folder leaves it present but empty, whatever an earlier
        // run left in it.
        QDir(Path("MarkTools")).removeRecursively();
        QDir().mkpath(Path("MarkTools"));
    }
    void TearDown() override
    {
        DocumentsFixture::TearDown();
        // This runs after the base TearDown, so a plug-in copied in by a test does not remain for
        // the next test.
        QDir(Path("MarkTools")).removeRecursively();
        QDir().mkpath(Path("MarkTools"));
    }

    static QRulerView* View() { return MainWindow::Instance()->GetActiveView(); }
    // Objects counts the active view's mark tools; a change in the count shows that an import or a
    // drag added an object.
    static int Objects() { return View()->GetMarkTools()->Size(); }
    static QStringList Checked()
    {
        QStringList names;
        // actionShowDoc is left out, so each expected list names only the action of the current
        // drawing mode.
        for (QAction* action : MainWindow::Instance()->findChildren<QAction*>())
            if (action->isChecked() && action->objectName() != "actionShowDoc")
                names << action->objectName();
        return names;
    }

    // A drag with the left button across the middle of the canvas.
    static void Drag()
    {
        // The drag spans an 80 by 60 box around the centre; for an 800 by 600 view, for example,
        // it runs from (360,270) to (440,330).
        const QPointF from = View()->rect().center() - QPointF(40, 30);
        const QPointF to = View()->rect().center() + QPointF(40, 30);
        QMouseEvent press(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // The move reports no button of its own but holds the left one, as during a real drag; the
        // release then holds none.
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(View(), &press);
        QCoreApplication::sendEvent(View(), &move);
        QCoreApplication::sendEvent(View(), &release);
    }
};

TEST_F(DrawingModesTest, AnImportEndsThePlacingModeSoADragDrawsNothing)
{
    // The HPGL file lifts the pen at the origin and draws two lines to (400,0) and (400,400),
    // which gives one importable object.
    QFile plt(Path("drawing.plt"));
    ASSERT_TRUE(plt.open(QIODevice::WriteOnly));
    plt.write("IN;PU0,0;PD400,0,400,400;PU;");
    plt.close();
    StartWindow();
    New("a");
    for (const char* placing : {"actionAddCircle", "actionAddRect", "actionaddLine"}) {
        SCOPED_TRACE(placing);
        Action(placing)->trigger();
        // If the placing action had not left select mode, the later checks would prove nothing.
        ASSERT_NE(View()->GetOperatorOnView(), OperatorSelect);
        const int before = Objects();
        answers.AnswerNextOpenFile(Path("drawing.plt"));
        Action("actionImportCAD")->trigger();
        ASSERT_EQ(Objects(), before + 1) << "the drawing is imported";
        EXPECT_EQ(Checked(), QStringList{"Select"});
        EXPECT_EQ(View()->GetOperatorOnView(), OperatorSelect);
        Drag();
        // The count stays at before + 1 only because the import switched the view back to select
        // mode.
        EXPECT_EQ(Objects(), before + 1) << "the drag drew an object";
    }
}

TEST_F(DrawingModesTest, APlugInToolClickedAgainSelectsAloneAndTheNextClickPlacesAgain)
{
    // The plug-in is copied in before StartWindow, so the window finds it when it loads its tools.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORBISK_TEST_PLUGIN_DIR "/libToolAlpha.so"), Path("MarkTools/libToolAlpha.so")));
    MainWindow* window = StartWindow();
    New("a");
    ASSERT_EQ(window->ToolActions().size(), 1);
    QAction* tool = window->ToolActions().first();
    const QString name = tool->objectName();

    struct Step {
        int mode;
        QStringList checked;
    };
    // Each click toggles the mode: odd clicks place the tool with only its action checked, and
    // even clicks return to select mode with only "Select" checked.
    const Step clicks[] = {
        {OperatorPlaceTool, {name}},
        {OperatorSelect, {"Select"}},
        {OperatorPlaceTool, {name}},
        {OperatorSelect, {"Select"}},
    };
    int click = 0;
    for (const Step& step : clicks) {
        SCOPED_TRACE(++click);
        tool->trigger();
        EXPECT_EQ(View()->GetOperatorOnView(), step.mode);
        EXPECT_EQ(Checked(), step.checked);
    }
}

} // namespace
