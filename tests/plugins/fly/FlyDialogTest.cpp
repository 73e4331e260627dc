// The fly step's dialog offscreen: which values each type and operation
// show, the pulse calculator, and what OK writes back.
#include "Conveyra.h"
#include "DialogChildren.h"
#include "DocumentTestSupport.h"
#include "FlyMarkSetting.h"
#include "ModalAnswers.h"
#include "ModalSeam.h"
#include "PluginDialogRules.h"
#include "QStringPrinter.h"
#include "SystemParam.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>

namespace {
// Tests either build a dialog directly or let a step open it through Set; the answers installed in
// SetUp reply to the dialogs Set opens, one queued lambda per dialog.
class FlyDialogTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // Installed after the document fixture is set up and removed before it is torn down, so
        // the seam never points at answers that are gone.
        ModalSeam::Install(&answers);
    }
    void TearDown() override
    {
        ModalSeam::Install(nullptr);
        DocumentFixture::TearDown();
    }

    // Checking a radio button is how these tests choose a type or an operation.
    static void Check(QDialog& d, const char* name) { Child<QRadioButton>(d, name)->setChecked(true); }

    // Which of the follow-mode values are shown: galvo, laser positions.
    static QString FollowValues(QDialog& d)
    {
        // The full name needs every widget of its group shown. label_7 or the X box alone gives
        // "part of galvo", and spinBox_2, spinBox_3 or label_10 alone gives "part of laser". The
        // two names are joined, so "" means neither group shows.
        const bool galvo = Shown(d, "label_7") && Shown(d, "doubleSpinBoxMoveScanX") && Shown(d, "doubleSpinBoxMoveScanY");
        const bool laser = Shown(d, "label_2") && Shown(d, "spinBox_2") && Shown(d, "label_9") && Shown(d, "label_8")
            && Shown(d, "spinBox_3") && Shown(d, "label_10");
        const bool anyGalvo = Shown(d, "label_7") || Shown(d, "doubleSpinBoxMoveScanX");
        const bool anyLaser = Shown(d, "spinBox_2") || Shown(d, "spinBox_3") || Shown(d, "label_10");
        return QString(galvo ? "galvo" : anyGalvo ? "part of galvo" : "")
            + QString(laser ? "laser" : anyLaser ? "part of laser" : "");
    }

    // Replies queued for the dialogs that Set opens.
    ModalAnswers answers;
    // The document handed to Set.
    MarkShapeContainer doc;
};
}

TEST_F(FlyDialogTest, ValuesAreShownWhileTheTypeAndOperationUseThem)
{
    struct Row {
        int type;
        int operation;
        const char* follow;
        bool bufferCount;
        bool calculator;
    };
    // Type 0 shows no follow values. Types 1 and 2 show the galvo values for ResetEncoder and the
    // laser values for OpenFlyInBuf. Only JumpToEncode shows the buffer count, and only WaitEncode
    // enables the pulse calculator.
    const Row rows[] = {
        {0, Conveyra::ResetEncoder, "", false, false},    {1, Conveyra::ResetEncoder, "galvo", false, false},
        {1, Conveyra::OpenFlyInBuf, "laser", false, false}, {0, Conveyra::OpenFlyInBuf, "", false, false},
        {1, Conveyra::JumpToEncode, "", true, false},      {1, Conveyra::WaitEncode, "", false, true},
        {2, Conveyra::ResetEncoder, "galvo", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(row.type).arg(row.operation).toStdString());
        Conveyra step;
        step.m_FlyType = row.type;
        step.m_FlyOperation = row.operation;
        FlyMarkSetting d(&step, nullptr);
        // Types 1 and 2 both open with the Cut button checked.
        EXPECT_EQ(Child<QRadioButton>(d, "radioButtonCut")->isChecked(), row.type != 0);
        EXPECT_EQ(FollowValues(d), row.follow);
        EXPECT_EQ(Shown(d, "comboBox"), row.bufferCount);
        EXPECT_EQ(Shown(d, "label"), row.bufferCount);
        EXPECT_EQ(Enabled(d, "groupBox"), row.calculator);
        EXPECT_EQ(Enabled(d, "spinBoxPulse"), row.calculator);
        EXPECT_EQ(Enabled(d, "comboBoxEncDir"), row.calculator);
        // spinBox stays hidden in every row.
        EXPECT_FALSE(Shown(d, "spinBox"));
        EXPECT_EQ(Child<QRadioButton>(d, "radioButtonCut")->text(), QString::fromUtf8("跟随模式"));
    }
}

TEST_F(FlyDialogTest, SwitchingTypeAndOperationShowsAndEnablesAsTheyChange)
{
    Conveyra step;
    FlyMarkSetting d(&step, nullptr);
    EXPECT_EQ(FollowValues(d), "");
    // Checking Cut on a fresh step shows the galvo values; checking OpenFlyMark then swaps them
    // for the laser values.
    Check(d, "radioButtonCut");
    EXPECT_EQ(FollowValues(d), "galvo");
    EXPECT_FALSE(Enabled(d, "groupBox"));
    Check(d, "radioButtonOpenFlyMark");
    EXPECT_EQ(FollowValues(d), "laser");
    // The calculator works, though the position box stays disabled.
    EXPECT_TRUE(Enabled(d, "groupBox"));
    EXPECT_FALSE(Enabled(d, "spinBoxPulse"));
    Check(d, "radioButtonJump2WaitEnc");
    EXPECT_EQ(FollowValues(d), "");
    // The buffer count appears only with the jump operation and goes again with the wait.
    EXPECT_TRUE(Shown(d, "comboBox"));
    Check(d, "radioButtonWaitEnc");
    EXPECT_FALSE(Shown(d, "comboBox"));
    EXPECT_TRUE(Enabled(d, "groupBox"));
    Check(d, "radioButtonNoral");
    // Back to normal type: the calculator goes, direction and position stay.
    EXPECT_FALSE(Enabled(d, "groupBox"));
    EXPECT_TRUE(Enabled(d, "comboBoxEncDir"));
    EXPECT_TRUE(Enabled(d, "spinBoxPulse"));
}

TEST_F(FlyDialogTest, CalcTurnsMillimetresIntoWholePulses)
{
    struct Row {
        double mm;
        int ppm;
        int pulses;
    };
    // Pulses are millimetres times pulses per millimetre, with the fraction dropped toward zero:
    // 2.5 × 3 = 7.5 gives 7 and −7.5 gives −7. The last two rows match a millimetre value held to
    // ±100000: 100000 × 10000 = 1e9 and −100000 × 1000 = −1e8.
    for (const Row& row : {Row{12.5, 100, 1250}, Row{2.5, 3, 7}, Row{-2.5, 3, -7}, Row{1000000, 10000, 1000000000},
                           Row{-1000000, 1000, -100000000}}) {
        // The pulses-per-millimetre value lives in the shared system parameters and is set before
        // each dialog is built.
        SystemParam::Instance()->FlyMarkSetEncPPM(row.ppm);
        Conveyra step;
        step.m_FlyOperation = Conveyra::WaitEncode;
        FlyMarkSetting d(&step, nullptr);
        Child<QDoubleSpinBox>(d, "doubleSpinBox")->setValue(row.mm);
        Click(d, "pushButtonCalc");
        EXPECT_EQ(Child<QSpinBox>(d, "spinBoxPulse")->value(), row.pulses) << row.mm << " " << row.ppm;
    }
}

TEST_F(FlyDialogTest, OkWritesEveryControlBack)
{
    Conveyra step;
    step.m_FlyType = 2;
    step.m_LayerNo = 150;
    answers.AnswerNextDialog([](QDialog& d) {
        // The buffer count box opens on "UnLimite" with 21 entries, and index 20 is stored as
        // m_BufCnt 20.
        EXPECT_EQ(Child<QComboBox>(d, "comboBox")->currentText(), "UnLimite");
        EXPECT_EQ(Child<QComboBox>(d, "comboBox")->count(), 21);
        Check(d, "radioButtonJump2WaitEnc");
        Child<QComboBox>(d, "comboBox")->setCurrentIndex(20);
        Child<QComboBox>(d, "comboBoxEncDir")->setCurrentIndex(1);
        Child<QSpinBox>(d, "spinBoxPulse")->setValue(-5);
        Child<QDoubleSpinBox>(d, "doubleSpinBoxMoveScanX")->setValue(3.25);
        Child<QSpinBox>(d, "spinBox_3")->setValue(480);
        Click(d, "pushButtonOK");
        return d.result();
    });
    // Set returns true once OK was pressed and keeps the anchor it was given.
    EXPECT_TRUE(step.Set(QPointF(4, 5), true, 0, &doc));
    // Type 2 opened as follow mode and is saved as 1; the hidden layer
    // number comes back as the box's end.
    EXPECT_EQ(step.m_FlyType, 1);
    EXPECT_EQ(step.m_FlyOperation, Conveyra::JumpToEncode);
    EXPECT_EQ(step.m_BufCnt, 20);
    EXPECT_EQ(step.m_EncDir, 1);
    EXPECT_EQ(step.EncPos(), -5);
    EXPECT_EQ(step.m_JumpX, 3.25);
    EXPECT_EQ(step.m_LaserOffPos, 480);
    EXPECT_EQ(step.m_LayerNo, 99);
    EXPECT_EQ(step.Anchor(), QPointF(4, 5));

    // Closing without OK changes nothing.
    const QString before = SaveRecord(step);
    // Normal is checked and then rejected: Set returns false and the saved record stays identical.
    answers.AnswerNextDialog([](QDialog& d) {
        Check(d, "radioButtonNoral");
        d.reject();
        return d.result();
    });
    EXPECT_FALSE(step.Set(QPointF(9, 9), true, 0, &doc));
    EXPECT_EQ(SaveRecord(step), before);

    // An operation outside the five leaves every button unchecked and the
    // step's operation as it was.
    step.m_FlyOperation = 7;
    answers.AnswerNextDialog([](QDialog& d) {
        for (const char* name : {"radioButtonResetEnc", "radioButtonJump2WaitEnc", "radioButtonOpenFlyMark",
                                 "radioButtonCloseFlyMark", "radioButtonWaitEnc"})
            EXPECT_FALSE(Child<QRadioButton>(d, name)->isChecked()) << name;
        Click(d, "pushButtonOK");
        return d.result();
    });
    EXPECT_TRUE(step.Set(QPointF(0, 0), false, 0, &doc));
    EXPECT_EQ(step.m_FlyOperation, 7);
}

// A fly step whose stored values are off their defaults and partly beyond
// what the controls show: untouched OK and closing keep its record; a value
// typed (the shown text among them) and left by moving on, or confirmed
// with Enter, is stored, read back and shown again.
TEST_F(FlyDialogTest, TheDialogStoresWhatTheOperatorConfirmsAndNothingElse)
{
    // Each case gets a freshly built step off its defaults, so no case sees another's edits.
    auto make = [] {
        auto step = std::make_unique<Conveyra>();
        step->m_FlyType = 1;
        step->m_FlyOperation = Conveyra::JumpToEncode;
        step->m_BufCnt = 25;
        step->m_EncDir = 2;
        step->SetEncPos(2000000000);
        step->m_JumpX = 1.2345;
        step->m_JumpY = -20000;
        step->m_LaserOnPos = 2000000;
        step->m_LaserOffPos = -4;
        step->m_LayerNo = 12;
        return step;
    };
    std::unique_ptr<Conveyra> step = make();
    const QString before = SaveRecord(*step);
    // OK with nothing touched keeps even values beyond the controls' ranges, such as encoder
    // position 2000000000.
    answers.AnswerNextDialog([](QDialog& d) {
        Click(d, "pushButtonOK");
        return d.result();
    });
    EXPECT_TRUE(step->Set(QPointF(), false, 0, &doc));
    EXPECT_EQ(SaveRecord(*step), before);
    // Operation, type and every visible enabled box are changed before the window closes, yet Set
    // reports false and the record is unchanged.
    answers.AnswerNextDialog([](QDialog& d) {
        Check(d, "radioButtonWaitEnc");
        Check(d, "radioButtonCut");
        Check(d, "radioButtonResetEnc");
        for (QAbstractSpinBox* box : d.findChildren<QAbstractSpinBox*>()) {
            if (box->isVisibleTo(&d) && box->isEnabled())
                DialogRules::Type(box, "1");
        }
        d.close();
        return d.result();
    });
    EXPECT_FALSE(step->Set(QPointF(), false, 0, &doc));
    EXPECT_EQ(SaveRecord(*step), before);

    struct Typed {
        const char* what;
        int operation;  // chosen first, so that the field is shown and enabled
        const char* field;
        QString text;
        bool enter;
        std::function<double(Conveyra&)> stored;
        double expected;
    };
    // Each row types one field and confirms it with Enter or by moving on. It then checks the
    // step, a step read back from the saved record, and the reopened dialog.
    const Typed typed[] = {
        {"encoder position as shown", Conveyra::WaitEncode, "spinBoxPulse", "1000000000", false,
         [](Conveyra& s) { return double(s.EncPos()); }, 1000000000},
        {"galvo x as shown", Conveyra::ResetEncoder, "doubleSpinBoxMoveScanX", "1.23", false,
         [](Conveyra& s) { return s.m_JumpX; }, 1.23},
        {"galvo y, Enter", Conveyra::ResetEncoder, "doubleSpinBoxMoveScanY", "-9999", true,
         [](Conveyra& s) { return s.m_JumpY; }, -9999},
        {"laser on as shown", Conveyra::OpenFlyInBuf, "spinBox_2", "999999", false,
         [](Conveyra& s) { return double(s.m_LaserOnPos); }, 999999},
        {"laser off as shown, Enter", Conveyra::OpenFlyInBuf, "spinBox_3", "0", true,
         [](Conveyra& s) { return double(s.m_LaserOffPos); }, 0},
    };
    // t.operation indexes this list, so the buttons follow the operations' numeric order.
    const char* const operations[] = {"radioButtonResetEnc", "radioButtonJump2WaitEnc", "radioButtonOpenFlyMark",
                                      "radioButtonCloseFlyMark", "radioButtonWaitEnc"};
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.what);
        std::unique_ptr<Conveyra> tool = make();
        tool->m_FlyOperation = t.operation;
        answers.AnswerNextDialog([&](QDialog& d) {
            Check(d, operations[t.operation]);
            DialogRules::TypeAndConfirm(d, t.field, t.text, t.enter);
            return d.result();
        });
        if (!tool->Set(QPointF(), false, 0, &doc)) {
            ADD_FAILURE() << "not accepted";
            continue;
        }
        EXPECT_EQ(t.stored(*tool), t.expected);

        Conveyra read;
        const QStringList lines = SaveRecord(*tool).split('\n');
        // The saved record's first three and last two lines are dropped before ReadAfterModule
        // reads it into a fresh step.
        ReadAfterModule(read, lines.mid(3, lines.size() - 5));
        EXPECT_EQ(t.stored(read), t.expected);
        answers.AnswerNextDialog([&t](QDialog& d) {
            // The reopened dialog must show the stored value; comparing as numbers lets "1.23" and
            // its display differ only in format.
            EXPECT_EQ(Child<QAbstractSpinBox>(d, t.field)->text().toDouble(), t.text.toDouble());
            d.reject();
            return d.result();
        });
        // The queued answer rejects, so the result of this Set is not needed.
        read.Set(QPointF(), false, 0, &doc);
    }
}

// The dialog with each operation's values shown: each way it ends leaves the
// step as it was, and Enter in any field shown presses OK, not the
// calculator.
TEST_F(FlyDialogTest, EveryWayTheDialogEndsKeepsTheStepAndEnterInAFieldPressesOnlyOk)
{
    // Four of the five operations, each showing its own set of fields.
    const int operations[] = {Conveyra::ResetEncoder, Conveyra::JumpToEncode, Conveyra::OpenFlyInBuf,
                              Conveyra::WaitEncode};
    for (int operation : operations) {
        SCOPED_TRACE(operation);
        Conveyra step;
        step.m_FlyType = 1;
        step.m_FlyOperation = operation;
        const QString before = SaveRecord(step);
        // For every way the window can end, typing into all visible enabled boxes and checking
        // Normal must leave Set false and the record as it was.
        for (DialogRules::WindowEnd way : DialogRules::EveryWindowEnd()) {
            SCOPED_TRACE(DialogRules::EndName(way));
            answers.AnswerNextDialog([way](QDialog& d) {
                DialogRules::Activate(d);
                for (QAbstractSpinBox* box : d.findChildren<QAbstractSpinBox*>()) {
                    if (box->isVisibleTo(&d) && box->isEnabled())
                        DialogRules::Type(box, "1");
                }
                Check(d, "radioButtonNoral");
                DialogRules::End(d, way);
                EXPECT_FALSE(d.isVisible());
                return d.result();
            });
            EXPECT_FALSE(step.Set(QPointF(), false, 0, &doc));
            EXPECT_EQ(SaveRecord(step), before);
        }
        // A separate dialog counts the Enter fields, and at least one must exist so the loop tests
        // something.
        FlyMarkSetting counted(&step, nullptr);
        const int fields = DialogRules::EnterFields(counted).size();
        EXPECT_GT(fields, 0);
        for (int field = 0; field < fields; ++field) {
            // Each field gets a fresh dialog, so one Enter press cannot affect the next.
            FlyMarkSetting d(&step, nullptr);
            DialogRules::Activate(d);
            QWidget* typed = DialogRules::EnterFields(d).value(field);
            ASSERT_NE(typed, nullptr);
            SCOPED_TRACE(typed->objectName().toStdString());
            // Enter in the field presses OK and no other button, the calculator included.
            EXPECT_EQ(DialogRules::ButtonsEnterPresses(d, typed), QStringList{"pushButtonOK"});
        }
    }
}
