// The fill dialog on its own: the three passes it always edits, the widgets
// that follow the chosen pass, and what it hands back after OK or Cancel.

#include "FillParamSet.h"
#include "DialogRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a pass from arguments in the same order that Shown() reads the widgets, so a Pass(...)
// literal can be compared directly with what the form displays.
FillParam Pass(bool enable, double distance, double angle, int layer, double offset, int edges, int type)
{
    FillParam pass;
    pass.m_bEnable = enable;
    pass.m_dbDistance = distance;
    pass.m_dbAngle = angle;
    pass.m_nLayer = layer;
    pass.m_dbOffset = offset;
    pass.m_nEdgeCnt = edges;
    pass.m_nFillType = type;
    return pass;
}

// Compares every field with exact ==, doubles included, so a value the dialog rounded to a spin
// box's decimals or clamped to its range would not match.
bool Same(const FillParam& a, const FillParam& b)
{
    return a.m_bEnable == b.m_bEnable && a.m_dbDistance == b.m_dbDistance && a.m_dbAngle == b.m_dbAngle
           && a.m_nLayer == b.m_nLayer && a.m_dbOffset == b.m_dbOffset && a.m_nEdgeCnt == b.m_nEdgeCnt
           && a.m_nFillType == b.m_nFillType;
}

class FillParamSetTest : public ::testing::Test
{
protected:
    // Looks the widget up by object name among the dialog's children; a missing name records a
    // non-fatal failure naming it and returns null.
    template <class W>
    W* Field(const char* name)
    {
        W* widget = dialog->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Replaces any dialog already open, which lets a loop start each case on a fresh one; the
    // three flags are what IsMarkEdge, IsFillFirst and IsShowSimple report back.
    void Open(const QVector<FillParam>& passes, bool edge = false, bool first = false, bool simple = false)
    {
        dialog = std::make_unique<FillParamSet>(passes, edge, first, simple);
    }
    // Takes a zero-based pass index from 0 to 2; clicking the radio button, rather than setting
    // it, makes the dialog swap the per-pass widgets to that pass.
    void ChoosePass(int n)
    {
        const char* names[] = {"radioButtonFill1", "radioButtonFill2", "radioButtonFill3"};
        Field<QRadioButton>(names[n])->click();
    }
    // What the per-pass widgets show, read back as a pass.
    FillParam Shown()
    {
        // Both combo boxes are read as indexes, so layer index 0 stands for the entry labelled "1"
        // and the fill type is its position in the list.
        return Pass(Field<QCheckBox>("checkBoxEnableFill")->isChecked(),
                    Field<QDoubleSpinBox>("doubleSpinBoxFillDist")->value(),
                    Field<QDoubleSpinBox>("doubleSpinBoxFillAngle")->value(),
                    Field<QComboBox>("comboBoxFillLayer")->currentIndex(),
                    Field<QDoubleSpinBox>("doubleSpinBoxFillOffset")->value(),
                    Field<QSpinBox>("spinBoxEdgeCnt")->value(), Field<QComboBox>("comboBoxFillType")->currentIndex());
    }

    std::unique_ptr<FillParamSet> dialog;
};

TEST_F(FillParamSetTest, TheFormOffersItsItemsAndRanges)
{
    // An empty list still builds the whole form, so the fixed size, the button places and the
    // ranges can be checked without any passes.
    Open({});
    EXPECT_EQ(dialog->size(), QSize(351, 471));
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("填充设置"));
    EXPECT_EQ(Field<QPushButton>("pushButtonOKCancel")->geometry(), QRect(124, 430, 89, 25));
    EXPECT_EQ(Field<QPushButton>("pushButtonOK")->geometry(), QRect(224, 430, 89, 25));
    auto* types = Field<QComboBox>("comboBoxFillType");
    ASSERT_EQ(types->count(), 5);
    EXPECT_EQ(types->itemText(4), QString::fromUtf8("回形填充"));
    auto* layers = Field<QComboBox>("comboBoxFillLayer");
    ASSERT_EQ(layers->count(), 20);
    EXPECT_EQ(layers->itemText(0), "1");
    EXPECT_EQ(layers->itemText(19), "20");
    auto* distance = Field<QDoubleSpinBox>("doubleSpinBoxFillDist");
    EXPECT_EQ(distance->decimals(), 3);
    EXPECT_DOUBLE_EQ(distance->maximum(), 99.99);
    EXPECT_DOUBLE_EQ(Field<QDoubleSpinBox>("doubleSpinBoxFillAngle")->minimum(), -360);
    EXPECT_EQ(Field<QSpinBox>("spinBoxEdgeCnt")->maximum(), 99);
}

TEST_F(FillParamSetTest, OnePassIsCompletedWithDisabledDefaultPasses)
{
    const FillParam first = Pass(true, 0.5, 45, 3, 0.2, 2, 1);
    Open({first}, true, false, true);
    EXPECT_TRUE(Field<QRadioButton>("radioButtonFill1")->isChecked());
    EXPECT_TRUE(Same(Shown(), first));
    EXPECT_TRUE(Field<QGroupBox>("groupBox")->isEnabled());
    EXPECT_TRUE(Field<QCheckBox>("checkBoxEnableEdge")->isChecked());
    EXPECT_FALSE(Field<QCheckBox>("checkBoxMarkFillFirst")->isChecked());
    EXPECT_TRUE(Field<QCheckBox>("checkBoxShowSimple")->isChecked());
    // Passes 1 and 2 were not given, so they show the defaults: disabled, distance 0.1, layer
    // index 0 (shown as "1"); the group box follows the unchecked enable box.
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        ChoosePass(n);
        EXPECT_TRUE(Same(Shown(), Pass(false, 0.1, 0, 0, 0, 0, 0)));
        EXPECT_EQ(Field<QComboBox>("comboBoxFillLayer")->currentText(), "1");
        EXPECT_FALSE(Field<QGroupBox>("groupBox")->isEnabled());
    }
    Field<QPushButton>("pushButtonOK")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const QVector<FillParam> passes = dialog->GetFillParams();
    ASSERT_EQ(passes.size(), 3);
    EXPECT_TRUE(Same(passes[0], first));
    // The third pass, never given, comes back as a default-constructed FillParam.
    EXPECT_TRUE(Same(passes[2], FillParam()));
}

TEST_F(FillParamSetTest, FivePassesAreCutToTheFirstThree)
{
    QVector<FillParam> five;
    // Enable is true for i = 0, 2 and 4; distance runs 0.1 to 0.5; the fill type i % 5 equals i;
    // only indexes 0 to 2 should come back.
    for (int i = 0; i < 5; ++i)
        five << Pass(i % 2 == 0, 0.1 * (i + 1), i, i, 0, i, i % 5);
    Open(five);
    Field<QPushButton>("pushButtonOK")->click();
    const QVector<FillParam> passes = dialog->GetFillParams();
    ASSERT_EQ(passes.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Same(passes[i], five[i])) << i;
}

TEST_F(FillParamSetTest, EditsOfEachPassSurviveSwitchingAndADisabledPassKeepsItsValues)
{
    Open({Pass(true, 0.1, 0, 0, 0, 0, 0), Pass(true, 0.1, 0, 0, 0, 0, 0)});
    auto* distance = Field<QDoubleSpinBox>("doubleSpinBoxFillDist");
    // Selecting all first makes the typed "0.35" replace the old text instead of adding to it.
    distance->selectAll();
    QTest::keyClicks(distance, "0.35");
    Field<QComboBox>("comboBoxFillType")->setCurrentIndex(3);

    ChoosePass(1);
    // Pass 1 shows its own 0.1, so pass 0's typed distance was stored before the widgets were
    // reloaded.
    EXPECT_DOUBLE_EQ(distance->value(), 0.1);
    Field<QDoubleSpinBox>("doubleSpinBoxFillAngle")->setValue(-90);
    Field<QComboBox>("comboBoxFillLayer")->setCurrentIndex(19);
    Field<QDoubleSpinBox>("doubleSpinBoxFillOffset")->setValue(1.5);
    Field<QSpinBox>("spinBoxEdgeCnt")->setValue(7);
    // Unchecking enable disables the group box but leaves its values in place, as the offset of
    // 1.5 shows.
    Field<QCheckBox>("checkBoxEnableFill")->click();
    EXPECT_FALSE(Field<QGroupBox>("groupBox")->isEnabled());
    EXPECT_DOUBLE_EQ(Field<QDoubleSpinBox>("doubleSpinBoxFillOffset")->value(), 1.5);

    ChoosePass(0);
    EXPECT_TRUE(Same(Shown(), Pass(true, 0.35, 0, 0, 0, 0, 3)));
    EXPECT_TRUE(Field<QGroupBox>("groupBox")->isEnabled());
    ChoosePass(1);
    EXPECT_TRUE(Same(Shown(), Pass(false, 0.1, -90, 19, 1.5, 7, 0)));

    // Toggles fill-first from the false given at Open; mark-edge is never touched, so it stays
    // false.
    Field<QCheckBox>("checkBoxMarkFillFirst")->click();
    Field<QPushButton>("pushButtonOK")->click();
    const QVector<FillParam> passes = dialog->GetFillParams();
    EXPECT_TRUE(Same(passes[0], Pass(true, 0.35, 0, 0, 0, 0, 3)));
    EXPECT_TRUE(Same(passes[1], Pass(false, 0.1, -90, 19, 1.5, 7, 0)));
    EXPECT_TRUE(dialog->IsFillFirst());
    EXPECT_FALSE(dialog->IsMarkEdge());
}

TEST_F(FillParamSetTest, ShowSimpleIsTakenOnlyByOK)
{
    // The same dialog is cancelled and then confirmed: the checked box reaches IsShowSimple only
    // through OK, never by the click or by Cancel.
    Open({}, false, false, false);
    Field<QCheckBox>("checkBoxShowSimple")->click();
    EXPECT_FALSE(dialog->IsShowSimple()) << "not before OK";
    Field<QPushButton>("pushButtonOKCancel")->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->IsShowSimple());
    Field<QPushButton>("pushButtonOK")->click();
    EXPECT_TRUE(dialog->IsShowSimple());
}

// Passes off their defaults, with values the widgets cannot show: more
// decimals than a field has, an edge count beyond its range, and a fill type
// and a layer without an entry in their lists.
QVector<FillParam> UnusualPasses()
{
    // Pass 0 holds a distance with five decimals, a layer of 25 against 20 entries, 150 edges
    // against a maximum of 99, and fill type 7 against 5 entries.
    return {Pass(true, 0.12345, 5.0001, 25, 0.0004, 150, 7), Pass(false, 0.2, -12.3456, 3, 1, 2, 1),
            Pass(true, 1, 0, 0, 0, 0, 0)};
}

TEST_F(FillParamSetTest, ConfirmedUntouchedEveryPassComesBackAsItWasGiven)
{
    const QVector<FillParam> given = UnusualPasses();
    Open(given, true, true, true);
    // Moving away and back reloads the widgets; the untouched values must still come back exactly,
    // not as the clamped or rounded values the widgets show.
    ChoosePass(1);
    ChoosePass(0);
    Field<QPushButton>("pushButtonOK")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const QVector<FillParam> passes = dialog->GetFillParams();
    ASSERT_EQ(passes.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Same(passes[i], given[i])) << i;
    EXPECT_TRUE(dialog->IsMarkEdge());
    EXPECT_TRUE(dialog->IsFillFirst());
    EXPECT_TRUE(dialog->IsShowSimple());
}

TEST_F(FillParamSetTest, AValueTypedAndLeftWithoutEnterIsTakenAlsoWhenItIsTheTextShown)
{
    struct Case {
        const char* field;
        const char* typed;
        FillParam expected;
    };
    // Each case edits one field of pass 0, and the expected pass differs from UnusualPasses()[0]
    // only there; for example, typing 99 edges replaces the out-of-range 150.
    const Case cases[] = {
        {"doubleSpinBoxFillDist", "0.123", Pass(true, 0.123, 5.0001, 25, 0.0004, 150, 7)},
        {"doubleSpinBoxFillAngle", "5", Pass(true, 0.12345, 5, 25, 0.0004, 150, 7)},
        {"doubleSpinBoxFillOffset", "0", Pass(true, 0.12345, 5.0001, 25, 0, 150, 7)},
        {"spinBoxEdgeCnt", "99", Pass(true, 0.12345, 5.0001, 25, 0.0004, 99, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Opens a fresh dialog per case, since the previous one has already been accepted.
        Open(UnusualPasses());
        // The window is activated before typing so the keystrokes reach the field; the typed value
        // is then left by moving focus to the Cancel button, without Enter.
        DialogRules::Activate(*dialog);
        DialogRules::TypeAndLeave(Field<QAbstractSpinBox>(c.field), c.typed, Field<QPushButton>("pushButtonOKCancel"));
        Field<QPushButton>("pushButtonOK")->click();
        EXPECT_TRUE(Same(dialog->GetFillParams()[0], c.expected));
    }
}

// "确定" is the first button: Enter in a field confirms what was typed.
TEST_F(FillParamSetTest, EnterInAFieldConfirmsTheDialog)
{
    Open({Pass(true, 0.1, 0, 0, 0, 0, 0)});
    DialogRules::Activate(*dialog);
    // Enter in the field triggers the dialog's default button, which accepts it and commits the
    // typed 0.5 into pass 0.
    DialogRules::TypeAndEnter(Field<QAbstractSpinBox>("doubleSpinBoxFillDist"), "0.5");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dialog->GetFillParams()[0].m_dbDistance, 0.5);
}

} // namespace
