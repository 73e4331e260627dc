// The drawing and arrangement actions on the current document, the plug-in
// tools' actions, the labels and enabled states that follow the canvas, the
// rights that decide them, and the keys and buttons that reach the document.

#include "DocumentsFixture.h"

#include "MarkTool.h"
#include "MarkToolLine.h"
#include "RunDataGather.h"
#include "StatuseView.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace {

// Each test starts and ends with an empty "MarkTools" folder, so plug-ins copied by one test are
// not loaded by the next window.
class DrawingActionsTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        WriteUiSettings("[Authority]\nEnable=0\n");
        QDir(Path("MarkTools")).removeRecursively();
        QDir().mkpath(Path("MarkTools"));
    }
    void TearDown() override
    {
        DocumentsFixture::TearDown();
        QDir(Path("MarkTools")).removeRecursively();
        QDir().mkpath(Path("MarkTools"));
    }

    static QToolBar* DrawingBar() { return MainWindow::Instance()->findChild<QToolBar*>("toolbar_AddMarkTool"); }
    static QRulerView* View() { return MainWindow::Instance()->GetActiveView(); }
    // "actionShowDoc" is left out so only the actions of drawing modes and plug-ins are compared.
    static QStringList Checked()
    {
        QStringList names;
        for (QAction* action : MainWindow::Instance()->findChildren<QAction*>())
            if (action->isChecked() && action->objectName() != "actionShowDoc")
                names << action->objectName();
        return names;
    }
    // The text of one status field by index: field 0 holds the selection count and field 1 the
    // cursor position.
    static QString StatusText(int field) { return StatusFields().at(field)->text(); }
};

TEST_F(DrawingActionsTest, EachPlacingActionSetsItsModeAloneAndUncheckingSelects)
{
    StartWindow();
    New("a");
    struct Case {
        const char* action;
        int mode;
    };
    // Each placing action with the mode number the view must report once it is triggered.
    const Case cases[] = {{"actionAddPoint", 11}, {"actionaddLine", 15}, {"actionAddRect", 12},
                          {"actionAddCircle", 16}, {"actionAddText", 20}, {"actionTeachCircle", 17},
                          {"actionTeachArc", 18}, {"actionscaleRegion", 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        Action(c.action)->trigger();
        EXPECT_EQ(View()->GetOperatorOnView(), c.mode);
        // Each action is checked alone; triggering one unchecks the one before.
        EXPECT_EQ(Checked(), QStringList{c.action});
    }
    Action("actionAddRect")->trigger();
    // The second trigger unchecks the action, which puts the view back to selecting and checks
    // "Select".
    Action("actionAddRect")->trigger();
    EXPECT_EQ(View()->GetOperatorOnView(), OperatorSelect);
    EXPECT_EQ(Checked(), QStringList{"Select"});
}

TEST_F(DrawingActionsTest, PlugInToolsFollowTheSevenBuiltInActions)
{
    StartWindow();
    // Seven built-in actions, "Select" first; each plug-in in "MarkTools" adds one action after
    // them.
    EXPECT_EQ(DrawingBar()->actions().size(), 7);
    MainWindow::ClearMainWnd();

    for (const char* plugin : {"libToolAlpha.so", "libToolBeta.so"})
        ASSERT_TRUE(QFile::copy(QString(ORBISK_TEST_PLUGIN_DIR "/") + plugin, Path(QString("MarkTools/") + plugin)));
    MainWindow* window = StartWindow();
    const QList<QAction*> actions = DrawingBar()->actions();
    ASSERT_EQ(actions.size(), 9);
    EXPECT_EQ(actions.first()->objectName(), "Select");
    for (QAction* action : window->ToolActions()) {
        EXPECT_EQ(action->objectName(), "PluginTool");
        EXPECT_EQ(action->toolTip(), "Plug-in tool");
        EXPECT_TRUE(action->isCheckable());
    }
    New("a");
    QAction* tool = window->ToolActions().last();
    tool->trigger();
    EXPECT_EQ(View()->GetOperatorOnView(), OperatorPlaceTool);
    // Placing a plug-in tool needs the tool the plug-in made for it.
    ASSERT_NE(View()->GetCurAddMarkTool(), nullptr);
    EXPECT_TRUE(tool->isChecked());
    tool->trigger();
    EXPECT_EQ(View()->GetOperatorOnView(), OperatorSelect);
    EXPECT_TRUE(Action("Select")->isChecked());
}

TEST_F(DrawingActionsTest, APlugInThatMakesNoToolLeavesPlacingWithNothingToPlace)
{
    for (const char* plugin : {"libToolAlpha.so", "libToolNoTool.so"})
        ASSERT_TRUE(QFile::copy(QString(ORBISK_TEST_PLUGIN_DIR "/") + plugin, Path(QString("MarkTools/") + plugin)));
    MainWindow* window = StartWindow();
    New("a");
    QAction* making = nullptr;
    QAction* empty = nullptr;
    for (QAction* action : window->ToolActions())
        (action->toolTip() == "Plug-in without tool" ? empty : making) = action;
    ASSERT_TRUE(making && empty);
    // Sends a press and a release at the canvas centre straight to the view, as one left click.
    const auto click = [] {
        const QPointF at = View()->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(View(), &press);
        QCoreApplication::sendEvent(View(), &release);
    };

    making->trigger();
    click();
    ASSERT_EQ(View()->GetMarkTools()->Size(), 1) << "the other plug-in's tool is placed by a click";
    empty->trigger();
    EXPECT_EQ(View()->GetOperatorOnView(), OperatorPlaceTool);
    EXPECT_TRUE(empty->isChecked());
    EXPECT_FALSE(making->isChecked());
    // The plug-in made no tool, so the view is placing with nothing to place.
    EXPECT_EQ(View()->GetCurAddMarkTool(), nullptr);
    click();
    EXPECT_EQ(View()->GetMarkTools()->Size(), 1) << "nothing is placed in the name of a plug-in without a tool";
}

TEST_F(DrawingActionsTest, JoiningTakesTheLineThroughPointsAndTheCurveJoinOtherwise)
{
    StartWindow();
    New("a");
    QRulerView* view = View();
    const auto line = [](double y) {
        // A two-segment polyline at height y, so two of them are lines that cannot become one line
        // through points.
        return new MarkTool(new MarkToolLine(QVector<QPointF>{{0, y}, {5, y}, {5, y + 2}}));
    };
    struct Case {
        const char* name;
        std::function<void()> fill;
        QStringList after;
    };
    // Points become one line through them, lines become one imported drawing, and a mix of a point
    // and a line stays as it was.
    const Case cases[] = {
        {"points", [view] { view->AddMarkPoint(QPointF(0, 0)); view->AddMarkPoint(QPointF(5, 0));
                            view->AddMarkPoint(QPointF(5, 5)); }, {"MarkToolLine"}},
        {"lines", [view, line] { view->AddMarkTool(line(0)); view->AddMarkTool(line(10)); },
         {"MarkToolImportVectorFile"}},
        {"a point and a line", [view, line] { view->AddMarkPoint(QPointF(0, 0)); view->AddMarkTool(line(10)); },
         {"MarkToolPoint", "MarkToolLine"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the canvas first gives each case only the objects of its own fill.
        view->SelectAllObj();
        view->DeletSelectObj();
        c.fill();
        view->SelectAllObj();
        // No selection signal was sent, so the action is enabled by hand; a disabled QAction
        // ignores trigger.
        Action("actionCompositeLine")->setEnabled(true);
        Action("actionCompositeLine")->trigger();
        QStringList classes;
        for (int i = 0; i < view->GetMarkTools()->Size(); ++i)
            classes << (*view->GetMarkTools())[i]->GetTool()->GetToolClassName();
        EXPECT_EQ(classes, c.after);
    }
    // The line through the points keeps their order.
    view->SelectAllObj();
    view->DeletSelectObj();
    view->AddMarkPoint(QPointF(0, 0));
    view->AddMarkPoint(QPointF(5, 0));
    view->SelectAllObj();
    Action("actionCompositeLine")->trigger();
    ASSERT_EQ(view->GetMarkTools()->Size(), 1);
    PolylineSet edges;
    QVector<int> layers;
    (*view->GetMarkTools())[0]->GetTool()->GetMarkEdges(edges, layers);
    ASSERT_EQ(edges.size(), 1);
    EXPECT_EQ(edges[0], (QVector<QPointF>{{0, 0}, {5, 0}}));
}

TEST_F(DrawingActionsTest, TheSelectionEnablesTheArrangementActionsAndTheLabelsFollowTheCanvas)
{
    MainWindow* window = StartWindow();
    window->show();
    New("a");
    const char* const needTwo[] = {"actionAlignLeft", "actionAlignRight", "actionAlignTop", "actionAlignBottom",
                                   "actionAlignCenterH", "actionAlignCenterV", "actionsameSize",
                                   "actionsameWidth", "actionsameHeight", "actionComposite"};
    const char* const needOne[] = {"actionmirrorTB", "actionmirrorLR", "actionarrayObj", "actionalienation",
                                   "actionRedLoopPreview"};
    View()->AddMarkPoint(QPointF(0, 0));
    // The window updates its actions from this signal, so it is sent after each change of the
    // selection.
    View()->EmitSelectChanged();
    for (const char* name : needOne)
        EXPECT_TRUE(Action(name)->isEnabled()) << name;
    for (const char* name : needTwo)
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    View()->AddMarkPoint(QPointF(5, 5));
    View()->AddMarkPoint(QPointF(9, 5));
    View()->SelectAllObj();
    View()->EmitSelectChanged();
    for (const char* name : needTwo)
        EXPECT_TRUE(Action(name)->isEnabled()) << name;
    EXPECT_EQ(StatusText(0), QString::fromUtf8("选择对象个数:3"));

    // The position is shown with three decimals, as "X:1.500,Y:-2.000".
    emit View()->MouseMoveEvent(QPointF(1.5, -2), QPoint(3, 4));
    EXPECT_EQ(StatusText(1), "X:1.500,Y:-2.000");

    // The first flag enables redo and the second undo.
    emit View()->RedoUnDo(true, false);
    EXPECT_TRUE(Action("actionReDo")->isEnabled());
    EXPECT_FALSE(Action("actionUnDo")->isEnabled());
    // AddContainer records an undo copy, so undo has a step to go back.
    View()->AddContainer();
    const int index = View()->GetUndoIndex();
    Action("actionUnDo")->setEnabled(true);
    Action("actionUnDo")->trigger();
    EXPECT_EQ(View()->GetUndoIndex(), index - 1) << "undo reached the canvas";
    Action("actionReDo")->setEnabled(true);
    Action("actionReDo")->trigger();
    EXPECT_EQ(View()->GetUndoIndex(), index);
}

TEST_F(DrawingActionsTest, TheOperatorsRightsDecideTheDocumentActions)
{
    WriteUiSettings("[Authority]\nEnable=1\n");
    struct Case {
        const char* name;
        bool save, add, edit;
    };
    // One right is taken away per case, so each check shows the effect of that right alone.
    const Case cases[] = {{"all", true, true, true}, {"no save", false, true, true},
                          {"no add", true, false, true}, {"no edit", true, true, false}};
    MainWindow* window = StartWindow();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* rights = new Authority;
        rights->m_bSaveFile = c.save;
        rights->m_bAddMarkShape = c.add;
        rights->m_bEditMarkTool = c.edit;
        ASSERT_TRUE(rights->SetPassWord("12"));
        // Each case logs in a new user, user0, user1 and so on.
        const QString user = "user" + QString::number(n++);
        ASSERT_TRUE(AuthorityManager::addUser(user, rights));
        ASSERT_TRUE(AuthorityManager::ChangeCurrentUser(user, "12"));
        // Only the first case, where every right is held, makes the document; later cases reuse
        // it.
        if (window->GetDocs().isEmpty()) {
            New("a");
        }
        View()->AddMarkPoint(QPointF(1, 1));
        // The view is set to placing points with the action unchecked, so after UserChange the
        // mode shows whether the window put it back to selecting.
        Action("actionAddPoint")->setChecked(false);
        View()->SetOperatorOnView(OperatorPoint);
        window->UserChange();
        EXPECT_EQ(Action("actionSaveFile")->isEnabled(), c.save);
        EXPECT_EQ(Action("actionSaveAll")->isEnabled(), c.save);
        EXPECT_EQ(DrawingBar()->isEnabled(), c.add);
        EXPECT_EQ(Action("actionTeaching")->isEnabled(), c.add);
        EXPECT_EQ(View()->GetOperatorOnView(), c.add ? OperatorPoint : OperatorSelect);
        EXPECT_EQ(Action("actionAlignLeft")->isEnabled(), c.edit);
        EXPECT_EQ(Action("actionRedLoopPreview")->isEnabled(), c.edit);
        EXPECT_EQ(View()->IsReadOnly(), !c.edit);
    }
}

TEST_F(DrawingActionsTest, KeysAndTheMoveButtonsReachTheCurrentDocument)
{
    MainWindow* window = StartWindow();
    New("a");
    QRulerView* view = View();
    view->SetOperatorOnView(OperatorSelect);
    // F6 adds an object only while the view is teaching.
    QTest::keyClick(window, Qt::Key_F6);
    EXPECT_EQ(view->GetMarkTools()->Size(), 0) << "F6 outside teaching starts nothing here";
    view->SetOperatorOnView(OperatorTeach);
    QTest::keyClick(window, Qt::Key_F6);
    EXPECT_EQ(view->GetMarkTools()->Size(), 1);

    // The red-light preview's arrows nudge the selection once per press.
    view->SetOperatorOnView(OperatorSelect);
    view->AddMarkPoint(QPointF(0, 0));
    double x0 = 0, y0 = 0, w = 0, h = 0, angle = 0;
    ASSERT_TRUE(view->GetSelectObjPos(x0, y0, w, h, angle));
    window->SetRedVie(true);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    window->HandDirEventOnRedView(&left);
    window->HandDirEventOnRedView(&left);
    double x = 0, y = 0;
    // The nudge shows up later, so the loop polls up to 3000 ms for the position to change, then
    // waits 100 ms more so a further move would show before the check.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        view->GetSelectObjPos(x, y, w, h, angle);
        return x != x0;
    }, 3000));
    QTest::qWait(100);
    view->GetSelectObjPos(x, y, w, h, angle);
    EXPECT_DOUBLE_EQ(x, x0 - QRulerView::GetKeyMoveDist());
    window->SetRedVie(false);

    // The move buttons change the marking order of the selection.
    MarkTool* last = (*view->GetMarkTools())[1];
    window->findChild<StatuseView*>()->findChild<QPushButton*>("pushButtonMoveTop")->click();
    EXPECT_EQ((*view->GetMarkTools())[0], last);

    // Checking input hands the current document's name to RunDataGather.
    window->CheckInput(0);
    EXPECT_EQ(RunDataGather::Instance()->GetCurDocName(), "a");
}

}

namespace {

TEST_F(DrawingActionsTest, PointsJoinIntoACurveAndMirrorAndArrayAskTheirDialogs)
{
    StartWindow();
    New("a");
    QRulerView* view = View();
    view->AddMarkPoint(QPointF(0, 0));
    view->AddMarkPoint(QPointF(5, 0));
    view->SelectAllObj();
    Action("actionCompositeLine")->setEnabled(true);
    Action("actionCompositeLine")->trigger();
    // Two selected points join into one curve, the object the dialogs below act on.
    EXPECT_EQ(view->GetMarkTools()->Size(), 1) << "the points became one curve";

    view->SelectAllObj();
    for (const char* name : {"actionmirrorTB", "actionmirrorLR", "actionarrayObj"}) {
        SCOPED_TRACE(name);
        const int asked = answers.DialogsAsked();
        // Each action must open exactly one dialog; it is rejected, so the canvas keeps its one
        // object.
        answers.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
        Action(name)->setEnabled(true);
        Action(name)->trigger();
        EXPECT_EQ(answers.DialogsAsked(), asked + 1);
        EXPECT_EQ(view->GetMarkTools()->Size(), 1) << "a rejected dialog changes nothing";
    }
}

}

namespace {

TEST_F(DrawingActionsTest, DissimilationAsksItsDialogAndImportAddsTheChosenDrawing)
{
    StartWindow();
    New("a");
    QRulerView* view = View();
    view->AddMarkPoint(QPointF(1, 1));
    view->SelectAllObj();
    const auto classes = [view] {
        QStringList names;
        for (int i = 0; i < view->GetMarkTools()->Size(); ++i)
            names << (*view->GetMarkTools())[i]->GetTool()->GetToolClassName();
        return names;
    };
    const QStringList before = classes();

    Action("actionalienation")->setEnabled(true);
    const int undoIndex = view->GetUndoIndex();
    const int rejectedAsked = answers.DialogsAsked();
    answers.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    Action("actionalienation")->trigger();
    EXPECT_EQ(answers.DialogsAsked(), rejectedAsked + 1);
    EXPECT_EQ(classes(), before) << "a rejected dialog changes nothing";
    // A rejected dialog must not even leave an undo copy.
    EXPECT_EQ(view->GetUndoIndex(), undoIndex) << "nor records an undo copy";

    const int asked = answers.DialogsAsked();
    // Accepting through the dialog's own OK button gives the result the dialog sets itself.
    answers.AnswerNextDialog([](QDialog& dialog) {
        dialog.findChild<QPushButton*>("pushButtonOK")->click();
        return dialog.result();
    });
    Action("actionalienation")->trigger();
    EXPECT_EQ(answers.DialogsAsked(), asked + 1);
    EXPECT_NE(classes(), before) << "the point gave way to or gained its generated path";

    QFile plt(Path("drawing.plt"));
    ASSERT_TRUE(plt.open(QIODevice::WriteOnly));
    // A small plot file for the import to read.
    plt.write("IN;PU0,0;PD400,0,400,400;PU;");
    plt.close();
    const int count = view->GetMarkTools()->Size();
    // Placing circles is active when the import runs, and the import must end it with "Select"
    // checked.
    Action("actionAddCircle")->trigger();
    answers.AnswerNextOpenFile(Path("drawing.plt"));
    Action("actionImportCAD")->trigger();
    EXPECT_EQ(view->GetMarkTools()->Size(), count + 1);
    EXPECT_EQ(Checked(), QStringList{"Select"});
}

TEST_F(DrawingActionsTest, TheTerminalIsTheAdministratorsWhileUsersAreManaged)
{
    struct Case {
        const char* name;
        bool managed;
        const char* user;  // null: the administrator
        bool opens;
    };
    // With management off the terminal opens for anyone; with it on, only the administrator opens
    // it.
    const Case cases[] = {{"management off", false, "limited", true},
                          {"administrator", true, nullptr, true},
                          {"user", true, "limited", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteUiSettings(c.managed ? "[Authority]\nEnable=1\n" : "[Authority]\nEnable=0\n");
        MainWindow* window = StartWindow();
        window->show();
        // Before anyone logs in, management alone decides whether the action is enabled.
        EXPECT_EQ(Action("actionOpenTerminal")->isEnabled(), !c.managed) << "nobody logged in yet";
        if (c.user)
            LogInUser([](Authority&) {});
        else
            ASSERT_TRUE(AuthorityManager::ChangeCurrentUser("admin", "4862"));
        window->UserChange();
        EXPECT_EQ(Action("actionOpenTerminal")->isEnabled(), c.opens);
        const int before = recorder.Actions().count("StartTerminal");
        // The slot is called directly, past the enabled state, so the count of recorded
        // "StartTerminal" calls shows whether the slot itself checks the user.
        QMetaObject::invokeMethod(window, "on_actionOpenTerminal_triggered");
        EXPECT_EQ(recorder.Actions().count("StartTerminal") - before, c.opens ? 1 : 0);
        // Logging out and deleting the user lets the next case start with no one logged in.
        AuthorityManager::Loginout();
        if (c.user)
            AuthorityManager::DeleteUser("limited");
        MainWindow::ClearMainWnd();
    }
}

}

namespace {

// A drag with the left button across the middle of the current canvas.
void DragAcrossTheCanvas(QRulerView* view)
{
    // The drag runs 40 by 30 units each way from the centre, an 80 by 60 diagonal a placing mode
    // would draw.
    const QPointF from = view->rect().center() - QPointF(40, 30);
    const QPointF to = view->rect().center() + QPointF(40, 30);
    QMouseEvent press(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // During the move no button changes, but the left one is still held.
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    QCoreApplication::sendEvent(view, &move);
    QCoreApplication::sendEvent(view, &release);
}

TEST_F(DrawingActionsTest, AnImportEndsThePlacingModeSoADragDrawsNothing)
{
    QFile plt(Path("drawing.plt"));
    ASSERT_TRUE(plt.open(QIODevice::WriteOnly));
    plt.write("IN;PU0,0;PD400,0,400,400;PU;");
    plt.close();
    StartWindow();
    New("a");
    const auto objects = [] { return View()->GetMarkTools()->Size(); };
    for (const char* placing : {"actionAddCircle", "actionAddRect", "actionaddLine"}) {
        SCOPED_TRACE(placing);
        Action(placing)->trigger();
        // A placing mode is active before each import, so the import is what must end it.
        ASSERT_NE(View()->GetOperatorOnView(), OperatorSelect);
        const int before = objects();
        answers.AnswerNextOpenFile(Path("drawing.plt"));
        Action("actionImportCAD")->trigger();
        ASSERT_EQ(objects(), before + 1) << "the drawing is imported";
        EXPECT_EQ(Checked(), QStringList{"Select"});
        EXPECT_EQ(View()->GetOperatorOnView(), OperatorSelect);
        DragAcrossTheCanvas(View());
        // After the import the view selects, so the drag must add no object.
        EXPECT_EQ(objects(), before + 1) << "the drag drew an object";
    }
}

TEST_F(DrawingActionsTest, APlugInToolClickedAgainSelectsAloneAndTheNextClickPlacesAgain)
{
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
    // Each trigger toggles the one plug-in action: odd clicks place with it checked alone, even
    // clicks select with "Select" checked alone.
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

}
