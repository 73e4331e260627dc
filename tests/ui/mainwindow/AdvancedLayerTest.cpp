// The advanced layer dialog, opened from the layer panel, and its two
// power-ramp editors: the list of 20 points and the view that draws them.

#include "LayerPanelFixture.h"

#include "AdvanceLayerParam.h"
#include "EditPower.h"
#include "FakeModbusLaser.h"
#include "FormLYLaserWave.h"
#include "ListPFEdit.h"
#include "DialogRules.h"
#include "SystemParam.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QWheelEvent>
#include <array>
#include <cmath>

namespace {

using Curve = std::array<QPointF, 20>;

// Copies the given points into the front of a 20-point curve and leaves the rest at (0, 0); for
// example, Points({{1, 10}}) gives (1, 10) followed by nineteen zero points.
Curve Points(std::initializer_list<QPointF> first)
{
    Curve curve{};
    std::copy(first.begin(), first.end(), curve.begin());
    return curve;
}

// Turns a curve into the QVector type that GetPower returns, so whole curves can be compared with
// one EXPECT_EQ.
QVector<QPointF> Vector(const Curve& curve)
{
    return QVector<QPointF>(curve.begin(), curve.end());
}

// Picks out the list's double spin boxes whose maximum is exactly `maximum`. The column a box
// belongs to is recognised only by that limit.
QList<QDoubleSpinBox*> Boxes(ListPFEdit& list, double maximum)
{
    QList<QDoubleSpinBox*> boxes;
    for (QDoubleSpinBox* box : list.findChildren<QDoubleSpinBox*>())
        if (box->maximum() == maximum)
            boxes << box;
    return boxes;
}

// The spin boxes in the order of their rows.
QList<QDoubleSpinBox*> TimeBoxes(ListPFEdit& list)
{
    // The time column is the one with a maximum of 100000. findChildren promises no row order, so
    // the boxes are sorted by their top edge: index 3 is the fourth row.
    QList<QDoubleSpinBox*> boxes = Boxes(list, 100000);
    std::sort(boxes.begin(), boxes.end(),
              [](QDoubleSpinBox* a, QDoubleSpinBox* b) { return a->geometry().y() < b->geometry().y(); });
    return boxes;
}

// The curve counts as red within a tolerance rather than only as exact Qt::red: red above 200 with
// green and blue below 80.
bool IsRed(const QImage& image, QPointF at)
{
    const QColor colour = image.pixelColor(at.toPoint());
    return colour.red() > 200 && colour.green() < 80 && colour.blue() < 80;
}

// Counts every red pixel of the image. A count of 0 means no curve was drawn at all.
int RedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += IsRed(image, QPointF(x, y));
    return count;
}

// Sends one vertical wheel step at widget position (100, 100) straight to the widget. A delta of
// 120 is one notch in Qt's eighths of a degree, and its sign picks the direction.
void Wheel(QWidget* widget, int delta)
{
    QWheelEvent event(QPointF(100, 100), widget->mapToGlobal(QPoint(100, 100)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

// Row 3 holds (4, 40). Typing a time of 5 there must report all 20 points with only that row
// changed, update the view's own copy and change what the view draws.
TEST(PowerRampTest, EditingARowReportsTheWholeListAndTheViewRedraws)
{
    const Curve curve = Points({{1, 10}, {2, 20}, {3, 30}, {4, 40}});
    ListPFEdit list(false, true, false, curve.data());
    EditPower view(false, curve.data());
    view.SetPFEdit(&list);
    view.resize(445, 330);
    const QImage before = view.grab().toImage();
    // QSignalSpy can only record a QVector<QPointF> argument once that type is registered with the
    // meta-type system.
    qRegisterMetaType<QVector<QPointF>>();
    QSignalSpy reports(&list, &ListPFEdit::PowerChanged);
    Type(TimeBoxes(list).at(3), "5");
    ASSERT_GE(reports.count(), 1);
    const auto reported = reports.last().at(0).value<QVector<QPointF>>();
    ASSERT_EQ(reported.size(), 20);
    EXPECT_EQ(reported[3], QPointF(5, 40));
    EXPECT_EQ(reported[2], QPointF(3, 30));
    EXPECT_EQ(view.GetPower()[3], QPointF(5, 40));
    EXPECT_NE(view.grab().toImage(), before);
}

// A time stored finer than the rows show, typed as it stands and left
// without Enter, is what the profile keeps.
TEST(PowerRampTest, ATimeTypedAsItIsShownIsTaken)
{
    // The fourth time, 4.0004, has more decimals than the row shows. So typing "4" leaves the text
    // as it already was, and the test expects it to be stored as 4 anyway.
    const Curve curve = Points({{1, 10}, {2, 20}, {3, 30}, {4.0004, 40}});
    ListPFEdit list(false, true, false, curve.data());
    EditPower view(false, curve.data());
    view.SetPFEdit(&list);
    DialogRules::Activate(list);
    // Moving focus to the next row ends the edit without Enter. The stored 4.0004 must not
    // survive.
    DialogRules::TypeAndLeave(TimeBoxes(list).at(3), "4", TimeBoxes(list).at(4));
    EXPECT_EQ(view.GetPower()[3], QPointF(4, 40));
    EXPECT_EQ(view.GetPower()[2], QPointF(3, 30));
}

// The two lists are built with opposite flags. The point list reports itself enabled and hides its
// distance switch; the line list starts disabled with distance on.
TEST(PowerRampTest, SwitchesAndTheLineModesFixedRows)
{
    const Curve curve = Points({{1, 10}, {2, 20}});
    ListPFEdit point(false, true, false, curve.data());
    ListPFEdit line(true, false, true, curve.data());
    point.resize(270, 560);
    line.resize(270, 560);
    bool enabled = false;
    bool distance = false;
    point.GetPowerStatus(enabled, distance);
    EXPECT_TRUE(enabled);
    // The second check box is the distance switch. It is expected to be hidden in the point list
    // only.
    auto* distanceBox = point.findChildren<QCheckBox*>().at(1);
    EXPECT_TRUE(distanceBox->isHidden()) << "only a line has a distance axis";
    line.GetPowerStatus(enabled, distance);
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(distance);
    // The first check box is the enable switch; checking it must flip what GetPowerStatus reports.
    line.findChildren<QCheckBox*>().at(0)->setChecked(true);
    line.GetPowerStatus(enabled, distance);
    EXPECT_TRUE(enabled);

    // The line list still has 20 time boxes. Only the time and power boxes of rows 0 and 10, four
    // in all, are both hidden and disabled, because the line fixes those rows.
    const QList<QDoubleSpinBox*> times = TimeBoxes(line);
    EXPECT_EQ(times.size(), 20);
    int hidden = 0;
    for (QDoubleSpinBox* box : line.findChildren<QDoubleSpinBox*>())
        hidden += box->isHidden() && !box->isEnabled();
    EXPECT_EQ(hidden, 4) << "time and power of rows 0 and 10";
    QStringList captions;
    for (QLineEdit* cell : line.findChildren<QLineEdit*>())
        captions << cell->text();
    // Each of the three section captions must appear among the line list's text cells.
    for (const char* caption : {"渐进", "渐出", "起始"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    // Row numbers restart in each half of ten rows, so "09" appears twice.
    EXPECT_EQ(captions.count("09"), 2) << "row numbers count each half";
}

// In line mode the view stores row 0 as (0, 0), and row 10 as time 0 with the power of the last
// ramp-in row whose time is above 0.
TEST(PowerRampTest, ALineStartsFromZeroAndRampsOutFromWhereTheRampInEnded)
{
    struct Case {
        const char* what;
        Curve points;
        double rampOutStart;
    };
    // For this curve, row 3 has time 0, so the last advancing ramp-in row is row 2 (2, 60). Row 10
    // becomes (0, 60), and the typed (5, 55) is dropped.
    Curve typed = Points({{7, 70}, {1, 20}, {2, 60}, {0, 99}});
    typed[10] = QPointF(5, 55);
    typed[11] = QPointF(1, 30);
    const Case cases[] = {
        {"last ramp-in point that advances", typed, 60},
        {"no ramp-in", Points({{0, 40}, {0, 50}}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditPower view(true, c.points.data());
        const QVector<QPointF> stored = view.GetPower();
        ASSERT_EQ(stored.size(), 20);
        EXPECT_EQ(stored[0], QPointF(0, 0));
        EXPECT_EQ(stored[10], QPointF(0, c.rampOutStart));
        for (int n : {1, 2, 3, 11, 12})
            EXPECT_EQ(stored[n], c.points[n]) << n;
    }
    // The same points in point mode come back unchanged, row 0 and row 10 included.
    EditPower point(false, typed.data());
    EXPECT_EQ(point.GetPower(), Vector(typed)) << "a single point is stored as drawn";
}

// 45 notches in stop at zoom level 40, and a further notch leaves the scale as it was. 35 notches
// out stop at level -30.
TEST(PowerRampTest, ZoomStopsAtItsLimitsAndAListOfAnotherLengthIsIgnored)
{
    const Curve curve = Points({{1, 10}});
    EditPower view(false, curve.data());
    for (int i = 0; i < 45; ++i)
        Wheel(&view, 120);
    EXPECT_EQ(view.ZoomLevel(), 40);
    const double largest = view.Scale();
    Wheel(&view, 120);
    EXPECT_EQ(view.Scale(), largest);

    EditPower other(false, curve.data());
    for (int i = 0; i < 35; ++i)
        Wheel(&other, -120);
    EXPECT_EQ(other.ZoomLevel(), -30);
    // Each step out multiplies the starting scale of 0.8 by 0.9, so at level -30 the scale is 0.8
    // · 0.9^30, about 0.0339.
    EXPECT_NEAR(other.Scale(), 0.8 * std::pow(0.9, 30), 1e-12);

    // A reported list of 19 or 21 points is dropped, and the view keeps its 20.
    for (int size : {19, 21}) {
        QVector<QPointF> points(size, QPointF(9, 9));
        view.PowerChanged(points);
        EXPECT_EQ(view.GetPower(), Vector(curve)) << size;
    }
}

// 445 × 330 pixels: sx = 405 · 0.8 / T, sy = 290 · 0.8 / 100, origin (40, 290).
TEST(PowerRampTest, PointsMapToPixelsAndTheCurveIsDrawnThere)
{
    const Curve curve = Points({{10, 50}, {10, 100}});
    EditPower view(false, curve.data());
    view.resize(445, 330);
    // The two increments of 10 add up to a total time T of 20. So sx = 405 · 0.8 / 20 = 16.2 and
    // sy = 2.32; time 10 and power 50 map to (40 + 162, 290 − 116).
    const double sx = 405 * 0.8 / 20;
    const double sy = 290 * 0.8 / 100;
    struct Case {
        double x, y;
        QPointF pixel;
    };
    const Case cases[] = {
        {0, 0, {40, 290}},
        {10, 50, {40 + 162, 290 - 116}},
        {20, 100, {40 + 324, 290 - 232}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view.GetPowerPoint(c.x, c.y, sx, sy), c.pixel) << c.x << "," << c.y;

    // The midpoints of both segments must be red, while (300, 250), away from the line, must not
    // be.
    const QImage image = view.grab().toImage();
    EXPECT_TRUE(IsRed(image, (cases[0].pixel + cases[1].pixel) / 2));
    EXPECT_TRUE(IsRed(image, (cases[1].pixel + cases[2].pixel) / 2));
    EXPECT_FALSE(IsRed(image, QPointF(300, 250)));
}

// A line always spans its plateau, so only a single point can lack extent.
TEST(PowerRampTest, AProfileWithoutExtentInTimeDrawsNoCurve)
{
    // Both profiles are expected to draw no red pixel, while the black axis at (40, 100) is still
    // drawn.
    const Curve cases[] = {Points({{0, 50}, {0, 80}}), Points({{0.3, 50}, {0.3, 80}, {0.3, 20}})};
    for (const Curve& curve : cases) {
        EditPower view(false, curve.data());
        view.resize(445, 330);
        const QImage image = view.grab().toImage();
        EXPECT_EQ(RedPixels(image), 0) << "first increment " << curve[0].x();
        EXPECT_EQ(image.pixelColor(40, 100), QColor(Qt::black)) << "the axis is drawn";
    }
}

class AdvancedLayerTest : public LayerPanelFixture
{
protected:
    void SetUp() override
    {
        LayerPanelFixture::SetUp();
        StartWithDocument();
        MainWindow::Instance()->show();
        OwnValues(0);
    }

    // The dialog the panel opens, handed to `edit`, then its result.
    void OpenAdvanced(std::function<int(AdvanceLayerParam&)> edit)
    {
        // The answer is queued before the click, because the click is what opens the dialog.
        // Whatever `edit` returns is handed back as the dialog's answer.
        answers.AnswerNextDialog([edit](QDialog& dialog) { return edit(static_cast<AdvanceLayerParam&>(dialog)); });
        Click("pushButtonAdvance");
    }

    static int Press(QDialog& dialog, const char* button)
    {
        // Clicking OK or Cancel ends the dialog, so result() then tells which of the two it was.
        QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
        return dialog.result();
    }

    static QStringList Tabs(AdvanceLayerParam& dialog)
    {
        auto* tabs = dialog.findChild<QTabWidget*>("tabWidget");
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        return titles;
    }

    // The field type defaults to QDoubleSpinBox, the type of most of the dialog's fields;
    // findChild gives null when no child matches both type and name.
    template <class Field = QDoubleSpinBox>
    static Field* DialogField(AdvanceLayerParam& dialog, const char* name)
    {
        return dialog.findChild<Field*>(name);
    }
};

// The tabs depend on the work mode, the waveform switch and the Modbus laser switch together. The
// dialog's height is 620 in every combination.
TEST_F(AdvancedLayerTest, TheTabsFollowTheWorkModeAndTheSwitches)
{
    struct Case {
        int workMode, waveform;
        bool modbus;
        QStringList tabs;
    };
    const QString basic = QString::fromUtf8("基本参数");
    const QString point = QString::fromUtf8("单点波形");
    const QString line = QString::fromUtf8("直线波形");
    const QString laser = QString::fromUtf8("激光器波形");
    // Mode 0 shows both waveform pages even with the waveform switch off. Mode 1 never shows them,
    // and mode 2 shows them only with the switch on; the laser page follows the Modbus switch
    // alone.
    const Case cases[] = {
        {0, 0, false, {basic, point, line}},  {1, 1, false, {basic}},
        {1, 1, true, {basic, laser}},         {2, 0, false, {basic}},
        {2, 1, false, {basic, point, line}},  {3, 1, true, {basic, point, line, laser}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.workMode << " waveform " << c.waveform << " modbus "
                                        << c.modbus);
        SystemParam::Instance()->SetWorkMode(c.workMode);
        SystemParam::Instance()->SetEnableWaveForm(c.waveform);
        SystemParam::Instance()->SetEnableLayLaser(c.modbus);
        AdvanceLayerParam dialog(Layer(0), View()->GetLayerParams());
        EXPECT_EQ(Tabs(dialog), c.tabs);
        EXPECT_EQ(dialog.height(), 620);
    }
}

// The pages not shown at a resize are laid out once they are chosen.
TEST_F(AdvancedLayerTest, EditorsFillTheirPagesAndTheButtonsKeepToTheCorner)
{
    SystemParam::Instance()->SetWorkMode(0);
    AdvanceLayerParam dialog(Layer(0), View()->GetLayerParams());
    dialog.show();
    // At 900 × 620 the tabs take all but the bottom 30 pixels. OK sits 10 pixels from the right
    // edge, and Cancel 10 pixels left of OK, both 120 × 20.
    dialog.resize(900, 620);
    auto* tabs = dialog.findChild<QTabWidget*>("tabWidget");
    EXPECT_EQ(tabs->geometry(), QRect(0, 0, 900, 590));
    EXPECT_EQ(dialog.findChild<QPushButton*>("pushButtonCancel")->geometry(), QRect(640, 595, 120, 20));
    EXPECT_EQ(dialog.findChild<QPushButton*>("pushButtonOK")->geometry(), QRect(770, 595, 120, 20));
    // The pages are chosen only after the resize. Each must still split into a 270-pixel list on
    // the left and the view filling the rest.
    for (int page : {2, 1}) {
        SCOPED_TRACE(page);
        tabs->setCurrentIndex(page);
        QWidget* shown = tabs->currentWidget();
        auto* list = shown->findChild<ListPFEdit*>();
        auto* view = shown->findChild<EditPower*>();
        EXPECT_EQ(list->geometry(), QRect(0, 0, 270, shown->height()));
        EXPECT_EQ(view->geometry(), QRect(270, 0, shown->width() - 270, shown->height()));
    }
}

// An out-of-range diameter of 250 opens as 100, a spacing of 0 as 0.01, and a point time of 0 as 1
// ms, which the dialog reports as 1000 µs.
TEST_F(AdvancedLayerTest, OpeningLimitsWobbleAndPointTime)
{
    Layer(0).WobDiameter = 250;
    Layer(0).WobSpace = 0;
    Layer(0).SetPointTime = 0;
    Layer(0).EnableWob = false;
    AdvanceLayerParam dialog(Layer(0), View()->GetLayerParams());
    EXPECT_EQ(DialogField(dialog, "doubleSpinBoxWobDiameter")->value(), 100);
    EXPECT_EQ(DialogField(dialog, "doubleSpinBoxWobSpace")->value(), 0.01);
    EXPECT_EQ(DialogField(dialog, "doubleSpinBoxPointTime")->value(), 1);
    EXPECT_EQ(dialog.GetLayerData().SetPointTime, 1000);
    // The largest point time in ms is 2147483.647, which is the largest int, 2147483647, counted
    // in µs.
    EXPECT_EQ(DialogField(dialog, "doubleSpinBoxPointTime")->maximum(), 2147483.647);
    EXPECT_FALSE(DialogField(dialog, "doubleSpinBoxWobDiameter")->isEnabled());
    EXPECT_FALSE(DialogField(dialog, "doubleSpinBoxWobSpace")->isEnabled());
    DialogField<QCheckBox>(dialog, "checkBoxEnableWob")->setChecked(true);
    EXPECT_TRUE(DialogField(dialog, "doubleSpinBoxWobDiameter")->isEnabled());
    EXPECT_TRUE(DialogField(dialog, "doubleSpinBoxWobSpace")->isEnabled());
}

TEST_F(AdvancedLayerTest, ConfirmStoresThePointTimeInMicroseconds)
{
    struct Case {
        int stored;
        const char* typed;
        int expected;
    };
    // A stored 0 left untouched is kept as 1000 µs. "1.001" must become exactly 1001 with no
    // rounding loss, and the field's maximum becomes the largest int.
    const Case cases[] = {
        {0, nullptr, 1000}, {10000, "2.5", 2500}, {10000, "1.001", 1001}, {10000, "2147483.647", 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Layer(0).SetPointTime = c.stored;
        OpenAdvanced([&c](AdvanceLayerParam& dialog) {
            if (c.typed)
                Type(DialogField(dialog, "doubleSpinBoxPointTime"), c.typed);
            return Press(dialog, "pushButtonOK");
        });
        EXPECT_EQ(Layer(0).SetPointTime, c.expected);
    }
}

// Cancel must drop both the typed delay and the checked wobble switch; OK must bring every typed
// field through the panel to the layer.
TEST_F(AdvancedLayerTest, ConfirmReachesTheLayerThroughThePanelAndCancelChangesNothing)
{
    Layer(0).JumpDelay = 10;
    Layer(0).EnableWob = false;
    OpenAdvanced([](AdvanceLayerParam& dialog) {
        Type(DialogField<QSpinBox>(dialog, "spinBoxJumpDelay"), "250");
        DialogField<QCheckBox>(dialog, "checkBoxEnableWob")->setChecked(true);
        return Press(dialog, "pushButtonCancel");
    });
    EXPECT_EQ(Layer(0).JumpDelay, 10);
    EXPECT_FALSE(Layer(0).EnableWob);

    OpenAdvanced([](AdvanceLayerParam& dialog) {
        Type(DialogField<QSpinBox>(dialog, "spinBoxJumpDelay"), "250");
        Type(DialogField<QSpinBox>(dialog, "spinBoxJumpDelayMin"), "20");
        Type(DialogField<QSpinBox>(dialog, "spinBoxMarkDelay"), "90");
        Type(DialogField(dialog, "doubleSpinBoxJumpDelayMaxLen"), "3.125");
        DialogField<QCheckBox>(dialog, "checkBoxEnableWob")->setChecked(true);
        Type(DialogField(dialog, "doubleSpinBoxWobDiameter"), "1.5");
        Type(DialogField(dialog, "doubleSpinBoxWobSpace"), "0.25");
        return Press(dialog, "pushButtonOK");
    });
    const LayerData& layer = Layer(0);
    EXPECT_EQ(layer.JumpDelay, 250);
    EXPECT_EQ(layer.nJumpDelayMin, 20);
    EXPECT_EQ(layer.MarkDelay, 90);
    EXPECT_EQ(layer.dbJumpDelayMaxLen, 3.125);
    EXPECT_TRUE(layer.EnableWob);
    EXPECT_EQ(layer.WobDiameter, 1.5);
    EXPECT_EQ(layer.WobSpace, 0.25);
}

// The line curve (4, 44), (2, 30) is stored in the line editor's form: row 0 becomes (0, 0) and
// row 10 becomes (0, 30), the power of row 1.
TEST_F(AdvancedLayerTest, ConfirmStoresTheCurvesAndTheirSwitches)
{
    SystemParam::Instance()->SetWorkMode(0);
    for (int n = 0; n < 20; ++n)
        Layer(0).EditPower_ListLine[n] = QPointF(0, 0);
    Layer(0).EditPower_ListLine[0] = QPointF(4, 44);
    Layer(0).EditPower_ListLine[1] = QPointF(2, 30);
    Layer(0).IsEditPower_ListPoint = 0;
    Layer(0).IsEditPower_ListLine = 0;
    Layer(0).LaserEditType = 0;
    OpenAdvanced([](AdvanceLayerParam& dialog) {
        QList<ListPFEdit*> lists = dialog.findChildren<ListPFEdit*>();
        // The dialog's two lists are told apart by IsLine, not by their order among the children.
        ListPFEdit* point = lists[0]->IsLine() ? lists[1] : lists[0];
        ListPFEdit* line = lists[0]->IsLine() ? lists[0] : lists[1];
        Type(TimeBoxes(*point).at(2), "6");
        point->findChildren<QCheckBox*>().at(0)->setChecked(true);
        // Checking the line's second switch is expected to leave IsEditPower_ListLine at 0 and to
        // set LaserEditType to 1.
        line->findChildren<QCheckBox*>().at(1)->setChecked(true);
        return Press(dialog, "pushButtonOK");
    });
    const LayerData& layer = Layer(0);
    EXPECT_EQ(layer.EditPower_ListPoint[2].x(), 6);
    EXPECT_EQ(layer.IsEditPower_ListPoint, 1);
    EXPECT_EQ(layer.IsEditPower_ListLine, 0);
    EXPECT_EQ(layer.LaserEditType, 1);
    EXPECT_EQ(layer.EditPower_ListLine[0], QPointF(0, 0)) << "the stored line starts from zero";
    EXPECT_EQ(layer.EditPower_ListLine[10], QPointF(0, 30));
}

// Work mode 1 shows no waveform pages. Rows 0 and 10 of the line are set to the form the line
// editor stores, so OK has nothing to change in either curve.
TEST_F(AdvancedLayerTest, WithoutWaveformPagesConfirmKeepsBothCurves)
{
    SystemParam::Instance()->SetWorkMode(1);
    for (int n = 0; n < 20; ++n) {
        Layer(0).EditPower_ListPoint[n] = QPointF(n, 2 * n);
        Layer(0).EditPower_ListLine[n] = QPointF(n + 1, n);
    }
    Layer(0).EditPower_ListLine[0] = QPointF(0, 0);
    Layer(0).EditPower_ListLine[10] = QPointF(0, 9);
    const LayerData before = Layer(0);
    OpenAdvanced([](AdvanceLayerParam& dialog) { return Press(dialog, "pushButtonOK"); });
    for (int n = 0; n < 20; ++n) {
        EXPECT_EQ(Layer(0).EditPower_ListPoint[n], before.EditPower_ListPoint[n]) << n;
        EXPECT_EQ(Layer(0).EditPower_ListLine[n], before.EditPower_ListLine[n]) << n;
    }
}

TEST_F(AdvancedLayerTest, TheLaserWaveformsGoBackToTheDocumentOnConfirmOnly)
{
    // The fake laser records any call made to it. The test expects it to stay empty, because wave
    // edits only go to the document's layer parameters.
    FakeModbusLaser laser;
    SystemParam::Instance()->SetEnableLayLaser(true);
    LayerParamEx* params = View()->GetLayerParams();
    params->m_QCWWave[3].Peck = 700;
    // Wave 3 is picked in the combo box before its peak is typed, so the edit lands on wave 3.
    auto editWave3 = [](AdvanceLayerParam& dialog) {
        auto* form = dialog.findChild<FormLYLaserWave*>();
        EXPECT_TRUE(Tabs(dialog).contains(QString::fromUtf8("激光器波形")));
        form->findChild<QComboBox*>("comboBoxWaveNum")->setCurrentIndex(3);
        Type(form->findChild<QDoubleSpinBox*>("doubleSpinBoxPeck"), "650");
    };
    OpenAdvanced([&](AdvanceLayerParam& dialog) {
        editWave3(dialog);
        return Press(dialog, "pushButtonCancel");
    });
    EXPECT_EQ(params->m_QCWWave[3].Peck, 700);
    OpenAdvanced([&](AdvanceLayerParam& dialog) {
        editWave3(dialog);
        return Press(dialog, "pushButtonOK");
    });
    EXPECT_EQ(params->m_QCWWave[3].Peck, 650);
    // Wave 4 keeps its value of 500 while wave 3 is edited.
    EXPECT_EQ(params->m_QCWWave[4].Peck, 500);
    EXPECT_TRUE(laser.Calls().isEmpty()) << "the dialog sends nothing to the laser";
}

// With the laser page absent, OK still copies the waves back, and wave 15's 42 and wave 0's 60
// come back as they were.
TEST_F(AdvancedLayerTest, WithoutTheModbusLaserTheWaveformsAreCopiedBackUnchanged)
{
    SystemParam::Instance()->SetEnableLayLaser(false);
    LayerParamEx* params = View()->GetLayerParams();
    params->m_QCWWave[15].MeanPower = 42;
    OpenAdvanced([](AdvanceLayerParam& dialog) {
        EXPECT_FALSE(Tabs(dialog).contains(QString::fromUtf8("激光器波形")));
        return Press(dialog, "pushButtonOK");
    });
    EXPECT_EQ(params->m_QCWWave[15].MeanPower, 42);
    EXPECT_EQ(params->m_QCWWave[0].MeanPower, 60);
}

// Values off their defaults, some the fields cannot show: a jump delay
// below 0, more decimals than a field has, and curves already in the form
// the line editor stores.
void StoreUnusualValues(LayerData& layer)
{
    layer.JumpDelay = -5;
    layer.nJumpDelayMin = 7;
    layer.MarkDelay = 3;
    layer.dbJumpDelayMaxLen = 1.23456;
    layer.SetPointTime = 1234;
    layer.EnableWob = true;
    layer.WobDiameter = 0.125;
    layer.WobSpace = 0.33333;
    for (int n = 0; n < 20; ++n) {
        layer.EditPower_ListPoint[n] = QPointF(0.125 * n, 12.3456);
        // Line times are 1.005 except in rows 0 and 10, with power 33.333 in the first half and
        // 7.777 in the second. Row 10 is then set to (0, 33.333), row 9's power.
        layer.EditPower_ListLine[n] = QPointF(n % 10 ? 1.005 : 0, n < 10 ? 33.333 : 7.777);
    }
    layer.EditPower_ListLine[0] = QPointF(0, 0);
    layer.EditPower_ListLine[10] = QPointF(0, 33.333);
    layer.IsEditPower_ListPoint = 1;
    layer.LaserEditType = 1;
}

TEST_F(AdvancedLayerTest, ConfirmedUntouchedOrCancelledTheLayerKeepsEveryValue)
{
    SystemParam::Instance()->SetWorkMode(0);
    StoreUnusualValues(Layer(0));
    LayerParamEx* params = View()->GetLayerParams();
    params->m_QCWWave[2].Peck = 12.3456;
    // The whole layer is compared through its text form, so any field changed by opening and
    // closing the dialog shows up.
    const QString before = LayerText(Layer(0));
    for (const char* button : {"pushButtonOK", "pushButtonCancel"}) {
        SCOPED_TRACE(button);
        OpenAdvanced([button](AdvanceLayerParam& dialog) { return Press(dialog, button); });
        EXPECT_EQ(LayerText(Layer(0)), before);
        EXPECT_EQ(params->m_QCWWave[2].Peck, 12.3456);
    }
}

TEST_F(AdvancedLayerTest, ATypedValueIsStoredAndShownAgainAlsoWhenItIsTheTextShown)
{
    SystemParam::Instance()->SetWorkMode(0);
    // Each case also holds a value whose text is already shown, such as a mark delay of 3 typed
    // over a stored 3. The point time is typed in ms and stored as 1500 µs.
    const TypedLayerField cases[] = {
        {"spinBoxJumpDelay", "0", [](const LayerData& l) { return l.JumpDelay; }, 0},
        {"spinBoxMarkDelay", "3", [](const LayerData& l) { return l.MarkDelay; }, 3},
        {"doubleSpinBoxJumpDelayMaxLen", "1.235", [](const LayerData& l) { return l.dbJumpDelayMaxLen; }, 1.235},
        {"doubleSpinBoxPointTime", "1.5", [](const LayerData& l) { return l.SetPointTime; }, 1500},
        {"doubleSpinBoxWobDiameter", "0.13", [](const LayerData& l) { return l.WobDiameter; }, 0.13},
        {"doubleSpinBoxWobSpace", "0.33", [](const LayerData& l) { return l.WobSpace; }, 0.33},
    };
    for (const TypedLayerField& c : cases) {
        SCOPED_TRACE(c.field);
        StoreUnusualValues(Layer(0));
        OpenAdvanced([&c](AdvanceLayerParam& dialog) {
            DialogRules::Activate(dialog);
            // Focus moves to the Cancel button without pressing it, which ends the edit; OK is
            // then pressed by the mouse.
            DialogRules::TypeAndLeave(DialogField<QAbstractSpinBox>(dialog, c.field), c.typed,
                                      DialogField<QPushButton>(dialog, "pushButtonCancel"));
            return Press(dialog, "pushButtonOK");
        });
        EXPECT_DOUBLE_EQ(c.stored(Layer(0)), c.expected);
        QString shown;
        OpenAdvanced([&](AdvanceLayerParam& dialog) {
            shown = DialogField<QAbstractSpinBox>(dialog, c.field)->text();
            return Press(dialog, "pushButtonCancel");
        });
        // The text is compared as a number, since the field may show a different number of
        // decimals than were typed.
        EXPECT_DOUBLE_EQ(shown.toDouble(), QString::fromLatin1(c.typed).toDouble());
    }
}

// "确认" is the first button: Enter in a field confirms what was typed.
TEST_F(AdvancedLayerTest, EnterInAFieldConfirmsTheDialog)
{
    Layer(0).JumpDelay = 10;
    OpenAdvanced([](AdvanceLayerParam& dialog) {
        DialogRules::Activate(dialog);
        // Enter itself ends the dialog, so result() is read directly, with no button pressed.
        DialogRules::TypeAndEnter(DialogField<QSpinBox>(dialog, "spinBoxJumpDelay"), "250");
        return dialog.result();
    });
    EXPECT_EQ(Layer(0).JumpDelay, 250);
}

}  // namespace
