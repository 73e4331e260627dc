// The shape dialogs and the path-pattern editor as the operator uses them,
// opened by the tools over stored values off their defaults, some of which
// the fields cannot show: confirmed untouched they change no record and no
// file; a value typed key by key (also the text shown) and left without
// Enter is the value stored, read back and shown again; Enter confirms where
// OK is the first button; Cancel changes nothing.
#include "DimitionSet.h"
#include "DocumentTestSupport.h"
#include "DialogRules.h"
#include "MarkToolCircle.h"
#include "MarkToolLineSpiral.h"
#include "MarkToolPoint.h"
#include "MarkToolPointArraySpiral.h"
#include "MarkToolPointSpiral.h"
#include "MarkToolRectangle.h"
#include "ModalAnswers.h"
#include "ModalSeam.h"
#include "ProgramDir.h"
#include "TestSystemActions.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRegExp>
#include <functional>
#include <gtest/gtest.h>

namespace {

using MakeTool = std::function<std::unique_ptr<IMarkToolBase>()>;
using ReadValue = std::function<double(IMarkToolBase&)>;

// Dwell time 2.1251 has more digits than the 2.13 the cases type for it, so a dialog confirmed
// untouched must keep 2.1251 in the record rather than write back a rounded field value.
std::unique_ptr<IMarkToolBase> Point()
{
    auto point = std::make_unique<MarkToolPoint>(1, 2);
    point->SetPointTime(2.1251);
    return point;
}

// A dwell time of -1 lies below the field; confirmed untouched it must stay -1 in the record, and
// typing 0 must store 0.
std::unique_ptr<IMarkToolBase> PointBelowRange()
{
    auto point = std::make_unique<MarkToolPoint>(1, 2);
    point->SetPointTime(-1);
    return point;
}

// Arguments run centre, radius X, radius Y, segments, start angle, end angle; radius X and the
// start angle carry more digits than the values typed for them.
std::unique_ptr<IMarkToolBase> Circle()
{
    return std::make_unique<MarkToolCircle>(QPointF(5, 5), 1.23456, 2.5, 36, 10.1251, 300.004);
}

// Mirroring leaves a negative radius, which the radius field cannot show.
std::unique_ptr<IMarkToolBase> MirroredCircle()
{
    auto circle = std::make_unique<MarkToolCircle>(QPointF(5, 5), 10, 4, 0, 360);
    // The matrix negates x, so the centre moves to (-5, 5) and radius X 10 becomes -10.
    circle->Transform(QMatrix(-1, 0, 0, 1, 0, 0));
    return circle;
}

std::unique_ptr<IMarkToolBase> OversizedCircle()
{
    // Radius X 150 lies beyond that field, which shows 500 as 100 in ShapeDialogTest, and 10
    // segments lies under the 20 the segments field turns 5 into; an untouched OK must keep both.
    return std::make_unique<MarkToolCircle>(QPointF(5, 5), 150, 120.5, 10, 0, 360);
}

std::unique_ptr<IMarkToolBase> Rectangle()
{
    auto rect = std::make_unique<MarkToolRectangle>(0, 0, 10, 8);
    // Corner radius 0.12345 has more digits than the 0.123 typed for it.
    rect->SetRound(true, 0.12345);
    return rect;
}

PointSpiralParam SpiralParam()
{
    // One parameter set serves the point spiral and both line spiral types; 1.23456, 3.0004,
    // 0.01234 and 0.2222 carry more digits than the values typed for them.
    PointSpiralParam param;
    param.m_dbRX = 1.23456;
    param.m_dbRY = 3.0004;
    param.m_dbMinR = 0.01234;
    param.m_HelicalSpace = 0.2222;
    param.m_dbResolv = 4;  // below the field's 10
    param.m_nOutCircleNum = 150;  // beyond the field's 100
    param.m_dbRIncrease = 0.3;
    return param;
}

std::unique_ptr<IMarkToolBase> PointSpiral()
{
    return std::make_unique<MarkToolPointSpiral>(3, 4, SpiralParam(), QVector<QPointF>{{3, 4}, {4, 4}});
}

std::unique_ptr<IMarkToolBase> LineSpiral(int type)
{
    auto tool = std::make_unique<MarkToolLineSpiral>(Square(0, 0, 10), SpiralParam(), QVector<QVector<QPointF>>{});
    // The type is set before GenSpriral and ResetEdges run, so both work on it; kDialogs calls
    // type 0 the line spiral and type 1 the figure eight.
    tool->SetToolType(type);
    tool->GenSpriral();
    tool->ResetEdges();
    return tool;
}

std::unique_ptr<IMarkToolBase> PointArray()
{
    PointSprialArrayParam param;
    // Distance 0.12345 has more digits than the 0.123 typed for it.
    param.m_dbDistance = 0.12345;
    param.m_nSortType = 2;
    param.m_nPointDistance = -2;  // below the field's 0
    return std::make_unique<MarkToolPointArraySpiral>(Square(0, 0, 10), param, QVector<QPointF>{{0, 0}});
}

double DwellTime(IMarkToolBase& tool)
{
    // The static cast holds only for tools made by Point or PointBelowRange, the only makers the
    // dwell time cases pair with it.
    return static_cast<MarkToolPoint&>(tool).GetPointTime();
}

const PointSpiralParam& Spiral(IMarkToolBase& tool)
{
    // The point spiral keeps its own parameters; every other tool handed here must be a
    // ContourPathTool, which the line spiral and figure eight cases rely on.
    if (auto* point = dynamic_cast<MarkToolPointSpiral*>(&tool))
        return point->GetParam();
    return static_cast<ContourPathTool&>(tool).GetParam();
}

const PointSprialArrayParam& Array(IMarkToolBase& tool)
{
    // Only the point array cases use this cast.
    return static_cast<MarkToolPointArraySpiral&>(tool).GetParam();
}

// The field of that name the operator sees: the dissimilation dialog holds
// several panels with the same fields, all hidden but one.
QAbstractSpinBox* ShownField(QDialog& dialog, const char* name)
{
    // isVisibleTo judges visibility against the dialog, so a field on the shown panel is found
    // even when the dialog itself is not on screen; the first such field wins.
    for (QAbstractSpinBox* box : dialog.findChildren<QAbstractSpinBox*>(QString::fromLatin1(name)))
        if (box->isVisibleTo(&dialog))
            return box;
    // Records a nonfatal failure and returns null, so the test goes on.
    ADD_FAILURE() << "no shown field " << name;
    return nullptr;
}

QString Record(IMarkToolBase& tool)
{
    // The saved record text is what the tests compare before and after each edit.
    return SaveRecord(tool);
}

std::unique_ptr<IMarkToolBase> ReadBack(IMarkToolBase& tool)
{
    QString text = SaveRecord(tool);
    // The record is wrapped in a TOOL_BEG line and a TOOL_END line; both anchored patterns strip
    // just those, so ReadRecord gets the body alone.
    text.remove(QRegExp("^TOOL_BEG\\n"));
    text.remove(QRegExp("TOOL_END\\n$"));
    return ReadRecord(text);
}

// ModalAnswers is installed into ModalSeam after the base set-up and removed before the base
// tear-down, so dialogs a tool opens during a test go to the answers queued on it.
class ShapeDialogRulesTest : public DocumentFixture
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

    // Opens the tool's dialog; the answer works it as the operator would.
    bool Edit(IMarkToolBase& tool, std::function<void(QDialog&)> work)
    {
        // The answer is queued before Set opens the dialog; DialogRules::Activate runs first, then
        // the work, and the result the work leaves on the dialog is what the answer returns.
        answers.AnswerNextDialog([work](QDialog& d) {
            DialogRules::Activate(d);
            work(d);
            return d.result();
        });
        // Edit returns Set's result, true for an accepted edit and false for Cancel or closing, as
        // the tests expect; no container is passed.
        return tool.Set(QPointF(), false, 0, nullptr);
    }
    // What the dialog shows in the field when it is opened.
    QString Shown(IMarkToolBase& tool, const char* field)
    {
        QString text;
        Edit(tool, [&](QDialog& d) {
            text = ShownField(d, field)->text();
            // Rejecting leaves the tool as it was, so reading a field changes nothing.
            d.reject();
        });
        return text;
    }
    static QPushButton* Button(QDialog& d, const char* name)
    {
        return d.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static QString OkName(QDialog& d)
    {
        // Falls back to the name pushButton when no pushButtonOK exists.
        return d.findChild<QPushButton*>("pushButtonOK") ? "pushButtonOK" : "pushButton";
    }

    TestSystemActions system;
    ModalAnswers answers;
};

// Names the OK and Cancel buttons of each dialog; the spiral and point array dialogs call their
// Cancel button pushButton.
struct Dialog {
    const char* what;
    MakeTool make;
    const char* okButton;
    const char* cancelButton;
};

const Dialog kDialogs[] = {
    {"point", Point, "pushButtonOK", "pushButtonCancel"},
    {"point below range", PointBelowRange, "pushButtonOK", "pushButtonCancel"},
    {"circle", Circle, "pushButtonOK", "pushButtonCancel"},
    {"mirrored circle", MirroredCircle, "pushButtonOK", "pushButtonCancel"},
    {"oversized circle", OversizedCircle, "pushButtonOK", "pushButtonCancel"},
    {"rectangle", Rectangle, "pushButtonOK", "pushButtonCancel"},
    {"point spiral", PointSpiral, "pushButtonOK", "pushButton"},
    {"line spiral", [] { return LineSpiral(0); }, "pushButtonOK", "pushButton"},
    {"figure eight", [] { return LineSpiral(1); }, "pushButtonOK", "pushButton"},
    {"point array", PointArray, "pushButtonOK", "pushButton"},
};

TEST_F(ShapeDialogRulesTest, ConfirmedUntouchedOrCancelledTheRecordAndTheFilesStayAsTheyWere)
{
    // The defaults file of the path patterns as the dialog itself keeps it.
    { DimitionSet(true, nullptr, true); }
    const QMap<QString, QByteArray> files = DialogRules::Files(ProgramDir::path());
    for (const Dialog& c : kDialogs) {
        // A fresh tool for each button keeps one pass from feeding the next; both buttons must
        // leave the record text and every file byte for byte as they were.
        for (const char* button : {c.okButton, c.cancelButton}) {
            SCOPED_TRACE(std::string(c.what) + " " + button);
            std::unique_ptr<IMarkToolBase> tool = c.make();
            const QString before = Record(*tool);
            Edit(*tool, [button](QDialog& d) { Button(d, button)->click(); });
            EXPECT_EQ(Record(*tool), before);
            EXPECT_EQ(DialogRules::Files(ProgramDir::path()), files);
        }
        // Closed by the window: as Cancel.
        std::unique_ptr<IMarkToolBase> tool = c.make();
        const QString before = Record(*tool);
        // Unlike the button passes, closing also checks Set's result, which must be false.
        EXPECT_FALSE(Edit(*tool, [](QDialog& d) { d.close(); })) << c.what;
        EXPECT_EQ(Record(*tool), before) << c.what;
    }
}

TEST_F(ShapeDialogRulesTest, ATypedValueIsStoredReadBackAndShownAgain)
{
    // Each case types text into one shown field and reads the value through stored; for example
    // spiral rings stored as 150 are typed as 100, and 100 is what the tool, the reread record and
    // the reopened field must hold.
    struct Case {
        const char* what;
        MakeTool make;
        const char* field;
        const char* typed;
        ReadValue stored;
        double expected;
    };
    const Case cases[] = {
        {"dwell time as shown", Point, "doubleSpinBoxPointTime", "2.13", DwellTime, 2.13},
        {"dwell time", Point, "doubleSpinBoxPointTime", "7.5", DwellTime, 7.5},
        {"dwell time below the field", PointBelowRange, "doubleSpinBoxPointTime", "0", DwellTime, 0},
        {"radius X as shown", Circle, "doubleSpinBoxRX", "1.2346",
         [](IMarkToolBase& t) { return static_cast<MarkToolCircle&>(t).GetRadiusX(); }, 1.2346},
        {"start angle as shown", Circle, "doubleSpinBoxStartA", "10.13",
         [](IMarkToolBase& t) { return static_cast<MarkToolCircle&>(t).GetStartAngle(); }, 10.13},
        {"end angle", Circle, "doubleSpinBoxEndA", "-90",
         [](IMarkToolBase& t) { return static_cast<MarkToolCircle&>(t).GetEndAngle(); }, -90},
        {"segments", Circle, "doubleSpinBoxDPI", "40",
         [](IMarkToolBase& t) { return static_cast<MarkToolCircle&>(t).GetSegments(); }, 40},
        {"corner radius as shown", Rectangle, "doubleSpinBoxAngle", "0.123",
         [](IMarkToolBase& t) { return static_cast<MarkToolRectangle&>(t).GetRoundRadius(); }, 0.123},
        {"spiral radius X as shown", PointSpiral, "doubleSpinBox", "1.235",
         [](IMarkToolBase& t) { return Spiral(t).m_dbRX; }, 1.235},
        {"spiral minimum radius as shown", PointSpiral, "doubleSpinBox_3", "0.012",
         [](IMarkToolBase& t) { return Spiral(t).m_dbMinR; }, 0.012},
        {"spiral resolution below the field", PointSpiral, "doubleSpinBox_5", "10",
         [](IMarkToolBase& t) { return Spiral(t).m_dbResolv; }, 10},
        {"spiral rings beyond the field", PointSpiral, "doubleSpinBox_7", "100",
         [](IMarkToolBase& t) { return Spiral(t).m_nOutCircleNum; }, 100},
        {"line spiral spacing as shown", [] { return LineSpiral(0); }, "doubleSpinBoxDist", "0.222",
         [](IMarkToolBase& t) { return Spiral(t).m_HelicalSpace; }, 0.222},
        {"line spiral resolution below the field", [] { return LineSpiral(0); }, "doubleSpinBoxRev", "10",
         [](IMarkToolBase& t) { return Spiral(t).m_dbResolv; }, 10},
        {"figure width as shown", [] { return LineSpiral(1); }, "doubleSpinBoxRX", "1.235",
         [](IMarkToolBase& t) { return Spiral(t).m_dbRX; }, 1.235},
        {"figure height as shown", [] { return LineSpiral(1); }, "doubleSpinBoxRY", "3",
         [](IMarkToolBase& t) { return Spiral(t).m_dbRY; }, 3},
        {"dot distance as shown", PointArray, "doubleSpinBoxDistance", "0.123",
         [](IMarkToolBase& t) { return Array(t).m_dbDistance; }, 0.123},
        {"sort interval below the field", PointArray, "spinBoxPointDistance", "0",
         [](IMarkToolBase& t) { return Array(t).m_nPointDistance; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<IMarkToolBase> tool = c.make();
        ASSERT_TRUE(Edit(*tool, [&](QDialog& d) {
            QAbstractSpinBox* field = ShownField(d, c.field);
            // The text is typed and left for the OK button without Enter, and only then is OK
            // clicked, so the stored value must come from the text as typed.
            DialogRules::TypeAndLeave(field, c.typed, Button(d, OkName(d).toLatin1()));
            Button(d, OkName(d).toLatin1())->click();
        }));
        // Three checks in turn: the edited tool, a tool read back from its record, and the field
        // text when that copy's dialog is reopened.
        EXPECT_DOUBLE_EQ(c.stored(*tool), c.expected);
        std::unique_ptr<IMarkToolBase> read = ReadBack(*tool);
        ASSERT_TRUE(read);
        EXPECT_DOUBLE_EQ(c.stored(*read), c.expected);
        const QString shownAfter = Shown(*read, c.field);
        // Texts are compared as numbers, so a typed 3 matches however many decimals the field
        // shows.
        EXPECT_DOUBLE_EQ(shownAfter.toDouble(), QString::fromLatin1(c.typed).toDouble()) << shownAfter.toStdString();
    }
}

TEST_F(ShapeDialogRulesTest, EnterInAFieldConfirmsWhereOkIsTheFirstButton)
{
    std::unique_ptr<IMarkToolBase> point = Point();
    // No button is clicked: Edit returning true shows that Enter alone accepted the dialog.
    EXPECT_TRUE(Edit(*point, [](QDialog& d) {
        DialogRules::TypeAndEnter(d.findChild<QAbstractSpinBox*>("doubleSpinBoxPointTime"), "2.13");
    }));
    EXPECT_DOUBLE_EQ(DwellTime(*point), 2.13);

    std::unique_ptr<IMarkToolBase> spiral = LineSpiral(0);
    // ShownField is needed here because the spiral dialog holds hidden panels with fields of the
    // same name; the point dialog has only one, so findChild suffices.
    EXPECT_TRUE(Edit(*spiral, [](QDialog& d) { DialogRules::TypeAndEnter(ShownField(d, "doubleSpinBoxRY"), "0.75"); }));
    EXPECT_DOUBLE_EQ(Spiral(*spiral).m_dbRY, 0.75);
}

} // namespace
