// The shape parameter and rename dialogs, answered offscreen: values in, OK
// writes into the tool, Cancel changes nothing.
#include "DocumentTestSupport.h"
#include "MarkToolCircle.h"
#include "MarkToolLine.h"
#include "MarkToolPoint.h"
#include "MarkToolRectangle.h"
#include "ModalAnswers.h"
#include "ModalSeam.h"
#include "QRulerView.h"

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// ModalAnswers is installed after the base set-up and removed first in tear-down; each answer sees
// the dialog, works its widgets and returns the result the dialog ends with.
class ShapeDialogTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        ModalSeam::Install(&answers);
    }
    void TearDown() override
    {
        ModalSeam::Install(nullptr);
        DocumentFixture::TearDown();
    }

    template <class Widget>
    static Widget* Child(QDialog& dialog, const char* name)
    {
        // A missing widget is a nonfatal failure and comes back null.
        Widget* widget = dialog.findChild<Widget*>(name);
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    static void SetSpin(QDialog& dialog, const char* name, double value)
    {
        Child<QDoubleSpinBox>(dialog, name)->setValue(value);
    }
    static double Spin(QDialog& dialog, const char* name)
    {
        return Child<QDoubleSpinBox>(dialog, name)->value();
    }
    static int Press(QDialog& dialog, const char* button)
    {
        // The click sets the dialog's result, which is returned so an answer can hand it back as
        // the dialog's outcome.
        Child<QPushButton>(dialog, button)->click();
        return dialog.result();
    }

    ModalAnswers answers;
};

TEST_F(ShapeDialogTest, DialogsShowTheirTitles)
{
    struct Case {
        const char* title;
        std::function<void()> open;
    };
    MarkToolPoint point;
    MarkToolCircle circle(QPointF(0, 0), 1, 1, 0, 360);
    MarkToolRectangle rect(0, 0, 1, 1);
    // The rename dialog is opened through the MarkTool record, not through the shape.
    MarkTool record(new MarkToolLine());
    const Case cases[] = {
        {"点焊设置", [&] { point.Set(QPointF(), false, 0, nullptr); }},
        {"圆参数设置", [&] { circle.Set(QPointF(), false, 0, nullptr); }},
        {"圆角设置", [&] { rect.Set(QPointF(), false, 0, nullptr); }},
        {"名称设置", [&] { record.SetMarkToolName(); }},
    };
    for (const Case& c : cases) {
        QString title;
        // Each case opens one dialog and the answer rejects it after reading the title; four cases
        // must ask exactly four dialogs in all.
        answers.AnswerNextDialog([&](QDialog& d) {
            title = d.windowTitle();
            return int(QDialog::Rejected);
        });
        c.open();
        EXPECT_EQ(title, QString::fromUtf8(c.title));
    }
    EXPECT_EQ(answers.DialogsAsked(), 4);
}

TEST_F(ShapeDialogTest, ThePointDialogEditsTheDwellTime)
{
    MarkToolPoint point(1, 1);
    point.SetPointTime(2.5);
    double shown = -1;
    answers.AnswerNextDialog([&](QDialog& d) {
        // The field shows the stored 2.5 on opening.
        shown = Spin(d, "doubleSpinBoxPointTime");
        EXPECT_EQ(Child<QLabel>(d, "labelPointTime")->text(), QString::fromUtf8("点焊时间"));
        SetSpin(d, "doubleSpinBoxPointTime", 12.25);
        return Press(d, "pushButtonOK");
    });
    EXPECT_TRUE(point.Set(QPointF(), false, 0, nullptr));
    EXPECT_DOUBLE_EQ(shown, 2.5);
    EXPECT_DOUBLE_EQ(point.GetPointTime(), 12.25);

    answers.AnswerNextDialog([&](QDialog& d) {
        SetSpin(d, "doubleSpinBoxPointTime", 99);
        return Press(d, "pushButtonCancel");
    });
    // Cancel after typing 99 makes Set return false and keeps 12.25.
    EXPECT_FALSE(point.Set(QPointF(), false, 0, nullptr));
    EXPECT_DOUBLE_EQ(point.GetPointTime(), 12.25);
}

TEST_F(ShapeDialogTest, TheCircleDialogWritesWholeSegmentCountsAndRebuildsOnOk)
{
    MarkToolCircle circle(QPointF(5, 5), 500, 2, 36, 0, 90);
    answers.AnswerNextDialog([&](QDialog& d) {
        // Shown clamped into the fields' ranges.
        EXPECT_DOUBLE_EQ(Spin(d, "doubleSpinBoxRX"), 100);
        EXPECT_DOUBLE_EQ(Spin(d, "doubleSpinBoxDPI"), 36);
        // With no container passed to Set the copy button is disabled.
        EXPECT_FALSE(Child<QPushButton>(d, "pushButtonCopyNewObj")->isEnabled());
        SetSpin(d, "doubleSpinBoxRX", 3);
        SetSpin(d, "doubleSpinBoxRY", 4);
        // 72.9 segments is stored as 73, so the count is rounded, not cut.
        SetSpin(d, "doubleSpinBoxDPI", 72.9);
        SetSpin(d, "doubleSpinBoxStartA", 90);
        SetSpin(d, "doubleSpinBoxEndA", 0);
        return Press(d, "pushButtonOK");
    });
    EXPECT_TRUE(circle.Set(QPointF(), false, 0, nullptr));
    EXPECT_DOUBLE_EQ(circle.GetRadiusX(), 3);
    EXPECT_DOUBLE_EQ(circle.GetRadiusY(), 4);
    EXPECT_EQ(circle.GetSegments(), 73);
    EXPECT_DOUBLE_EQ(circle.GetStartAngle(), 90);
    EXPECT_EQ(circle.GetCenter(), QPointF(5, 5));
    // Start angle 90 with radius Y 4 about (5, 5) puts the first point at y 5 + 4 = 9, which shows
    // the edges were rebuilt on OK.
    EXPECT_NEAR(circle.GetEdges()[0].first().y(), 9, 1e-9);

    answers.AnswerNextDialog([&](QDialog& d) {
        SetSpin(d, "doubleSpinBoxDPI", 5);
        // The segments field turns 5 into 20.
        EXPECT_DOUBLE_EQ(Spin(d, "doubleSpinBoxDPI"), 20);
        SetSpin(d, "doubleSpinBoxRX", 50);
        return Press(d, "pushButtonCancel");
    });
    // Edges taken before the cancelled edit must come back unchanged, so Cancel rebuilds nothing.
    const PolylineSet before = circle.GetEdges();
    EXPECT_FALSE(circle.Set(QPointF(), false, 0, nullptr));
    EXPECT_DOUBLE_EQ(circle.GetRadiusX(), 3);
    EXPECT_EQ(circle.GetSegments(), 73);
    EXPECT_EQ(circle.GetEdges(), before);
}

TEST_F(ShapeDialogTest, CopiesFromTheCircleDialogStayWhenItIsCancelled)
{
    QRulerView view;
    // A ruler view supplies the container; layer 6 is made current so the copies can be checked
    // for it.
    view.SetCurrentLayerWithOutChangeLayer(6);
    MarkShapeContainer* doc = view.GetMarkTools();
    doc->AddMarkTool(new MarkTool(new MarkToolCircle(QPointF(1, 2), 3, 3, 0, 360)));
    // With SetEditFromList on and the container passed to Set, the copy button is enabled.
    doc->SetEditFromList(true);
    answers.AnswerNextDialog([&](QDialog& d) {
        QPushButton* copy = Child<QPushButton>(d, "pushButtonCopyNewObj");
        EXPECT_TRUE(copy->isEnabled());
        SetSpin(d, "doubleSpinBoxRX", 7);
        // Each click adds a copy with the radius X typed so far, 7; the later Cancel neither
        // removes the copies nor applies 7 to the edited circle.
        copy->click();
        copy->click();
        return Press(d, "pushButtonCancel");
    });
    EXPECT_FALSE((*doc)[0]->Set(QPointF(0, 0), false, 0, doc));
    ASSERT_EQ(doc->Size(), 3);
    auto* edited = dynamic_cast<MarkToolCircle*>((*doc)[0]->GetTool());
    EXPECT_DOUBLE_EQ(edited->GetRadiusX(), 3);
    for (int i : {1, 2}) {
        auto* copy = dynamic_cast<MarkToolCircle*>((*doc)[i]->GetTool());
        ASSERT_TRUE(copy);
        EXPECT_DOUBLE_EQ(copy->GetRadiusX(), 7);
        EXPECT_EQ(copy->GetCenter(), QPointF(1, 2));
        EXPECT_EQ(copy->GetLayerNumber(), 6);
    }
    // The last copy, index 2, ends selected.
    EXPECT_EQ(doc->GetSelectedIndex(), QVector<int>{2});
}

// The fields allow 2,000 turns; at 500 segments a turn that is the 1,000,000
// points a circle may have, at 501 more: neither OK nor the copy takes it.
TEST_F(ShapeDialogTest, TheCircleDialogMakesNoArcOfMorePointsThanACircleMayHave)
{
    QRulerView view;
    MarkShapeContainer* doc = view.GetMarkTools();
    doc->AddMarkTool(new MarkTool(new MarkToolCircle(QPointF(1, 2), 3, 3, 0, 360)));
    doc->SetEditFromList(true);
    bool stayedOpen = false;
    // Two message boxes are answered in advance: one for the refused copy and one for the refused
    // OK.
    answers.AnswerNextBox(QMessageBox::Ok);
    answers.AnswerNextBox(QMessageBox::Ok);
    answers.AnswerNextDialog([&](QDialog& d) {
        // -360000 to 360000 spans 720,000 degrees, the 2,000 turns of the comment above.
        SetSpin(d, "doubleSpinBoxStartA", -360000);
        SetSpin(d, "doubleSpinBoxEndA", 360000);
        SetSpin(d, "doubleSpinBoxDPI", 501);
        Child<QPushButton>(d, "pushButtonCopyNewObj")->click();
        // A refused OK leaves the result not Accepted; lowering to 500 segments then lets the
        // second OK through.
        stayedOpen = Press(d, "pushButtonOK") != QDialog::Accepted;
        SetSpin(d, "doubleSpinBoxDPI", 500);
        return Press(d, "pushButtonOK");
    });
    EXPECT_TRUE((*doc)[0]->Set(QPointF(0, 0), false, 0, doc));
    EXPECT_TRUE(stayedOpen);
    // Size 1 shows the copy was refused.
    EXPECT_EQ(doc->Size(), 1);
    ASSERT_EQ(answers.AskedBoxes().size(), 2);
    for (const auto& box : answers.AskedBoxes()) {
        EXPECT_EQ(box.request.title, QString::fromUtf8("提示"));
        EXPECT_EQ(box.request.text, QString::fromUtf8("圆弧点数过多,请减小角度范围或线段分辨率"));
    }
    auto* circle = dynamic_cast<MarkToolCircle*>((*doc)[0]->GetTool());
    EXPECT_EQ(circle->GetSegments(), 500);
    // 2,000 turns at 500 segments is 1,000,000 segments, so 1,000,001 points counting both ends.
    EXPECT_EQ(circle->GetEdges()[0].size(), 1000001);
}

TEST_F(ShapeDialogTest, TheRectangleDialogEnablesTheRadiusWithTheBoxAndLimitsItOnOk)
{
    MarkToolRectangle rect(0, 0, 10, 4);
    answers.AnswerNextDialog([&](QDialog& d) {
        QDoubleSpinBox* radius = Child<QDoubleSpinBox>(d, "doubleSpinBoxAngle");
        // The radius field is disabled until the round box is checked.
        EXPECT_FALSE(radius->isEnabled());
        Child<QCheckBox>(d, "checkBoxRound")->setChecked(true);
        EXPECT_TRUE(radius->isEnabled());
        radius->setValue(5);
        return Press(d, "pushButtonOK");
    });
    EXPECT_TRUE(rect.Set(QPointF(), false, 0, nullptr));
    EXPECT_TRUE(rect.IsRound());
    // The 5 typed is limited on OK to 2, half the shorter side of 4.
    EXPECT_DOUBLE_EQ(rect.GetRoundRadius(), 2);
    EXPECT_EQ(rect.GetEdges()[0].size(), 292);

    answers.AnswerNextDialog([&](QDialog& d) {
        Child<QCheckBox>(d, "checkBoxRound")->setChecked(false);
        return Press(d, "pushButtonCancel");
    });
    // Cancel with the box unchecked keeps the rectangle round.
    EXPECT_FALSE(rect.Set(QPointF(), false, 0, nullptr));
    EXPECT_TRUE(rect.IsRound());
}

TEST_F(ShapeDialogTest, RenamingAcceptsAnEmptyNameAndCancelKeepsTheOld)
{
    MarkTool record(new MarkToolPoint());
    answers.AnswerNextDialog([&](QDialog& d) {
        // A fresh point record shows its default name.
        EXPECT_EQ(Child<QLineEdit>(d, "lineEditMarkToolName")->text(), QString::fromUtf8("单点"));
        Child<QLineEdit>(d, "lineEditMarkToolName")->setText("renamed");
        return Press(d, "pushButtonCancel");
    });
    EXPECT_EQ(record.SetMarkToolName(), 0);
    EXPECT_EQ(record.GetTool()->GetMarkToolName(), QString::fromUtf8("单点"));

    answers.AnswerNextDialog([&](QDialog& d) {
        Child<QLineEdit>(d, "lineEditMarkToolName")->clear();
        return Press(d, "pushButtonOK");
    });
    // An empty name is accepted and stored as empty.
    EXPECT_EQ(record.SetMarkToolName(), 1);
    EXPECT_TRUE(record.GetTool()->GetMarkToolName().isEmpty());
}

TEST_F(ShapeDialogTest, EditingALineOpensNoDialog)
{
    MarkTool record(new MarkToolLine({QPointF(0, 0), QPointF(1, 1)}));
    // Set returns true for a line without any dialog being asked.
    EXPECT_TRUE(record.Set(QPointF(0, 0), false, 0, nullptr));
    EXPECT_EQ(answers.DialogsAsked(), 0);
}

} // namespace
