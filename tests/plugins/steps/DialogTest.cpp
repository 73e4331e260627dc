// The step dialogs offscreen, answered in place of an operator: what they
// show, how their controls depend on each other, and what OK writes back.
#include "DialogChildren.h"
#include "PluginDialogRules.h"
#include "StepsTestSupport.h"

#include "MarkToolCCD.h"
#include "MarkToolCursor.h"
#include "MarkToolDelay.h"
#include "MarkToolInput.h"
#include "MarkToolMotion.h"
#include "MarkToolOutput.h"
#include "MarkToolSetMotionPos.h"
#include "ModalAnswers.h"
#include "ModalSeam.h"
#include "MoveCardManager.h"
#include "SystemParam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {
using Edit = std::function<void(QDialog&)>;

// Every dialog a step opens goes through the modal seam to the answers queued here, so no operator
// is needed.
class DialogTest : public StepFixture
{
protected:
    void SetUp() override
    {
        StepFixture::SetUp();
        ModalSeam::Install(&answers);
    }
    void TearDown() override
    {
        // Removed before the base teardown, so the seam does not point at this fixture's answers
        // once they are destroyed.
        ModalSeam::Install(nullptr);
        StepFixture::TearDown();
    }

    // Opens the step's dialog as the canvas does, lets edit work on it and
    // press OK (or not), and returns what SetSub answered.
    bool Open(IMarkToolBase& step, const Edit& edit, bool ok = true, QPointF point = QPointF(0, 0),
              bool place = false)
    {
        // Queued before Set so the dialog Set opens is the one this answer handles; it captures
        // edit and ok by reference, which holds only while Open is still running.
        answers.AnswerNextDialog([&](QDialog& dialog) {
            edit(dialog);
            if (ok)
                Click(dialog, "pushButtonOK");
            else
                dialog.reject();
            // The dialog's result becomes what the seam returns as the dialog's exec value, and
            // SetSub decides from it.
            return dialog.result();
        });
        // The point is taken as the step's anchor only when place is true and the dialog is
        // accepted, as the output test shows.
        return step.Set(point, place, 0, &doc);
    }

    static void Tick(QDialog& dialog, const QString& name, bool on)
    {
        Child<QCheckBox>(dialog, name.toLatin1().constData())->setChecked(on);
    }
    static bool Ticked(QDialog& dialog, const QString& name)
    {
        return Child<QCheckBox>(dialog, name.toLatin1().constData())->isChecked();
    }
    // Checks prefix0 to prefix31, one box per bit; a mask of 0x80000000 gives {31}.
    static QVector<int> TickedBits(QDialog& dialog, const char* prefix)
    {
        QVector<int> bits;
        for (int bit = 0; bit < 32; ++bit)
            if (Ticked(dialog, prefix + QString::number(bit)))
                bits.append(bit);
        return bits;
    }

    ModalAnswers answers;
};
}

TEST_F(DialogTest, OutputBitsAreEditedOneByOne)
{
    MarkToolOutput output;
    output.m_OutputMask = 0x80000000u;
    EXPECT_TRUE(Open(
        output,
        [](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QString::fromUtf8("IO输出设置"));
            EXPECT_EQ(TickedBits(d, "checkBoxM"), QVector<int>({31}));
            Tick(d, "checkBoxM31", false);
            Tick(d, "checkBoxM0", true);
            Tick(d, "checkBoxM2", true);
            Tick(d, "checkBoxV0", true);
            Tick(d, "checkBoxV9", true);  // kept, though it changes nothing
            Tick(d, "checkBoxBufOutput", true);
        },
        true, QPointF(3, 4), true));
    // M31 off, M0 and M2 on: bits 0 and 2 give 1 + 4 = 5. V0 and V9 give 1 + 512 = 0x201; bit 9 is
    // stored even though its mask bit is clear.
    EXPECT_EQ(output.m_OutputMask, 5u);
    EXPECT_EQ(output.m_OutputValue, 0x201u);
    EXPECT_TRUE(output.m_BufOutput);
    EXPECT_EQ(output.Anchor(), QPointF(3, 4));

    // Closed without OK: nothing changes, not even the anchor.
    EXPECT_FALSE(Open(output, [](QDialog& d) { Tick(d, "checkBoxM7", true); }, false, QPointF(9, 9), true));
    EXPECT_EQ(output.m_OutputMask, 5u);
    EXPECT_EQ(output.Anchor(), QPointF(3, 4));

    // Editing a selection copies the base step's parameters, not its anchor,
    // into the other output steps only.
    MarkToolOutput other;
    MarkToolDelay delay;
    // With true, only another output step takes the base step's parameters: it gets the value
    // 0x201 but keeps its own anchor, the delay step refuses, and with false nothing is copied.
    EXPECT_TRUE(other.Set(&output, &doc, true));
    EXPECT_EQ(other.m_OutputValue, 0x201u);
    EXPECT_EQ(other.Anchor(), QPointF(0, 0));
    EXPECT_FALSE(delay.Set(&output, &doc, true));
    MarkToolOutput untouched;
    EXPECT_FALSE(untouched.Set(&output, &doc, false));
    EXPECT_EQ(untouched.m_OutputMask, 0u);
}

TEST_F(DialogTest, DelayAndCursorDialogsWriteTheirNumbers)
{
    MarkToolDelay delay;
    delay.m_DelayMs = 250;
    EXPECT_TRUE(Open(delay, [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("延时设置"));
        // Minimum and maximum size are equal, so the delay dialog cannot be resized.
        EXPECT_EQ(d.minimumSize(), QSize(267, 133));
        EXPECT_EQ(d.maximumSize(), QSize(267, 133));
        auto* box = Child<QSpinBox>(d, "spinBoxDelayTime");
        EXPECT_EQ(box->value(), 250);
        EXPECT_EQ(box->maximum(), 10000000);
        box->setValue(10000000);
        Tick(d, "checkBoxBufDelay", false);
    }));
    EXPECT_EQ(delay.m_DelayMs, 10000000);
    EXPECT_FALSE(delay.m_BufDelay);

    MarkToolCursor cursor;
    cursor.m_CursorIndex = 150;
    MarkToolJumCursor jump;
    jump.m_CursorIndex = 7;
    EXPECT_TRUE(Open(cursor, [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("游标设置"));
        EXPECT_EQ(Child<QSpinBox>(d, "spinBoxCursorIndex")->value(), 99);
    }));
    // A number beyond the box, from an edited document, stays as it is.
    EXPECT_EQ(cursor.m_CursorIndex, 150);
    EXPECT_TRUE(Open(jump, [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("跳转游标设置"));
        auto* box = Child<QSpinBox>(d, "spinBoxCursorIndex");
        EXPECT_EQ(box->value(), 7);
        box->setValue(12);
    }));
    EXPECT_EQ(jump.m_CursorIndex, 12);
}

TEST_F(DialogTest, AnEdgeWaitWatchesOneInput)
{
    MarkToolInput input;
    input.m_BufInput = true;
    input.m_BufType = 1;
    // Two inputs are stored for an edge wait, but the dialog ticks only the lowest, bit 2.
    input.m_InputMask = (1u << 2) | (1u << 5);
    EXPECT_TRUE(Open(input, [](QDialog& d) {
        EXPECT_EQ(Child<QComboBox>(d, "comboBoxBufType")->currentIndex(), 1);
        EXPECT_TRUE(Shown(d, "comboBoxBufType"));
        EXPECT_TRUE(Shown(d, "checkBoxEdgeRaise"));
        EXPECT_EQ(TickedBits(d, "checkBoxM"), QVector<int>({2}));
        Tick(d, "checkBoxM3", true);
        Tick(d, "checkBoxM7", true);
        // In edge mode each new tick replaces the previous one: M3 then M7 leaves only 7.
        EXPECT_EQ(TickedBits(d, "checkBoxM"), QVector<int>({7}));
        // Unticking leaves none.
        Tick(d, "checkBoxM7", false);
        EXPECT_TRUE(TickedBits(d, "checkBoxM").isEmpty());
        Tick(d, "checkBoxM4", true);
        // Values are free.
        Tick(d, "checkBoxV1", true);
        Tick(d, "checkBoxV4", true);
        Tick(d, "checkBoxEdgeRaise", true);
    }));
    EXPECT_EQ(input.m_BufType, 1);
    // M4 was the last input ticked; the values 1 and 4 are stored as ticked, independent of the
    // mask, and the edge box lands in m_Reserved[1].
    EXPECT_EQ(input.m_InputMask, 1u << 4);
    EXPECT_EQ(input.m_InputValue, (1u << 1) | (1u << 4));
    EXPECT_EQ(input.m_Reserved[1], 1);

    // Level waits take any number of inputs; choosing edges keeps the lowest.
    EXPECT_TRUE(Open(input, [](QDialog& d) {
        Child<QComboBox>(d, "comboBoxBufType")->setCurrentIndex(0);
        Tick(d, "checkBoxM6", true);
        Tick(d, "checkBoxM9", true);
        EXPECT_EQ(TickedBits(d, "checkBoxM"), QVector<int>({4, 6, 9}));
        Tick(d, "checkBoxBufInput", false);
        EXPECT_FALSE(Shown(d, "comboBoxBufType"));
        Child<QComboBox>(d, "comboBoxBufType")->setCurrentIndex(1);
        EXPECT_EQ(TickedBits(d, "checkBoxM"), QVector<int>({4, 6, 9}));
        Tick(d, "checkBoxBufInput", true);
        EXPECT_EQ(TickedBits(d, "checkBoxM"), QVector<int>({4}));
        Tick(d, "checkBoxM4", false);
        Child<QComboBox>(d, "comboBoxBufType")->setCurrentIndex(0);
        Child<QComboBox>(d, "comboBoxBufType")->setCurrentIndex(1);
        // With no input ticked, choosing edges ticks input 0, which is why the mask stored is 1.
        EXPECT_EQ(TickedBits(d, "checkBoxM"), QVector<int>({0}));
    }));
    EXPECT_EQ(input.m_InputMask, 1u);
}

TEST_F(DialogTest, TheInputDialogShowsWhatTheWorkModeUses)
{
    MarkToolInput input;
    input.SetTimeOut(2500);
    input.m_WorkType = 1;
    input.m_FailType = 1;
    input.m_CursorIdx = 8;
    EXPECT_TRUE(Open(input, [](QDialog& d) {
        // Work type 1 with fail type 1 hides the time-out and the cursor box; fail type 0 brings
        // the cursor box and its label in.
        EXPECT_FALSE(Shown(d, "spinBoxTimeOver"));
        EXPECT_TRUE(Shown(d, "comboBoxFaildType"));
        EXPECT_FALSE(Shown(d, "spinBoxCursorIdx"));
        Child<QComboBox>(d, "comboBoxFaildType")->setCurrentIndex(0);
        EXPECT_TRUE(Shown(d, "labelCusorIdx"));
        EXPECT_TRUE(Shown(d, "spinBoxCursorIdx"));
        EXPECT_FALSE(Shown(d, "comboBoxBufType"));
        Child<QComboBox>(d, "comboBoxWorkType")->setCurrentIndex(0);
        // Work type 0 turns this round: the time-out is shown, the fail type and cursor box are
        // hidden.
        EXPECT_TRUE(Shown(d, "spinBoxTimeOver"));
        EXPECT_FALSE(Shown(d, "comboBoxFaildType"));
        EXPECT_FALSE(Shown(d, "spinBoxCursorIdx"));
        Tick(d, "checkBoxWaitInfi", true);
        EXPECT_FALSE(Enabled(d, "spinBoxTimeOver"));
        Child<QSpinBox>(d, "spinBoxTimeOver")->setValue(4000);
    }));
    // Hidden and disabled controls are written back too.
    EXPECT_EQ(input.m_WorkType, 0);
    EXPECT_EQ(input.m_FailType, 0);
    EXPECT_EQ(input.m_CursorIdx, 8);
    EXPECT_TRUE(input.m_WaitForever);
    EXPECT_EQ(input.TimeOut(), 4000);

    // A copy taken before, so the cancelled dialog can be compared against the whole record body.
    MarkToolInput before = input;
    EXPECT_FALSE(Open(input, [](QDialog& d) { Tick(d, "checkBoxM0", true); }, false));
    EXPECT_EQ(RecordBody(input), RecordBody(before));
}

TEST_F(DialogTest, TheMotionDialogShowsOneRowPerAxis)
{
    MarkToolMotion step;
    // Positions 0.5 to 7.5 in rows 0 to 7; row 1 is disabled.
    for (int row = 0; row < 8; ++row)
        step.m_AxisMove[row].m_dbPos = row + 0.5;
    step.m_AxisMove[1].m_bEnable = false;
    // With three axes rows 1 to 3 are shown, named doubleSpinBoxPos1, _2 and _3, so m_AxisMove[1]
    // is row _2.
    ConfigureAxes(3);
    EXPECT_TRUE(Open(step, [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("运控设置"));
        EXPECT_TRUE(Shown(d, "doubleSpinBoxPos1_3"));
        EXPECT_FALSE(Shown(d, "doubleSpinBoxPos1_4"));
        EXPECT_FALSE(Shown(d, "labelAxisName_8"));
        EXPECT_EQ(Child<QLabel>(d, "labelAxisName_2")->text(), QString::fromUtf8("轴2"));
        // A disabled row's position box and its current-position button follow its enable box.
        EXPECT_FALSE(Enabled(d, "doubleSpinBoxPos1_2"));
        EXPECT_FALSE(Enabled(d, "pushButtonGetCPos1_2"));
        Tick(d, "checkBoxEnable1_2", true);
        EXPECT_TRUE(Enabled(d, "doubleSpinBoxPos1_2"));
        EXPECT_TRUE(Enabled(d, "pushButtonGetCPos1_2"));
        Tick(d, "checkBoxEnable1_3", false);
        EXPECT_FALSE(Enabled(d, "doubleSpinBoxPos1_3"));
        Child<QDoubleSpinBox>(d, "doubleSpinBoxPos1_2")->setValue(-7.25);
        Child<QComboBox>(d, "comboBox")->setCurrentIndex(2);
        Child<QDoubleSpinBox>(d, "doubleSpinBoxSpd")->setValue(33);
        Child<QDoubleSpinBox>(d, "doubleSpinBoxACC")->setValue(330);
        Child<QSpinBox>(d, "spinBoxDelayTime")->setValue(250);
    }));
    EXPECT_TRUE(step.m_AxisMove[1].m_bEnable);
    EXPECT_EQ(step.m_AxisMove[1].m_dbPos, -7.25);
    EXPECT_FALSE(step.m_AxisMove[2].m_bEnable);
    // Row 6 is not shown with three axes, yet its 5.5 survives OK.
    EXPECT_EQ(step.m_AxisMove[5].m_dbPos, 5.5);
    EXPECT_EQ(int(step.m_MotionType), 2);
    EXPECT_EQ(step.m_Speed, 33);
    EXPECT_EQ(step.m_Acc, 330);
    EXPECT_EQ(step.m_DelayTime, 250);

    struct Row {
        int axisCount;
        const char* lastShown;
        const char* firstHidden;
    };
    // Nine axes show up to row _8 only; zero axes hide even the first row. OK with no edits keeps
    // row 0 at 0.5 in both.
    for (const Row& row : {Row{9, "doubleSpinBoxPos1_8", nullptr}, Row{0, nullptr, "doubleSpinBoxPos1"}}) {
        ConfigureAxes(row.axisCount);
        EXPECT_TRUE(Open(step, [&](QDialog& d) {
            if (row.lastShown) {
                EXPECT_TRUE(Shown(d, row.lastShown));
            }
            if (row.firstHidden) {
                EXPECT_FALSE(Shown(d, row.firstHidden));
            }
        }));
    }
    EXPECT_EQ(step.m_AxisMove[0].m_dbPos, 0.5);
}

// The dialog takes positions of up to 100000 with 2 decimals; the record
// gives back what it took, and the dialog shows it so again.
TEST_F(DialogTest, AMotionPositionTheDialogTookReadsBackFromTheRecord)
{
    ConfigureAxes(3);
    MarkToolMotion step;
    EXPECT_TRUE(Open(step, [](QDialog& d) {
        // The text is typed and focus is moved to the speed box, so the spin box commits what was
        // typed.
        DialogRules::TypeAndLeave(Child<QDoubleSpinBox>(d, "doubleSpinBoxPos1_2"), "-12345.67",
                                  Child<QDoubleSpinBox>(d, "doubleSpinBoxSpd"));
    }));
    ASSERT_EQ(step.m_AxisMove[1].m_dbPos, -12345.67);

    MarkToolMotion read;
    // The body is wrapped as a full record under the module name and read back as a document
    // would.
    ReadAfterModule(read, RecordAfterModule(QString::fromUtf8("平台运动"), 1, RecordBody(step)));
    EXPECT_EQ(read.m_AxisMove[1].m_dbPos, -12345.67);
    QString shown;
    EXPECT_TRUE(Open(read, [&shown](QDialog& d) { shown = Child<QDoubleSpinBox>(d, "doubleSpinBoxPos1_2")->text(); }));
    // Shown with exactly the two decimals it was typed with.
    EXPECT_EQ(shown, QString("-12345.67"));
}

TEST_F(DialogTest, MoveToDrivesTheEnabledAxesWithoutChangingTheStep)
{
    MarkToolMotion step;
    for (AxisMove& row : step.m_AxisMove)
        row.m_bEnable = false;
    const QString before = SaveRecord(step);
    EXPECT_FALSE(Open(
        step,
        [this](QDialog& d) {
            // No row enabled: nothing moves, no wait dialog.
            Click(d, "pushButtonMove2Dst");
            EXPECT_EQ(answers.DialogsAsked(), 1);
            Tick(d, "checkBoxEnable1", true);
            Tick(d, "checkBoxEnable1_3", true);
            Child<QDoubleSpinBox>(d, "doubleSpinBoxPos1")->setValue(10);
            Child<QDoubleSpinBox>(d, "doubleSpinBoxPos1_3")->setValue(30);
            Child<QDoubleSpinBox>(d, "doubleSpinBoxSpd")->setValue(50);
            Child<QDoubleSpinBox>(d, "doubleSpinBoxACC")->setValue(500);
            // The wait dialog is answered by running its own exec, so the test goes on only after
            // that dialog has ended.
            answers.AnswerNextDialog([](QDialog& wait) { return wait.exec(); });
            Click(d, "pushButtonMove2Dst");
            EXPECT_EQ(answers.DialogsAsked(), 2);
        },
        false));
    QStringList moves = motion.Calls().filter("AxisMoveToSub");
    // Only the two enabled rows move, numbered 1 and 3 in the calls, each with the speed 50 and
    // acceleration 500 typed.
    EXPECT_EQ(moves, QStringList({"AxisMoveToSub(1,10,50,500)", "AxisMoveToSub(3,30,50,500)"}));
    // The dialog was closed without OK, so the typed positions and the ticks reach the axes but
    // not the step.
    EXPECT_EQ(SaveRecord(step), before);
}

TEST_F(DialogTest, TheSetPositionDialogShowsRowsAndOkOnly)
{
    MarkToolSetMotionPos step;
    step.m_AxisPos[5] = 6.5;
    EXPECT_TRUE(Open(step, [](QDialog& d) {
        // The set-position step uses the motion dialog with every motion-only control hidden.
        for (const char* hidden : {"comboBox", "pushButtonMove2Dst", "spinBoxDelayTime", "doubleSpinBoxACC",
                                   "doubleSpinBoxSpd", "label_2", "label", "labelSpd", "labelACC"})
            EXPECT_FALSE(Shown(d, hidden)) << hidden;
        EXPECT_TRUE(Shown(d, "doubleSpinBoxPos1_4"));
        Tick(d, "checkBoxEnable1_2", true);
        Child<QDoubleSpinBox>(d, "doubleSpinBoxPos1_2")->setValue(12.5);
    }));
    EXPECT_TRUE(step.m_AxisEnable[1]);
    EXPECT_EQ(step.m_AxisPos[1], 12.5);
    EXPECT_EQ(step.m_AxisPos[5], 6.5);
}

TEST_F(DialogTest, TheCurrentPositionButtonFetchesTheAxisPosition)
{
    MarkToolSetMotionPos step;
    step.m_AxisEnable[1] = true;
    // The second row's button reads the position set at index 1 and, under OK, stores it in
    // m_AxisPos[1].
    MoveCardManager::Instance()->SetCurPos(1, 17.25);
    EXPECT_TRUE(Open(step, [](QDialog& d) { Click(d, "pushButtonGetCPos1_2"); }));
    EXPECT_EQ(step.m_AxisPos[1], 17.25);
}

TEST_F(DialogTest, CameraAttemptsGrowFromTheFirstAndNeverShrink)
{
    MarkToolCCD camera;
    camera.m_Exposure = {300};
    camera.m_ModelIndex = {4};
    camera.m_CCDPosIndex = {6};
    EXPECT_TRUE(Open(camera, [](QDialog& d) {
        auto* attempts = Child<QComboBox>(d, "comboBoxCCDIndex");
        // Raising the count to 3 adds attempts copied from the first: exposure 300, template 4,
        // position 6.
        Child<QSpinBox>(d, "spinBoxCCDCnt")->setValue(3);
        EXPECT_EQ(attempts->count(), 3);
        EXPECT_EQ(attempts->itemText(2), QString::fromUtf8("第3次拍照"));
        attempts->setCurrentIndex(1);
        EXPECT_EQ(Child<QSpinBox>(d, "spinBoxExposure")->value(), 300);
        Child<QSpinBox>(d, "spinBoxExposure")->setValue(77);
        Child<QComboBox>(d, "comboBoxModelIndex")->setCurrentIndex(9);
        Child<QComboBox>(d, "comboBoxCCDPos")->setCurrentIndex(12);
        // Going back to attempt 0 shows its own values, untouched by the edits made to attempt 1.
        attempts->setCurrentIndex(0);
        EXPECT_EQ(Child<QSpinBox>(d, "spinBoxExposure")->value(), 300);
        EXPECT_EQ(Child<QComboBox>(d, "comboBoxCCDPos")->currentIndex(), 6);
        Child<QSpinBox>(d, "spinBoxCCDCnt")->setValue(2);
        EXPECT_EQ(attempts->count(), 2);
    }));
    EXPECT_EQ(camera.m_CCDCnt, 2);
    // Shrinking the count to 2 shrinks only the combo: the lists keep all three attempts.
    EXPECT_EQ(camera.m_Exposure, QVector<int>({300, 77, 300}));
    EXPECT_EQ(camera.m_ModelIndex, QVector<int>({4, 9, 4}));
    EXPECT_EQ(camera.m_CCDPosIndex, QVector<int>({6, 12, 6}));
    // The record's fields from index 3 hold 3 and the three exposures, so the third attempt is
    // stored too.
    EXPECT_EQ(RecordBody(camera).mid(3, 4), QStringList({"3", "300", "77", "300"}));

    // Lists a document left empty start from the step's initial entries.
    MarkToolCCD empty;
    empty.m_CCDCnt = 0;
    empty.m_Exposure.clear();
    empty.m_ModelIndex.clear();
    empty.m_CCDPosIndex.clear();
    EXPECT_TRUE(Open(empty, [](QDialog& d) { Child<QSpinBox>(d, "spinBoxCCDCnt")->setValue(2); }));
    // Growing from empty lists starts each attempt from -1 exposure, template 0 and position 0.
    EXPECT_EQ(empty.m_Exposure, QVector<int>({-1, -1}));
    EXPECT_EQ(empty.m_ModelIndex, QVector<int>({0, 0}));
    EXPECT_EQ(empty.m_CCDPosIndex, QVector<int>({0, 0}));
}

TEST_F(DialogTest, CameraGroupsFollowTheWorkModeAndValuesOutOfRangeComeBackAsTheyMust)
{
    MarkToolCCD camera;
    camera.m_RetakeDelay = 150;
    camera.m_CursorNum = 150;
    camera.m_OffSetX = 2.5;
    EXPECT_TRUE(Open(camera, [](QDialog& d) {
        // A retake delay of 150 shows as 99 but keeps its stored 150 under OK, while the cursor
        // number 150, also shown as 99, is written back as 99.
        EXPECT_EQ(Child<QSpinBox>(d, "spinBoxDelay")->value(), 99);
        struct Row {
            const char* button;
            bool common, failure;
        };
        // Each work mode enables its groups: taking buffered data uses only the failure group, the
        // two clearing modes neither, a shot both.
        for (const Row& row : {Row{"radioButtonGetBufData", false, true}, Row{"radioButtonClearCCD", false, false},
                               Row{"radioButtonClearBuf", false, false}, Row{"radioButtonCCDShot", true, true}}) {
            Click(d, row.button);
            EXPECT_EQ(Enabled(d, "groupBoxCommonParam"), row.common) << row.button;
            EXPECT_EQ(Enabled(d, "groupBoxFailProcess"), row.failure) << row.button;
        }
        Click(d, "radioButtonGetBufData");
        Click(d, "radioButtonIgnore");
        // Unticking the motion system disables both offset boxes; the stored 2.5 is kept.
        Tick(d, "checkBoxMotionSystem", false);
        EXPECT_FALSE(Enabled(d, "doubleSpinBoxOffSetX"));
        EXPECT_FALSE(Enabled(d, "doubleSpinBoxOffSetY"));
        Tick(d, "checkBoxSaveInBuf", true);
    }));
    EXPECT_EQ(camera.m_RetakeDelay, 150);
    EXPECT_EQ(camera.m_CursorNum, 99);
    EXPECT_EQ(camera.m_WorkMode, MarkToolCCD::TakeBuffered);
    EXPECT_EQ(camera.m_FailMode, MarkToolCCD::FailGoesOn);
    EXPECT_FALSE(camera.m_MotionSystem);
    EXPECT_EQ(camera.m_OffSetX, 2.5);
    EXPECT_TRUE(camera.m_SaveInBuf);

    // Cancel after editing leaves the step as it was.
    const QString before = SaveRecord(camera);
    // Edits followed by the Cancel button, in place of a rejected answer, still leave the record
    // as before.
    answers.AnswerNextDialog([](QDialog& d) {
        Child<QSpinBox>(d, "spinBoxCCDCnt")->setValue(5);
        Click(d, "radioButtonClearCCD");
        Click(d, "pushButtonCancel");
        return d.result();
    });
    EXPECT_FALSE(camera.Set(QPointF(1, 1), true, 0, &doc));
    EXPECT_EQ(SaveRecord(camera), before);
}

TEST_F(DialogTest, GoMovesTheGalvoToTheChosenPhotoPosition)
{
    // Forty photo positions with only index 4 set, so a move there is easy to tell from the zeros.
    QVector<QPointF> positions(40, QPointF(0, 0));
    positions[4] = QPointF(7.5, -8.25);
    SystemParam::Instance()->SetCCDPos(positions);
    MarkToolCCD camera;
    camera.m_CCDCnt = 2;
    camera.m_Exposure = {1, 2};
    camera.m_ModelIndex = {0, 0};
    camera.m_CCDPosIndex = {0, 4};
    EXPECT_FALSE(Open(
        camera,
        [](QDialog& d) {
            Child<QComboBox>(d, "comboBoxCCDIndex")->setCurrentIndex(1);
            // The Go button shows the photo position of the attempt chosen, here attempt 1 with
            // position 4.
            EXPECT_EQ(Child<QPushButton>(d, "pushButtonMove2")->text(), "Go(7.500,-8.250)");
            Child<QComboBox>(d, "comboBoxCCDIndex")->setCurrentIndex(0);
            Child<QComboBox>(d, "comboBoxCCDPos")->setCurrentIndex(4);
            Click(d, "pushButtonMove2");
        },
        false));
    // The galvo moves at once even though the dialog then closes without OK.
    EXPECT_EQ(card.Calls(), QStringList({"MoveMirrorPosSub(7.5,-8.25,1000,0)"}));
}

TEST_F(DialogTest, ThePhotoPositionEditorOpensFromTheCameraDialog)
{
    MarkToolCCD camera;
    EXPECT_FALSE(Open(
        camera,
        [this](QDialog& d) {
            // A nested answer for the position editor, queued inside the camera dialog's answer so
            // it catches the editor opened from that dialog.
            answers.AnswerNextDialog([&d](QDialog& editor) {
                EXPECT_EQ(editor.parentWidget(), &d);
                EXPECT_TRUE(editor.inherits("CCDPosSet"));
                return int(QDialog::Rejected);
            });
            Click(d, "pushButtonEditCCDPos");
        },
        false));
    // Two dialogs were opened: the camera dialog and the editor, which it parents.
    EXPECT_EQ(answers.DialogsAsked(), 2);
}

// Every step dialog, on steps whose stored values are off their defaults
// and partly beyond what the boxes can show: left untouched, OK and closing
// change no line of the record; a value the operator types (the text shown
// among them) and leaves by going on to another field, or confirms with
// Enter, is the value stored, read back and shown again.
TEST_F(DialogTest, EveryStepDialogStoresWhatTheOperatorConfirmsAndNothingElse)
{
    using Make = std::function<std::unique_ptr<IMarkToolBase>()>;
    const Make delay = [] {
        auto step = std::make_unique<MarkToolDelay>();
        // Twice the delay box's maximum of 10000000.
        step->m_DelayMs = 20000000;
        step->m_BufDelay = false;
        return step;
    };
    const Make cursor = [] {
        auto step = std::make_unique<MarkToolCursor>();
        step->m_CursorIndex = -3;
        return step;
    };
    const Make jump = [] {
        auto step = std::make_unique<MarkToolJumCursor>();
        // Above the 99 the cursor box shows.
        step->m_CursorIndex = 150;
        return step;
    };
    // Testing, a failure jumps: the cursor box is shown.
    const Make input = [] {
        auto step = std::make_unique<MarkToolInput>();
        // Twice the 100000000 the time-out box shows.
        step->SetTimeOut(200000000);
        step->m_CursorIdx = 150;
        step->m_WorkType = 2;
        step->m_BufType = 5;
        step->m_BufInput = true;
        step->m_Reserved[1] = 2;
        step->m_InputMask = 0x90000001u;
        step->m_InputValue = 0x10000001u;
        return step;
    };
    // Waiting: the time-out box is shown.
    const Make inputWait = [input] {
        std::unique_ptr<IMarkToolBase> step = input();
        dynamic_cast<MarkToolInput&>(*step).m_WorkType = 0;
        dynamic_cast<MarkToolInput&>(*step).m_FailType = 3;
        return step;
    };
    const Make output = [] {
        auto step = std::make_unique<MarkToolOutput>();
        step->m_OutputMask = 0xF000000Fu;
        step->m_OutputValue = 0x80000001u;
        step->m_BufOutput = true;
        return step;
    };
    const Make motion = [] {
        auto step = std::make_unique<MarkToolMotion>();
        step->m_AxisMove[0].m_dbPos = 1.2345;
        // Beyond the 100000 the position boxes take.
        step->m_AxisMove[1].m_dbPos = -250000;
        // More decimals than the speed box shows: 12.35.
        step->m_Speed = 12.3456;
        step->m_Acc = 0.001;
        step->m_DelayTime = 20000;
        // A motion type past the combo's entries.
        step->m_MotionType = MotionType(7);
        return step;
    };
    const Make setPos = [] {
        auto step = std::make_unique<MarkToolSetMotionPos>();
        step->m_AxisEnable[0] = true;
        // Shown rounded to two decimals as -0.01.
        step->m_AxisPos[0] = -0.0051;
        step->m_AxisPos[6] = 7.5;
        return step;
    };
    const Make camera = [] {
        auto step = std::make_unique<MarkToolCCD>();
        step->m_RetakeDelay = 150;
        // Shown rounded as 0.013.
        step->m_OffSetX = 0.01251;
        step->m_OffSetY = -2000;
        step->m_MotionSystem = true;
        step->m_Exposure = {-5};
        step->m_CursorNum = 7;
        return step;
    };

    // (a) and (c): untouched OK, and closing after edits, keep the record.
    const std::pair<const char*, Make> steps[] = {
        {"delay", delay}, {"cursor", cursor}, {"jump", jump}, {"input", input}, {"waiting input", inputWait},
        {"output", output}, {"motion", motion}, {"set position", setPos}, {"camera", camera},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.first);
        std::unique_ptr<IMarkToolBase> tool = step.second();
        const QString before = SaveRecord(*tool);
        // Untouched OK keeps the record even though the boxes showed clamped or rounded values.
        EXPECT_TRUE(Open(*tool, [](QDialog&) {}));
        EXPECT_EQ(SaveRecord(*tool), before);
        EXPECT_FALSE(Open(
            *tool,
            [](QDialog& d) {
                // Every visible, enabled spin box gets 1 and every check box flips, then the
                // window closes without OK.
                for (QAbstractSpinBox* box : d.findChildren<QAbstractSpinBox*>()) {
                    if (box->isVisibleTo(&d) && box->isEnabled())
                        DialogRules::Type(box, "1");
                }
                for (QCheckBox* box : d.findChildren<QCheckBox*>())
                    box->click();
                d.close();
            },
            false));
        EXPECT_EQ(SaveRecord(*tool), before);
    }

    // (b): each field typed, by focus change or by Enter.
    struct Typed {
        const char* what;
        Make make;
        const char* field;
        QString text;
        bool enter;
        std::function<double(IMarkToolBase&)> stored;
        double expected;
    };
    // Wraps each getter to return a double, so fields of different types share one column of the
    // table.
    auto as = [](auto getter) {
        return [getter](IMarkToolBase& tool) { return double(getter(tool)); };
    };
    const auto delayMs = as([](IMarkToolBase& t) { return dynamic_cast<MarkToolDelay&>(t).m_DelayMs; });
    const auto cursorNo = as([](IMarkToolBase& t) { return dynamic_cast<CursorStep&>(t).m_CursorIndex; });
    const auto timeOut = as([](IMarkToolBase& t) { return dynamic_cast<MarkToolInput&>(t).TimeOut(); });
    const auto inputCursor = as([](IMarkToolBase& t) { return dynamic_cast<MarkToolInput&>(t).m_CursorIdx; });
    const auto position = as([](IMarkToolBase& t) { return dynamic_cast<MarkToolMotion&>(t).m_AxisMove[0].m_dbPos; });
    const auto speed = as([](IMarkToolBase& t) { return dynamic_cast<MarkToolMotion&>(t).m_Speed; });
    const auto settle = as([](IMarkToolBase& t) { return dynamic_cast<MarkToolMotion&>(t).m_DelayTime; });
    const auto setAt = as([](IMarkToolBase& t) { return dynamic_cast<MarkToolSetMotionPos&>(t).m_AxisPos[0]; });
    const auto retake = as([](IMarkToolBase& t) { return dynamic_cast<MarkToolCCD&>(t).m_RetakeDelay; });
    const auto offsetX = as([](IMarkToolBase& t) { return dynamic_cast<MarkToolCCD&>(t).m_OffSetX; });
    const auto exposure = as([](IMarkToolBase& t) { return dynamic_cast<MarkToolCCD&>(t).m_Exposure.value(0); });
    // Each text is what the box shows for the stored value, e.g. delay 20000000 shown as 10000000;
    // confirming it stores the shown value.
    const Typed typed[] = {
        {"delay as shown", delay, "spinBoxDelayTime", "10000000", false, delayMs, 10000000},
        {"delay, Enter", delay, "spinBoxDelayTime", "250", true, delayMs, 250},
        {"cursor as shown", cursor, "spinBoxCursorIndex", "0", false, cursorNo, 0},
        {"jump, Enter", jump, "spinBoxCursorIndex", "99", true, cursorNo, 99},
        {"input time-out as shown", inputWait, "spinBoxTimeOver", "100000000", false, timeOut, 100000000},
        {"input cursor, Enter", input, "spinBoxCursorIdx", "99", true, inputCursor, 99},
        {"axis position as shown", motion, "doubleSpinBoxPos1", "1.23", false, position, 1.23},
        {"speed as shown", motion, "doubleSpinBoxSpd", "12.35", false, speed, 12.35},
        {"settle time as shown, Enter", motion, "spinBoxDelayTime", "10000", true, settle, 10000},
        {"set position as shown", setPos, "doubleSpinBoxPos1", "-0.01", false, setAt, -0.01},
        {"retake delay as shown", camera, "spinBoxDelay", "99", false, retake, 99},
        {"offset as shown", camera, "doubleSpinBoxOffSetX", "0.013", false, offsetX, 0.013},
        {"exposure as shown, Enter", camera, "spinBoxExposure", "-1", true, exposure, -1},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.what);
        std::unique_ptr<IMarkToolBase> tool = t.make();
        answers.AnswerNextDialog([&t](QDialog& d) {
            DialogRules::TypeAndConfirm(d, t.field, t.text, t.enter);
            return d.result();
        });
        // Not accepted: the read-back below would compare nothing, so the row is skipped.
        if (!tool->Set(QPointF(), false, 0, &doc)) {
            ADD_FAILURE() << "not accepted";
            continue;
        }
        EXPECT_EQ(t.stored(*tool), t.expected);

        // Read back from the record, and shown as typed when opened again.
        std::unique_ptr<IMarkToolBase> read = t.make();
        const QStringList lines = SaveRecord(*tool).split('\n');
        // Three leading and two trailing lines of the saved record are dropped, leaving the part
        // ReadAfterModule reads.
        ReadAfterModule(*read, lines.mid(3, lines.size() - 5));
        EXPECT_EQ(t.stored(*read), t.expected);
        EXPECT_TRUE(Open(*read, [&t](QDialog& d) {
            // Compared as numbers, so the shown text may differ in form from the typed text.
            EXPECT_EQ(Child<QAbstractSpinBox>(d, t.field)->text().toDouble(), t.text.toDouble());
        }));
        EXPECT_EQ(t.stored(*read), t.expected);
    }
}

// Every step dialog, each way it can end: what the operator typed and
// ticked is dropped alike, and nothing reaches the card or the axes. Enter
// in any of its fields presses OK and no button that moves the galvo or an
// axis or reads an axis.
TEST_F(DialogTest, EveryStepDialogEndsAlikeEveryWayAndEnterInAFieldPressesOnlyOk)
{
    // Two axes, so both enabled motion rows are shown.
    ConfigureAxes(2);
    using Make = std::function<std::unique_ptr<IMarkToolBase>()>;
    struct Window {
        const char* name;
        Make make;
        bool hasFields;
    };
    const Window windows[] = {
        {"MarkDelaySet", [] { return std::make_unique<MarkToolDelay>(); }, true},
        {"MarkCursorSet", [] { return std::make_unique<MarkToolJumCursor>(); }, true},
        {"MarkToolInputSet", [] { return std::make_unique<MarkToolInput>(); }, true},
        // Check boxes only.
        {"MarkToolOutputSet", [] { return std::make_unique<MarkToolOutput>(); }, false},
        {"MarkMotionSet", [] {
             auto step = std::make_unique<MarkToolMotion>();
             step->m_AxisMove[0].m_bEnable = true;
             step->m_AxisMove[1].m_bEnable = true;
             return step;
         }, true},
        {"MarkMotionSet (set position)", [] {
             auto step = std::make_unique<MarkToolSetMotionPos>();
             step->m_AxisEnable[0] = true;
             return step;
         }, true},
        {"MarkToolCCDSet", [] { return std::make_unique<MarkToolCCD>(); }, true},
    };
    const auto edit = [](QDialog& d) {
        for (QAbstractSpinBox* box : d.findChildren<QAbstractSpinBox*>()) {
            if (box->isVisibleTo(&d) && box->isEnabled())
                DialogRules::Type(box, "1");
        }
        for (QCheckBox* box : d.findChildren<QCheckBox*>())
            box->click();
    };
    for (const Window& window : windows) {
        SCOPED_TRACE(window.name);
        std::unique_ptr<IMarkToolBase> step = window.make();
        const QString before = SaveRecord(*step);
        for (DialogRules::WindowEnd way : DialogRules::EveryWindowEnd()) {
            SCOPED_TRACE(DialogRules::EndName(way));
            answers.AnswerNextDialog([&](QDialog& d) {
                DialogRules::Activate(d);
                edit(d);
                DialogRules::End(d, way);
                // However it ended, the dialog is hidden afterwards and Set then refuses.
                EXPECT_FALSE(d.isVisible());
                return d.result();
            });
            EXPECT_FALSE(step->Set(QPointF(), false, 0, &doc));
            EXPECT_EQ(SaveRecord(*step), before);
        }

        // Starts at 1 so the loop runs once to learn the count; each answer sets fields from the
        // Enter fields shown, and each later pass opens a fresh step on the next field.
        int fields = 1;
        for (int field = 0; field < fields; ++field) {
            std::unique_ptr<IMarkToolBase> fresh = window.make();
            answers.AnswerNextDialog([&](QDialog& d) {
                DialogRules::Activate(d);
                const QList<QWidget*> shown = DialogRules::EnterFields(d);
                fields = shown.size();
                // The output dialog has no such fields, so its first pass sets fields to 0 and
                // rejects, ending the loop.
                if (field >= fields)
                    return int(QDialog::Rejected);
                SCOPED_TRACE(shown[field]->objectName().toStdString());
                // Enter in this field presses OK and no other button.
                EXPECT_EQ(DialogRules::ButtonsEnterPresses(d, shown[field]), QStringList{"pushButtonOK"});
                return d.result();
            });
            // Its answer is checked inside the dialog; what Set returns is not.
            fresh->Set(QPointF(), false, 0, &doc);
        }
        EXPECT_EQ(fields > 0, window.hasFields);
    }
    // Across every window, every way of ending and every Enter, nothing reached the card or the
    // axes.
    EXPECT_EQ(card.Calls(), QStringList());
    EXPECT_EQ(motion.Calls(), QStringList());
}
