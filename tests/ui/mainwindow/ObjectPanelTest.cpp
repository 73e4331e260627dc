// The object property panel in the window, on a document of known objects:
// typing into its fields moves, scales and turns the selection through the
// canvas, one note and one undo copy per change; the base-point grid, the
// centre, apply and work-type controls, the move step and the fill button;
// and where the window places the panel and the jog panel and when it
// enables the property panel.

#include "DocumentsFixture.h"

#include "CenterType.h"
#include "FillParamSet.h"
#include "DialogRules.h"
#include "MarkToolProperty.h"
#include "MarkToolRectangle.h"
#include "MotionWidget.h"
#include "RightPanel.h"

#include <QCheckBox>
#include <QLayout>
#include <QLineEdit>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

namespace {

struct Box {
    double x, y, w, h;
};

// Fixture for the property panel: authority off so every operator may edit, and the motion card's
// movement off.
class ObjectPanelTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        WriteUiSettings("[Authority]\nEnable=0\n");
        ASSERT_TRUE(Env().Dir().writeFile("ini/Card1AxisPara.ini", "[SYSTEM]\nEnableMove=0\n"));
    }

    static MarkToolProperty* Panel() { return MainWindow::Instance()->findChild<MarkToolProperty*>(); }
    template <class W>
    static W* Field(const char* name)
    {
        // Looked up by object name inside the panel only; a missing name is reported and null
        // returned.
        W* widget = Panel()->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static QDoubleSpinBox* Spin(const char* name) { return Field<QDoubleSpinBox>(name); }
    // The active document's canvas, so it changes when another document is made current.
    static QRulerView* View() { return MainWindow::Instance()->GetActiveView(); }

    // A document "a" with three squares: 0 at (0..10, 0..10), 1 at
    // (20..30, 0..10), 2 at (40..50, 20..40); objects 0 and 2 selected.
    QRulerView* OpenDocumentOfThree()
    {
        StartWindow();
        New("a");
        QRulerView* view = View();
        view->AddMarkTool(new MarkTool(new MarkToolRectangle(0, 0, 10, 10)));
        view->AddMarkTool(new MarkTool(new MarkToolRectangle(20, 0, 10, 10)));
        view->AddMarkTool(new MarkTool(new MarkToolRectangle(40, 20, 10, 20)));
        // The bounds of objects 0 and 2 are (0, 0, 50, 40), centre (25, 20), which is what the
        // panel shows with the centre base point.
        Select({0, 2});
        // Made after the setup so it counts only undo copies made by the test's own steps.
        copies = std::make_unique<QSignalSpy>(view, &QRulerView::RedoUnDo);
        return view;
    }

    // The window closed, and the documents and the day's log gone, for the next case.
    void Restart()
    {
        // Closing the window and emptying the log and document folders keeps notes and documents
        // of one case out of the next; the spy goes too, since its canvas is gone.
        MainWindow::ClearMainWnd();
        for (const QString& folder : {QString::fromUtf8("日志文件"), QStringLiteral("MarkFile")}) {
            QDir(Path(folder)).removeRecursively();
            QDir().mkpath(Path(folder));
        }
        copies.reset();
    }

    static void Select(const QVector<int>& indexes)
    {
        View()->GetMarkTools()->SelectItems(indexes);
        // Emits the change so the panel takes up the new selection.
        View()->EmitSelectChanged();
    }

    static Box Bounds()
    {
        const QRectF r = View()->GetMarkTools()->GetSelectToolBoundRect();
        return {r.x(), r.y(), r.width(), r.height()};
    }
    static Box Object(int index)
    {
        // One object's bounds, selected or not.
        const QRectF r = (*View()->GetMarkTools())[index]->BoundRect();
        return {r.x(), r.y(), r.width(), r.height()};
    }

    // Selects the field's text, types, and ends with Enter.
    static void Type(QAbstractSpinBox* box, const QString& text)
    {
        box->setFocus();
        // The current text is selected so the typed text replaces it, and each key is sent alone,
        // so every partial value reaches the field.
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Enter);
    }

    QStringList ChangeNotes()
    {
        QStringList notes;
        for (const QString& line : DailyLog().split('\n'))
            if (line.contains(QString::fromUtf8("[参数修改]")))
                notes << line.mid(line.indexOf('['));
        return notes;
    }
    // Zero before any document of three has been opened.
    int UndoCopies() const { return copies ? copies->count() : 0; }

    std::unique_ptr<QSignalSpy> copies;
};

void ExpectBox(const Box& actual, const Box& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
    EXPECT_NEAR(actual.w, expected.w, 1e-6);
    EXPECT_NEAR(actual.h, expected.h, 1e-6);
}

TEST_F(ObjectPanelTest, TypingXMovesTheSelectionAtEveryKeystrokeWithOneNoteAndOneUndoCopyEach)
{
    OpenDocumentOfThree();
    EXPECT_TRUE(Panel()->isEnabled());
    EXPECT_DOUBLE_EQ(Spin("doubleSpinBoxPosX")->value(), 25);
    EXPECT_DOUBLE_EQ(Spin("doubleSpinBoxPosY")->value(), 20);
    EXPECT_DOUBLE_EQ(Spin("doubleSpinBoxWidth")->value(), 50);
    EXPECT_DOUBLE_EQ(Spin("doubleSpinBoxHeight")->value(), 40);

    Type(Spin("doubleSpinBoxPosX"), "12.5");
    // X is the selection's centre, so X = 12.5 puts the left edge at 12.5 - 25 = -12.5; the
    // unselected object 1 stays where it was.
    ExpectBox(Bounds(), {-12.5, 0, 50, 40});
    ExpectBox(Object(1), {20, 0, 10, 10});
    // "1", "12" and "12.5" each moved the objects; "12." changed no value.
    const QStringList notes = ChangeNotes();
    ASSERT_EQ(notes.size(), 3) << notes.join('\n').toStdString();
    EXPECT_EQ(notes.first(), QString::fromUtf8("[参数修改]  工具0,2修改X坐标为1.000"));
    EXPECT_EQ(notes.last(), QString::fromUtf8("[参数修改]  工具0,2修改X坐标为12.500"));
    EXPECT_EQ(UndoCopies(), 3);
    EXPECT_EQ(Spin("doubleSpinBoxPosX")->text(), "12.500");
}

TEST_F(ObjectPanelTest, ShowingASelectionFinerThanTheBoxesWritesNothingBack)
{
    QRulerView* view = OpenDocumentOfThree();
    // Width 10/3 and a fractional x are finer than the three-decimal boxes can show.
    view->AddMarkTool(new MarkTool(new MarkToolRectangle(0.0004, 0, 10.0 / 3, 7.0 / 3)));
    Select({3});
    view->ChangeSelectedObjAngle(12.345);
    const int copiesBefore = UndoCopies();
    const Box before = Object(3);
    // Selecting another object and back makes the panel fill its fields from object 3 again.
    Select({0});
    Select({3});
    EXPECT_EQ(Spin("doubleSpinBoxWidth")->text(), QString::number(before.w, 'f', 3));
    // The box holds the rounded width, not the object's exact one, yet the object, its angle, the
    // undo copies and the notes all stay unchanged.
    EXPECT_NE(Spin("doubleSpinBoxWidth")->value(), before.w);
    EXPECT_EQ(Spin("doubleSpinBoxAngle")->text(), "12.35");
    ExpectBox(Object(3), before);
    EXPECT_DOUBLE_EQ((*view->GetMarkTools())[3]->GetTool()->GetToolAngle(), 12.345);
    EXPECT_EQ(UndoCopies(), copiesBefore);
    EXPECT_TRUE(ChangeNotes().isEmpty());
}

TEST_F(ObjectPanelTest, SizeAngleAndPositionFieldsActOnTheSelectionOrRefuse)
{
    struct Case {
        const char* what;
        bool sameScale;
        std::function<void()> type;
        Box bounds;
        const char* lastNote;  // null: no note and no undo copy
    };
    // Sizes scale about the selection's centre (25, 20): width 100 with proportions kept doubles
    // both sizes, giving (-25, -20, 100, 80); height 20 halves both, giving (12.5, 10, 25, 20); Y
    // = -5 moves the centre to -5, so y = -25.
    const Case cases[] = {
        {"double width, proportions kept: both about the centre", true,
         [] { Type(Spin("doubleSpinBoxWidth"), "100"); }, {-25, -20, 100, 80}, "修改宽度为100.000"},
        {"double width alone", false, [] { Type(Spin("doubleSpinBoxWidth"), "100"); }, {-25, 0, 100, 40},
         "修改宽度为100.000"},
        {"half height, proportions kept", true, [] { Type(Spin("doubleSpinBoxHeight"), "20"); },
         {12.5, 10, 25, 20}, "修改高度为20.000"},
        {"Y", false, [] { Type(Spin("doubleSpinBoxPosY"), "-5"); }, {0, -25, 50, 40}, "修改Y坐标为-5.000"},
        {"width 0", true, [] { Type(Spin("doubleSpinBoxWidth"), "0"); }, {0, 0, 50, 40}, nullptr},
        {"width below 0", true, [] { Type(Spin("doubleSpinBoxWidth"), "-5"); }, {0, 0, 50, 40}, nullptr},
        {"X within 0.001 mm", false, [] { Panel()->ChangePosX(25.0009); }, {0, 0, 50, 40}, nullptr},
        {"Y within 0.001 mm", false, [] { Panel()->ChangePosY(19.9991); }, {0, 0, 50, 40}, nullptr},
        {"X by 0.002 mm", false, [] { Panel()->ChangePosX(25.002); }, {0.002, 0, 50, 40}, "修改X坐标为25.002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenDocumentOfThree();
        Field<QCheckBox>("checkBoxSameScale")->setChecked(c.sameScale);
        c.type();
        ExpectBox(Bounds(), c.bounds);
        const QStringList notes = ChangeNotes();
        if (c.lastNote) {
            ASSERT_FALSE(notes.isEmpty());
            EXPECT_EQ(notes.last(), QString::fromUtf8("[参数修改]  工具0,2") + QString::fromUtf8(c.lastNote));
            // Each note comes with exactly one undo copy.
            EXPECT_EQ(UndoCopies(), notes.size());
        } else {
            EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
            EXPECT_EQ(UndoCopies(), 0);
        }
        // Each case starts again from the same three objects and an empty log.
        Restart();
    }
}

TEST_F(ObjectPanelTest, MixedAnglesLeaveTheAngleEmptyAndATypedAngleTurnsEveryObject)
{
    QRulerView* view = OpenDocumentOfThree();
    Select({0});
    view->ChangeSelectedObjAngle(30);
    EXPECT_EQ(Spin("doubleSpinBoxAngle")->text(), "30.00");
    Select({0, 2});
    // Object 0 at 30° and object 2 at 0° differ, so the angle box shows no text.
    EXPECT_TRUE(Spin("doubleSpinBoxAngle")->cleanText().isEmpty());
    // Back to the one object: its angle shows again, although the box held it.
    Select({0});
    EXPECT_EQ(Spin("doubleSpinBoxAngle")->text(), "30.00");

    Select({0, 2});
    // Typed while both are selected, 45 turns each of them.
    Type(Spin("doubleSpinBoxAngle"), "45");
    for (int index : {0, 2})
        EXPECT_DOUBLE_EQ((*view->GetMarkTools())[index]->GetTool()->GetToolAngle(), 45) << index;
    EXPECT_EQ(ChangeNotes().last(), QString::fromUtf8("[参数修改]  工具0,2修改角度为45.000"));
}

// The empty box still holds the last single angle it showed: typed as it
// stands and left without Enter, that angle turns every object all the same.
TEST_F(ObjectPanelTest, AnAngleTypedIntoTheEmptyBoxTurnsTheObjectsAlsoWhenTheBoxHeldIt)
{
    QRulerView* view = OpenDocumentOfThree();
    DialogRules::Activate(*MainWindow::Instance());
    struct Case {
        const char* typed;
        int changes;  // every key that changes the value turns the objects
    };
    // For "30" both keys give new values, 3 and then 30, so there are two changes; "0" is a single
    // key and a single change.
    for (const Case& c : {Case{"30", 2}, Case{"0", 1}}) {
        const char* typed = c.typed;
        SCOPED_TRACE(typed);
        Select({2});
        // Object 2 gets 15° and object 0 the angle about to be typed, so the two differ and the
        // box is empty.
        view->ChangeSelectedObjAngle(15);
        Select({0});
        view->ChangeSelectedObjAngle(QString(typed).toDouble());
        Select({0, 2});
        ASSERT_TRUE(Spin("doubleSpinBoxAngle")->cleanText().isEmpty());
        const int copiesBefore = UndoCopies();
        DialogRules::TypeAndLeave(Spin("doubleSpinBoxAngle"), typed, Spin("doubleSpinBoxPosX"));
        for (int index : {0, 2})
            EXPECT_DOUBLE_EQ((*view->GetMarkTools())[index]->GetTool()->GetToolAngle(), QString(typed).toDouble())
                << index;
        EXPECT_EQ(UndoCopies(), copiesBefore + c.changes);
        EXPECT_EQ(Spin("doubleSpinBoxAngle")->value(), QString(typed).toDouble());
    }
}

TEST_F(ObjectPanelTest, TheGridMovesTheReferencePointNotTheObjectsAndEachDocumentKeepsItsOwn)
{
    QRulerView* a = OpenDocumentOfThree();
    CenterType* grid = Panel()->GetCenterType();
    EXPECT_TRUE(grid->Button(BasePointCenter)->isChecked());
    // The click lands at (7, 7), the middle of a 14-pixel grid button.
    QTest::mouseClick(grid->Button(BasePointTopLeft), Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_EQ(a->GetBasePoint(), BasePointTopLeft);
    double x = 0, y = 0, w = 0, h = 0, angle = 0;
    ASSERT_TRUE(a->GetSelectObjPos(x, y, w, h, angle));
    // The fields now show the selection's top-left reference point instead of its centre, while
    // the bounds, the undo copies and the notes stay unchanged.
    EXPECT_NE(x, 25);
    EXPECT_DOUBLE_EQ(Spin("doubleSpinBoxPosX")->value(), x);
    EXPECT_DOUBLE_EQ(Spin("doubleSpinBoxPosY")->value(), y);
    ExpectBox(Bounds(), {0, 0, 50, 40});
    EXPECT_EQ(UndoCopies(), 0);
    EXPECT_TRUE(ChangeNotes().isEmpty());

    New("b");
    EXPECT_EQ(Panel()->GetRulerView(), View());
    // A new document starts with the centre point; switching back brings back the top-left choice
    // made on "a".
    EXPECT_TRUE(grid->Button(BasePointCenter)->isChecked());
    EXPECT_FALSE(grid->Button(BasePointTopLeft)->isChecked());
    ASSERT_TRUE(MainWindow::Instance()->SetCurDoc(0));
    EXPECT_EQ(View(), a);
    EXPECT_TRUE(grid->Button(BasePointTopLeft)->isChecked());
    EXPECT_EQ(a->GetBasePoint(), BasePointTopLeft);
}

TEST_F(ObjectPanelTest, CentreApplyAndWorkTypeChangeTheSelectionOnce)
{
    QRulerView* view = OpenDocumentOfThree();
    Field<QPushButton>("pushButtonCenter")->click();
    // Centring moves the selection's centre to the origin: (0, 0, 50, 40) becomes (-25, -20, 50,
    // 40), with one note and one copy.
    ExpectBox(Bounds(), {-25, -20, 50, 40});
    EXPECT_EQ(ChangeNotes(), QStringList{QString::fromUtf8("[参数修改]  工具0,2居中")});
    EXPECT_EQ(UndoCopies(), 1);

    // Apply takes both sizes as the boxes hold them, whatever the proportions box says.
    {
        // Signals are blocked so the boxes take 25 and 80 without acting on them; only Apply then
        // uses them.
        const QSignalBlocker width(Spin("doubleSpinBoxWidth"));
        const QSignalBlocker height(Spin("doubleSpinBoxHeight"));
        Spin("doubleSpinBoxWidth")->setValue(25);
        Spin("doubleSpinBoxHeight")->setValue(80);
    }
    Field<QCheckBox>("checkBoxSameScale")->setChecked(true);
    Field<QPushButton>("pushButtonApply")->click();
    // Apply keeps the centre at the origin and takes both sizes as typed, giving (-12.5, -40, 25,
    // 80): an undo copy but no note.
    ExpectBox(Bounds(), {-12.5, -40, 25, 80});
    EXPECT_EQ(ChangeNotes().size(), 1) << "apply writes no note";
    EXPECT_EQ(UndoCopies(), 2);

    auto* workType = Field<QComboBox>("comboBoxWorkType");
    EXPECT_EQ(workType->currentIndex(), 1);
    // Index 0 marks only the selected objects as not to be worked; object 1 keeps its setting.
    workType->setCurrentIndex(0);
    for (int index : {0, 2})
        EXPECT_FALSE((*view->GetMarkTools())[index]->GetTool()->IsWork()) << index;
    EXPECT_TRUE((*view->GetMarkTools())[1]->GetTool()->IsWork());
    EXPECT_EQ(UndoCopies(), 3) << "the refresh wrote nothing back";
    Select({0, 1});
    // With one object of each kind selected the box shows no choice (-1), and that refresh writes
    // nothing back.
    EXPECT_EQ(workType->currentIndex(), -1) << "mixed";
    EXPECT_EQ(UndoCopies(), 3);
}

TEST_F(ObjectPanelTest, TheMoveStepTakesOnlyBoundedNumbersAndDrivesArrowsAndBoxSteps)
{
    QRulerView* view = OpenDocumentOfThree();
    auto* step = Field<QComboBox>("comboBoxMoveDist");
    EXPECT_EQ(step->currentText(), "0.01");
    EXPECT_DOUBLE_EQ(QRulerView::GetKeyMoveDist(), 0.01);
    // Text that is not a number, infinite, NaN, too large or negative leaves the step at 0.01 for
    // both the canvas keys and the boxes.
    for (const char* text : {"abc", "inf", "nan", "1e300", "-1e7"}) {
        SCOPED_TRACE(text);
        step->setEditText(text);
        EXPECT_DOUBLE_EQ(QRulerView::GetKeyMoveDist(), 0.01);
        EXPECT_DOUBLE_EQ(Spin("doubleSpinBoxPosX")->singleStep(), 0.01);
    }
    step->lineEdit()->selectAll();
    // Typed key by key into the combo's line edit, the final 0.5 becomes the canvas key step and
    // the step of the four position and size boxes; the angle box keeps a step of 1.
    QTest::keyClicks(step->lineEdit(), "0.5");
    EXPECT_DOUBLE_EQ(QRulerView::GetKeyMoveDist(), 0.5);
    for (const char* box : {"doubleSpinBoxPosX", "doubleSpinBoxPosY", "doubleSpinBoxWidth", "doubleSpinBoxHeight"})
        EXPECT_DOUBLE_EQ(Spin(box)->singleStep(), 0.5) << box;
    EXPECT_DOUBLE_EQ(Spin("doubleSpinBoxAngle")->singleStep(), 1);

    QTest::keyClick(view, Qt::Key_Right);
    // The arrow moves the selection by 0.5, so the left edge goes from 0 to 0.5 and X from 25 to
    // 25.5; the test waits up to three seconds for it.
    EXPECT_TRUE(QTest::qWaitFor([] { return std::fabs(Bounds().x - 0.5) < 1e-9; }, 3000));
    EXPECT_DOUBLE_EQ(Spin("doubleSpinBoxPosX")->value(), 25.5);

    // Up in the Y box steps 20 by 0.5 to 20.5, so the selection's top moves from 0 to 0.5, with a
    // note.
    QTest::keyClick(Spin("doubleSpinBoxPosY"), Qt::Key_Up);
    ExpectBox(Bounds(), {0.5, 0.5, 50, 40});
    EXPECT_EQ(ChangeNotes().last(), QString::fromUtf8("[参数修改]  工具0,2修改Y坐标为20.500"));
}

TEST_F(ObjectPanelTest, WithoutDocumentOrSelectionTheFieldsMoveNothing)
{
    StartWindow();
    MarkToolProperty* panel = Panel();
    EXPECT_FALSE(panel->isEnabled());
    // With no document the panel is disabled and direct calls change nothing and write no note.
    panel->ChangePosX(5);
    panel->ChangeWidth(5);
    panel->Move2Center();
    Field<QPushButton>("pushButtonApply")->click();
    EXPECT_TRUE(ChangeNotes().isEmpty());

    New("a");
    QRulerView* view = View();
    view->AddMarkTool(new MarkTool(new MarkToolRectangle(0, 0, 10, 10)));
    Select({});
    EXPECT_TRUE(panel->isEnabled());
    // The 5 set above by the direct call is still shown, although it moved nothing.
    EXPECT_DOUBLE_EQ(Spin("doubleSpinBoxPosX")->value(), 5) << "the last values stay";
    QSignalSpy spy(view, &QRulerView::RedoUnDo);
    Type(Spin("doubleSpinBoxPosX"), "7");
    Type(Spin("doubleSpinBoxAngle"), "7");
    Field<QComboBox>("comboBoxWorkType")->setCurrentIndex(0);
    // With a document but nothing selected, typing and the work-type box change no object and make
    // no copy or note.
    ExpectBox(Object(0), {0, 0, 10, 10});
    EXPECT_TRUE((*view->GetMarkTools())[0]->GetTool()->IsWork());
    EXPECT_TRUE(ChangeNotes().isEmpty());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(Field<QPushButton>("pushButtonFill")->isEnabled());

    // With a document the centre button notes even an empty selection.
    Field<QPushButton>("pushButtonCenter")->click();
    EXPECT_EQ(ChangeNotes(), QStringList{QString::fromUtf8("[参数修改]  工具居中")});
    ExpectBox(Object(0), {0, 0, 10, 10});
}

TEST_F(ObjectPanelTest, TheFillDialogOpensOnTheBaseObjectAndItsResultFillsTheSelectionOnce)
{
    QRulerView* view = OpenDocumentOfThree();
    QVector<FillParam> baseFills(3);
    baseFills[1].m_bEnable = true;
    baseFills[1].m_dbDistance = 0.7;
    (*view->GetMarkTools())[2]->SetFillParam(baseFills, true, false, false);
    // Object 2 is listed first, so it is the base object whose fills the dialog opens with.
    view->GetMarkTools()->SelectItems({2, 0});
    view->EmitSelectChanged();
    const int before = UndoCopies();

    QVector<FillParam> opened;
    // The answer picks the third fill, enables it at 0.25 mm, ticks the simple display and
    // confirms.
    answers.AnswerNextDialog([&](QDialog& dialog) {
        auto& fill = static_cast<FillParamSet&>(dialog);
        EXPECT_EQ(fill.parentWidget(), MainWindow::Instance());
        opened = fill.GetFillParams();
        fill.findChild<QRadioButton*>("radioButtonFill3")->setChecked(true);
        fill.findChild<QCheckBox*>("checkBoxEnableFill")->setChecked(true);
        fill.findChild<QDoubleSpinBox*>("doubleSpinBoxFillDist")->setValue(0.25);
        fill.findChild<QCheckBox*>("checkBoxShowSimple")->setChecked(true);
        fill.findChild<QPushButton*>("pushButtonOK")->click();
        return fill.result();
    });
    Field<QPushButton>("pushButtonFill")->click();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_DOUBLE_EQ(opened[1].m_dbDistance, 0.7) << "the base object's fills";
    // One confirmed dialog gives one undo copy for the whole selection.
    EXPECT_EQ(UndoCopies(), before + 1);
    for (int index : {0, 2}) {
        SCOPED_TRACE(index);
        bool edge = false, first = false, simple = false;
        const QVector<FillParam> fills = (*view->GetMarkTools())[index]->GetFillParam(edge, first, simple);
        EXPECT_TRUE(edge);
        EXPECT_TRUE(simple);
        // The second fill comes from the base object and the third from the dialog, on both
        // selected objects.
        EXPECT_TRUE(fills[1].m_bEnable);
        EXPECT_TRUE(fills[2].m_bEnable);
        EXPECT_DOUBLE_EQ(fills[2].m_dbDistance, 0.25);
    }
    bool edge = false, first = false, simple = false;
    // The unselected object 1 did not get the third fill.
    EXPECT_FALSE((*view->GetMarkTools())[1]->GetFillParam(edge, first, simple)[2].m_bEnable);

    // ShowSimple toggled, then cancelled: nothing changes.
    answers.AnswerNextDialog([](QDialog& dialog) {
        dialog.findChild<QCheckBox*>("checkBoxShowSimple")->setChecked(false);
        dialog.findChild<QCheckBox*>("checkBoxEnableEdge")->setChecked(false);
        dialog.findChild<QPushButton*>("pushButtonOKCancel")->click();
        return dialog.result();
    });
    Field<QPushButton>("pushButtonFill")->click();
    // Cancelling makes no copy and leaves the simple display and the edge as they were.
    EXPECT_EQ(UndoCopies(), before + 1);
    (*view->GetMarkTools())[0]->GetFillParam(edge, first, simple);
    EXPECT_TRUE(simple);
    EXPECT_TRUE(edge);
}

TEST_F(ObjectPanelTest, AGroupAmongTheSelectedObjectsDisablesTheFillButton)
{
    QRulerView* view = OpenDocumentOfThree();
    auto* fill = Field<QPushButton>("pushButtonFill");
    EXPECT_TRUE(fill->isEnabled());
    Select({1, 2});
    // Objects 1 and 2 become one group at index 1, leaving two items.
    view->Combine();
    ASSERT_EQ(view->GetMarkTools()->Size(), 2);
    Select({0, 1});
    // The fill button is disabled whenever the selection holds the group, alone or with others.
    EXPECT_FALSE(fill->isEnabled());
    Select({0});
    EXPECT_TRUE(fill->isEnabled());
    Select({1});
    EXPECT_FALSE(fill->isEnabled());
}

TEST(MarkToolPropertyFormTest, EveryControlFitsTheColumnsShareWithoutOverlapInItsRows)
{
    // A panel on its own, outside any window, so its geometry is the form's own.
    MarkToolProperty panel;
    const QRect share(0, 0, 245, 185);
    QList<QWidget*> controls = panel.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Its 20 direct children must all lie in the 245x185 share and overlap none of the others.
    ASSERT_EQ(controls.size(), 20);
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(share.contains(control->geometry())) << control->x() << "," << control->y();
        for (QWidget* other : controls) {
            if (other != control) {
                EXPECT_FALSE(control->geometry().intersects(other->geometry())) << other->objectName().toStdString();
            }
        }
    }
    struct Gap {
        const char* left;
        const char* right;
        int pixels;
    };
    const Gap gaps[] = {{"labelPoxX", "doubleSpinBoxPosX", 6}, {"doubleSpinBoxPosX", "labelPosY", 5},
                        {"labelPosY", "doubleSpinBoxPosY", 2}, {"labelMoveDist", "comboBoxMoveDist", 2},
                        {"comboBoxMoveDist", "pushButtonMove2Zero", 2}, {"pushButtonCenter", "pushButtonApply", 30}};
    for (const Gap& g : gaps) {
        SCOPED_TRACE(g.right);
        const QRect left = panel.findChild<QWidget*>(g.left)->geometry();
        const QRect right = panel.findChild<QWidget*>(g.right)->geometry();
        // QRect::right() is left + width - 1, so right.left() - left.right() - 1 counts the empty
        // pixels between; for example a left control ending at x 9 and the next starting at 16
        // leave 6.
        EXPECT_EQ(right.left() - left.right() - 1, g.pixels);
        EXPECT_EQ(right.top(), left.top());
    }
    const QRect grid = panel.findChild<QWidget*>("widgetBasePoint")->geometry();
    const QRect angle = panel.findChild<QWidget*>("doubleSpinBoxAngle")->geometry();
    // The grid is centred under the angle box, within one pixel.
    EXPECT_LE(std::abs(grid.center().x() - angle.center().x()), 1);
    EXPECT_EQ(panel.findChild<QWidget*>("comboBoxWorkType")->y(), grid.top());
    EXPECT_EQ(panel.findChild<QWidget*>("pushButtonFill")->geometry().bottom(), grid.bottom() - 1);
    EXPECT_EQ(panel.findChild<QWidget*>("pushButtonCenter")->x(), 20);
    // The grid's nine buttons, row by row, inside its frame.
    CenterType* centre = panel.GetCenterType();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(centre->Button(i)->geometry(), QRect(1 + 14 * (i % 3), 1 + 14 * (i / 3), 14, 14)) << i;
    EXPECT_EQ(centre->parentWidget(), panel.findChild<QWidget*>("widgetBasePoint"));
}

// --- the window's placement and enabling ---

TEST_F(ObjectPanelTest, ThePropertyPanelTopsTheColumnAndTheJogPanelFollowsOnlyWithMotion)
{
    struct Case {
        const char* what;
        // Case: a label, the model placed in the top byte of the hardware word, the EnableMove
        // setting, and whether a jog panel must appear.
        uint32_t hardwareModel;  // models up to 2 drive axes
        bool enableMove;
        bool jogPanel;
    };
    const Case cases[] = {{"motion", 0, true, true},
                          {"motion card disabled", 0, false, false},
                          {"card without motion", 3, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshCard();
        // The model sits in bits 24 and up, beside the version flag; model 3 drives no axes, so it
        // gets no jog panel.
        Sim().SetHardwareWord(SIMCARD_HW_V60 | (c.hardwareModel << 24));
        ASSERT_TRUE(Env().Dir().writeFile("ini/Card1AxisPara.ini", c.enableMove ? "[SYSTEM]\nEnableMove=1\n"
                                                                              : "[SYSTEM]\nEnableMove=0\n"));
        MainWindow* window = StartWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        auto* column = window->findChild<RightPanel*>();
        // Events are processed so the column's layout has placed its widgets before their geometry
        // is read.
        QCoreApplication::processEvents();
        const int wr = column->width();
        EXPECT_EQ(Panel()->parentWidget(), column);
        // The property panel takes the top 185 pixels across the column's full width.
        EXPECT_EQ(Panel()->geometry(), QRect(0, 0, wr, 185));
        auto* jog = window->findChild<MotionWidget*>();
        ASSERT_EQ(jog != nullptr, c.jogPanel);
        if (jog) {
            EXPECT_EQ(column->layout()->indexOf(jog), column->layout()->indexOf(Panel()) + 1);
            const int h = jog->height();
            EXPECT_GT(h, 0);
            // The jog panel comes straight after in the layout, starting at y 185, at the column's
            // width or its own maximum width if that is less.
            EXPECT_EQ(jog->geometry(), QRect(0, 185, qMin(wr, jog->maximumWidth()), h));
            // A new column size places both again.
            window->resize(window->width() - 40, window->height() - 30);
            QCoreApplication::processEvents();
            // After the resize the property panel again spans the column, and the jog panel stays
            // at y 185 with its old height.
            EXPECT_EQ(Panel()->geometry(), QRect(0, 0, column->width(), 185));
            EXPECT_EQ(jog->geometry().top(), 185);
            EXPECT_EQ(jog->height(), h);
        }
        Restart();
    }
}

TEST_F(ObjectPanelTest, ThePanelIsEnabledByDocumentAndRightAfterEitherChange)
{
    // Authority is on here, so each user's edit right decides.
    WriteUiSettings("[Authority]\nEnable=1\n");
    MainWindow* window = StartWindow();
    EXPECT_FALSE(Panel()->isEnabled()) << "no document at start";
    struct Case {
        const char* what;
        bool document;
        bool edit;
    };
    const Case cases[] = {{"document, may edit", true, true},
                          {"document, may not edit", true, false},
                          {"no document, may edit", false, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case adds a new user (user0, user1, ...) with password "12" and the case's edit
        // right, then logs in as that user.
        auto* rights = new Authority;
        rights->m_bEditMarkTool = c.edit;
        ASSERT_TRUE(rights->SetPassWord("12"));
        const QString user = "user" + QString::number(n++);
        ASSERT_TRUE(AuthorityManager::addUser(user, rights));
        ASSERT_TRUE(AuthorityManager::ChangeCurrentUser(user, "12"));

        // After a change of document, which also applies the user's rights.
        Panel()->setEnabled(!c.edit);
        if (c.document) {
            New("d" + QString::number(n));
            EXPECT_EQ(Panel()->GetRulerView(), View());
        } else {
            window->CloseAllFile();
            EXPECT_EQ(Panel()->GetRulerView(), nullptr);
        }
        // The panel is enabled only with a document and a user who may edit.
        EXPECT_EQ(Panel()->isEnabled(), c.document && c.edit) << "after the document";

        // After a change of user alone.
        Panel()->setEnabled(!Panel()->isEnabled());
        window->UserChange();
        EXPECT_EQ(Panel()->isEnabled(), c.document && c.edit) << "after the user";

        // Selecting does not enable the panel for a user who may not edit.
        if (c.document) {
            View()->AddMarkTool(new MarkTool(new MarkToolRectangle(0, 0, 10, 10)));
            Select({0});
            // A selection follows the user's right: it does not enable the panel for a user who
            // may not edit.
            EXPECT_EQ(Panel()->isEnabled(), c.edit) << "after a selection";
            // Nor does a call past the disabled fields change the document.
            if (!c.edit) {
                QSignalSpy spy(View(), &QRulerView::RedoUnDo);
                // Direct calls from the disabled panel leave the object in place and make no copy
                // or note.
                Panel()->ChangePosX(99);
                Panel()->Move2Center();
                Field<QPushButton>("pushButtonApply")->click();
                ExpectBox(Object(0), {0, 0, 10, 10});
                EXPECT_EQ(spy.count(), 0);
                EXPECT_TRUE(ChangeNotes().isEmpty());
            }
        }
    }
}

} // namespace
