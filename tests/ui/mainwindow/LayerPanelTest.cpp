// The layer panel in the window: the table of layers, the fields per laser
// type, "应用" and what it stores, the default layer, the colour, following
// the canvas, and the window's calls that keep the panel on the current
// document and the user's rights.

#include "LayerPanelFixture.h"

#include "FakeModbusLaser.h"
#include "DialogRules.h"
#include "SystemParam.h"

#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTextStream>

namespace {

// No additions: the fixture alone provides the window, the document and the helpers.
class LayerPanelTest : public LayerPanelFixture
{
};

TEST_F(LayerPanelTest, TwentyRowsInTheLayersColoursAndARowLoadsItsLayer)
{
    MainWindow* window = StartWithDocument();
    window->show();
    QTableWidget* table = Table();
    // One row per layer, numbered from "01" to "20".
    ASSERT_EQ(table->rowCount(), 20);
    EXPECT_EQ(table->item(0, 0)->text(), "01");
    EXPECT_EQ(table->item(19, 0)->text(), "20");
    for (int n = 0; n < 20; ++n) {
        const LayerData& layer = Layer(n);
        EXPECT_EQ(Cell(n), QColor(layer.ColorR, layer.ColorG, layer.ColorB)) << n;
        // The colour cells take no flags, so they can be neither selected nor edited; only their
        // background carries the layer's colour.
        EXPECT_EQ(table->item(n, 1)->flags(), Qt::NoItemFlags) << n;
    }

    // UseDefault is cleared so that the panel shows the layer's own speed and count rather than
    // the default layer's.
    Layer(5).UseDefault = false;
    Layer(5).Vel = 777;
    Layer(5).Workcount = 9;
    ChooseRow(5);
    EXPECT_EQ(ShownLayer(), 5);
    EXPECT_EQ(Child("doubleSpinBoxMarkSpeed")->value(), 777);
    EXPECT_EQ(Child("doubleSpinBoxMarkCnt")->value(), 9);
    EXPECT_EQ(View()->GetCurrentLayer(), 5);

    // Layer 7 is chosen first each time, so a shown 0 comes from the out-of-range index and cannot
    // be a value left over from before.
    for (int outside : {-1, 20}) {
        Panel()->SetLayerIndex(7);
        Panel()->SetLayerIndex(outside);
        EXPECT_EQ(ShownLayer(), 0) << outside;
    }
}

TEST_F(LayerPanelTest, LabelsCarryTheirUnits)
{
    StartWithDocument();
    // The labels are set when a panel is built, so the laser type comes before this new panel is
    // constructed.
    SetLaser(MarkCard_YLR);
    MarkLayerParamForm panel;
    const std::pair<const char*, const char*> labels[] = {
        {"labelMarkCnt", "工作次数"},        {"labelMarkSpeed", "工作速度mm/s"},
        {"labelRedSpeed", "RedSpeedmm/s"},   {"labelJunpSpeed", "跳转速度mm/s"},
        {"labelPower", "功率百分比"},        {"labelWaveNumber", "波形号"},
        {"labelFre", "频率Hz"},              {"labelPWM", "占空比"},
        {"labelOpenLaserDelay", "开光延时us"}, {"labelCloseLaserDelay", "关光延时us"},
        {"labelEndDelay", "结束延时us"},      {"labelTurnDelay", "拐角延时us"},
    };
    for (const auto& label : labels)
        EXPECT_EQ(panel.findChild<QLabel*>(label.first)->text(), QString::fromUtf8(label.second)) << label.first;
}

TEST_F(LayerPanelTest, TheLaserTypeDecidesRowsLabelsAndMaxima)
{
    StartWithDocument();
    Layer(0).UseDefault = false;
    struct Case {
        MarkCardType type;
        int pulseWave;
        bool power, wave, duty;
        const char* waveLabel;
        const char* frequencyLabel;
        double waveMax;
    };
    // Worked rows: a fibre laser of pulse type 0 disables the wave and duty fields; pulse type 1
    // relabels the wave field as pulse width with a maximum of 100000; YAG disables power. FIBER,
    // SPI and EP show the frequency in KHz, all the others in Hz.
    const Case cases[] = {
        {MarkCard_FIBER, 0, true, false, false, "波形号", "频率KHz", 100},
        {MarkCard_FIBER, 1, true, true, false, "脉宽", "频率KHz", 100000},
        {MarkCard_YAG, 0, false, true, true, "波形号", "频率Hz", 100},
        {MarkCard_SPI, 0, true, true, true, "波形号", "频率KHz", 100},
        {MarkCard_EP, 0, true, true, true, "波形号", "频率KHz", 100},
        {MarkCard_YLR, 0, true, true, true, "波形号", "频率Hz", 100},
        {MarkCard_YLM, 0, true, true, true, "波形号", "频率Hz", 100},
        {MarkCard_Other, 0, true, true, true, "波形号", "频率Hz", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " pulse wave " << c.pulseWave);
        SetLaser(c.type, c.pulseWave);
        // A fresh panel for each case, because the enabled rows, the labels and the maxima are
        // fixed at construction.
        MarkLayerParamForm panel;
        auto child = [&panel](const char* name) { return panel.findChild<QWidget*>(name); };
        EXPECT_EQ(child("labelPower")->isEnabled(), c.power);
        EXPECT_EQ(child("doubleSpinBoxPower")->isEnabled(), c.power);
        EXPECT_EQ(child("labelWaveNumber")->isEnabled(), c.wave);
        EXPECT_EQ(child("doubleSpinBoxWaveNumber")->isEnabled(), c.wave);
        EXPECT_EQ(child("labelPWM")->isEnabled(), c.duty);
        EXPECT_EQ(child("doubleSpinBoxPWM")->isEnabled(), c.duty);
        EXPECT_EQ(static_cast<QLabel*>(child("labelWaveNumber"))->text(), QString::fromUtf8(c.waveLabel));
        EXPECT_EQ(static_cast<QLabel*>(child("labelFre"))->text(), QString::fromUtf8(c.frequencyLabel));
        EXPECT_EQ(panel.findChild<QDoubleSpinBox*>("doubleSpinBoxWaveNumber")->maximum(), c.waveMax);
    }
}

TEST_F(LayerPanelTest, ApplyStoresEveryFieldAndLogsIt)
{
    MainWindow* window = StartWithDocument();
    window->show();
    OwnValues(0);
    struct Field {
        const char* name;
        const char* typed;
        std::function<double(const LayerData&)> stored;
        double expected;
    };
    const Field fields[] = {
        {"doubleSpinBoxMarkCnt", "7", [](const LayerData& l) { return l.Workcount; }, 7},
        {"doubleSpinBoxMarkSpeed", "1234.5", [](const LayerData& l) { return l.Vel; }, 1234.5},
        {"doubleSpinBoxRedSpeed", "321.25", [](const LayerData& l) { return l.RedSpeed; }, 321.25},
        {"doubleSpinBoxJunpSpeed", "5000", [](const LayerData& l) { return l.JumpVel; }, 5000},
        {"doubleSpinBoxPower", "42.5", [](const LayerData& l) { return l.Powers; }, 42.5},
        {"doubleSpinBoxWaveNumber", "3", [](const LayerData& l) { return l.Waveform; }, 3},
        {"doubleSpinBoxFre", "20.5", [](const LayerData& l) { return l.MarkHz; }, 20.5},
        {"doubleSpinBoxOpenLaserDelay", "-150", [](const LayerData& l) { return l.OpenDelay; }, -150},
        {"doubleSpinBoxCloseLaserDelay", "120", [](const LayerData& l) { return l.CloseDelay; }, 120},
        {"doubleSpinBoxEndDelay", "-30", [](const LayerData& l) { return l.EndDelay; }, -30},
        {"doubleSpinBoxTurnDelay", "15", [](const LayerData& l) { return l.TurningDelay; }, 15},
    };
    for (const Field& f : fields)
        Type(Child(f.name), f.typed);
    // Each Type ended with Enter, yet the layer still holds the 200 it started with: Enter alone
    // stores nothing.
    EXPECT_EQ(Layer(0).Vel, 200) << "nothing is stored before 应用";
    Click("pushButtonApply");
    for (const Field& f : fields)
        EXPECT_EQ(f.stored(Layer(0)), f.expected) << f.name;
    EXPECT_FALSE(Layer(0).UseDefault);
    EXPECT_TRUE(DailyLog().contains(QString::fromUtf8("[操作记录]  层参数应用")));
}

// Values off their defaults, some with more decimals than their field
// shows, and a colour the cell cannot show.
void StoreUnusualValues(LayerData& layer)
{
    // A colour component of 300 lies outside what a cell can show, and values such as 1234.5678
    // carry more decimals than the field shows (the next test types 1234.57 for it).
    layer.UseDefault = false;
    layer.ColorR = 300;
    layer.Workcount = 7;
    layer.Vel = 1234.5678;
    layer.RedSpeed = 321.125;
    layer.JumpVel = 4000.004;
    layer.Powers = 33.333;
    layer.Waveform = 3;
    layer.MarkHz = 20.0051;
    layer.QpulseWidth = 50;
    layer.OpenDelay = -150;
    layer.TurningDelay = 15;
}

TEST_F(LayerPanelTest, ApplyOnAnUntouchedLayerKeepsWhatTheFieldsCannotShow)
{
    MainWindow* window = StartWithDocument();
    DialogRules::Activate(*window);
    StoreUnusualValues(Layer(0));
    // DocChange followed by ResetLayerData loads the changed layer into the panel, as opening a
    // document would.
    Panel()->DocChange(View());
    Panel()->ResetLayerData();
    const QString before = LayerText(Layer(0));
    Click("pushButtonApply");
    // The lines stay byte for byte the same: applying untouched fields does not write their
    // rounded display values back.
    EXPECT_EQ(LayerText(Layer(0)), before);
    // Choosing the defaults and back stores the default's own values.
    LayerData::GetDefaultLayerData()->Vel = 98.7654;
    QTest::mouseClick(Child<QCheckBox>("checkBoxUseDefault"), Qt::LeftButton);
    EXPECT_EQ(Layer(0).Vel, 98.7654);
}

TEST_F(LayerPanelTest, AValueTypedAndLeftWithoutEnterIsAppliedAndShownAgain)
{
    MainWindow* window = StartWithDocument();
    DialogRules::Activate(*window);
    const TypedLayerField cases[] = {
        {"doubleSpinBoxMarkSpeed", "1234.57", [](const LayerData& l) { return l.Vel; }, 1234.57},
        {"doubleSpinBoxJunpSpeed", "4000", [](const LayerData& l) { return l.JumpVel; }, 4000},
        {"doubleSpinBoxPower", "33.33", [](const LayerData& l) { return l.Powers; }, 33.33},
        {"doubleSpinBoxFre", "20.01", [](const LayerData& l) { return l.MarkHz; }, 20.01},
        {"doubleSpinBoxMarkCnt", "7", [](const LayerData& l) { return l.Workcount; }, 7},
        {"doubleSpinBoxOpenLaserDelay", "-150", [](const LayerData& l) { return l.OpenDelay; }, -150},
    };
    for (const TypedLayerField& c : cases) {
        SCOPED_TRACE(c.field);
        StoreUnusualValues(Layer(0));
        Panel()->DocChange(View());
        Panel()->ResetLayerData();
        // Focus moves on to the apply button without Enter, so the typed text is committed only
        // when the field loses focus.
        DialogRules::TypeAndLeave(Child(c.field), c.typed, Child<QWidget>("pushButtonApply"));
        Click("pushButtonApply");
        EXPECT_DOUBLE_EQ(c.stored(Layer(0)), c.expected);
        // Applying a single field does not clamp the out-of-range colour component.
        EXPECT_EQ(Layer(0).ColorR, 300);
        Panel()->ResetLayerData();
        // After a reload the field shows what was typed, not the four-decimal value stored by
        // StoreUnusualValues.
        EXPECT_DOUBLE_EQ(Child(c.field)->text().toDouble(), QString::fromLatin1(c.typed).toDouble());
    }
}

TEST_F(LayerPanelTest, AnEditIsGoneOnceAnotherLayerIsChosen)
{
    MainWindow* window = StartWithDocument();
    window->show();
    Layer(3).UseDefault = false;
    OwnValues(0);
    Type(Child("doubleSpinBoxMarkSpeed"), "999");
    ChooseRow(3);
    ChooseRow(0);
    // 999 was typed with Enter but never applied; choosing layer 3 and then layer 0 again reloads
    // 200 into both the field and the layer.
    EXPECT_EQ(Child("doubleSpinBoxMarkSpeed")->value(), 200);
    EXPECT_EQ(Layer(0).Vel, 200);
}

// Each case builds a panel of its own: the pulse-width mode sets the field's
// range when the panel is built.
TEST_F(LayerPanelTest, DutyCycleFollowsTheLaserTypeAndThePulseWidthMode)
{
    StartWithDocument();
    struct Case {
        const char* what;
        MarkCardType type;
        int pulseWidthMode;
        double frequency, stored;
        bool enabled;
        double shown, applied;
    };
    // Worked rows: "pulse within the period" at 20 KHz is cut to 1000 / 20 = 50, and "Hz type cuts
    // a long pulse" at 1000 Hz to 1000000 / 1000 = 1000, while 400 fits and is kept; with no
    // frequency the applied value is 0.001; YLR in mode 0 clamps the stored 250 to 100; fibre
    // disables the field and applies 50 whatever was stored.
    const Case cases[] = {
        {"fibre", MarkCard_FIBER, 0, 10, 30, false, 50, 50},
        {"duty limited", MarkCard_YLR, 0, 10, 250, true, 100, 100},
        {"pulse within the period", MarkCard_SPI, 1, 20, 100, true, 100, 50},
        {"no frequency", MarkCard_SPI, 1, 0, 100, true, 100, 0.001},
        {"fibre pulse width", MarkCard_FIBER, 1, 20, 100, false, 50, 50},
        {"Hz type keeps a short pulse", MarkCard_YLR, 1, 1000, 400, true, 400, 400},
        {"Hz type cuts a long pulse", MarkCard_YLR, 1, 1000, 4000, true, 4000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLaser(c.type);
        // The pulse-width mode has to be set before the panel is built, since it fixes the field's
        // range.
        GlassParam::Instance()->SetQPulseWidthType(c.pulseWidthMode);
        Layer(0).UseDefault = false;
        Layer(0).MarkHz = c.frequency;
        Layer(0).QpulseWidth = c.stored;
        MarkLayerParamForm panel;
        auto* duty = panel.findChild<QDoubleSpinBox*>("doubleSpinBoxPWM");
        EXPECT_EQ(duty->isEnabled(), c.enabled);
        EXPECT_EQ(duty->value(), c.shown);
        // ApplyParam is called directly, because this panel is separate from the window's panel.
        panel.ApplyParam();
        EXPECT_DOUBLE_EQ(Layer(0).QpulseWidth, c.applied);
    }
}

TEST_F(LayerPanelTest, AnOutOfRangeDelayIsShownAndStoredClamped)
{
    StartWithDocument();
    Layer(0).OpenDelay = 150000;
    Layer(0).CloseDelay = -20000;
    OwnValues(0);
    // An open delay of 150000 is clamped to 100000 when shown; the close delay of -20000 is
    // clamped to -10000 when stored.
    EXPECT_EQ(Child("doubleSpinBoxOpenLaserDelay")->value(), 100000);
    Panel()->ApplyParam();
    EXPECT_EQ(Layer(0).OpenDelay, 100000);
    EXPECT_EQ(Layer(0).CloseDelay, -10000);
}

TEST_F(LayerPanelTest, ALayerUsingTheDefaultShowsItAndStoresNothing)
{
    StartWithDocument();
    LayerData::GetDefaultLayerData()->Vel = 321;
    Layer(2).UseDefault = true;
    Layer(2).Vel = 654;
    // A layer that uses the default shows the default layer's values with its fields and the apply
    // button disabled; its own 654 stays stored unchanged.
    Panel()->SetLayerIndex(2);
    EXPECT_TRUE(Child<QCheckBox>("checkBoxUseDefault")->isChecked());
    EXPECT_FALSE(Child<QWidget>("widget")->isEnabled());
    EXPECT_FALSE(Child<QWidget>("pushButtonApply")->isEnabled());
    EXPECT_EQ(Child("doubleSpinBoxMarkSpeed")->value(), 321);
    EXPECT_EQ(Layer(2).Vel, 654);
    EXPECT_TRUE(Layer(2).UseDefault);

    // Unchecking shows and stores the layer's own values.
    Child<QCheckBox>("checkBoxUseDefault")->setChecked(false);
    EXPECT_TRUE(Child<QWidget>("widget")->isEnabled());
    EXPECT_EQ(Child("doubleSpinBoxMarkSpeed")->value(), 654);
    EXPECT_FALSE(Layer(2).UseDefault);
}

TEST_F(LayerPanelTest, CheckingTheDefaultCopiesItsValuesIntoTheLayer)
{
    MainWindow* window = StartWithDocument();
    window->show();
    LayerData::GetDefaultLayerData()->Vel = 321;
    LayerData::GetDefaultLayerData()->Powers = 12;
    Layer(0).Vel = 654;
    Layer(0).Powers = 80;
    OwnValues(0);
    QCheckBox* box = Child<QCheckBox>("checkBoxUseDefault");
    // A click that checks the box overwrites the layer's own 654 and 80 with the default's 321 and
    // 12, so unchecking afterwards cannot bring them back.
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(box->isChecked());
    EXPECT_TRUE(Layer(0).UseDefault);
    EXPECT_EQ(Layer(0).Vel, 321);
    EXPECT_EQ(Layer(0).Powers, 12);
    EXPECT_FALSE(Child<QWidget>("widget")->isEnabled());

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(Layer(0).UseDefault);
    EXPECT_EQ(Child("doubleSpinBoxMarkSpeed")->value(), 321);
    EXPECT_EQ(Layer(0).Vel, 321) << "the earlier 654 is gone";
    EXPECT_TRUE(Child<QWidget>("widget")->isEnabled());
}

TEST_F(LayerPanelTest, SetAsDefaultWritesTheFileAndAFailedWriteIsShown)
{
    MainWindow* window = StartWithDocument();
    window->show();
    OwnValues(0);
    // Typed with Enter but never applied; "设为默认参数" applies it first, then writes the layer as the
    // new default.
    Type(Child("doubleSpinBoxMarkSpeed"), "432");
    Click("pushButtonSetDefault");
    EXPECT_EQ(Layer(0).Vel, 432) << "applied first";
    EXPECT_EQ(LayerData::GetDefaultLayerData()->Vel, 432);
    // The expected file is the layer's lines written as UTF-8, the same way the default file is
    // written.
    QByteArray expected;
    {
        QTextStream out(&expected);
        out.setCodec("UTF-8");
        Layer(0).WriteLines(out);
    }
    EXPECT_EQ(Env().Dir().readFile("ini/DefaultLayerParam.ini"), expected);
    // A successful write shows no message box.
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());

    RemoveDefaultFile();
    // A directory standing at the file's path makes the write fail; RemoveDefaultFile can also
    // remove it recursively.
    ASSERT_TRUE(QDir().mkpath(Path("ini/DefaultLayerParam.ini")));
    answers.AnswerNextBox(QMessageBox::Ok);
    Click("pushButtonSetDefault");
    // The box is recorded as title/text.
    EXPECT_EQ(Boxes(), QStringList{QString::fromUtf8("保存/保存失败:DefaultLayerParam.ini")});
}

// Values typed with more digits than the 6 a text stream writes: applied,
// saved, the document closed and opened again, the file holds them and the
// panel shows them as typed; "设为默认参数" stores them so as well.
TEST_F(LayerPanelTest, ValuesOfMoreThanSixDigitsComeBackAsTypedFromTheSavedDocument)
{
    MainWindow* window = StartWithDocument();
    window->show();
    OwnValues(0);
    const TypedLayerField fields[] = {
        {"doubleSpinBoxMarkSpeed", "12345.67", [](const LayerData& l) { return l.Vel; }, 12345.67},
        {"doubleSpinBoxRedSpeed", "99999.99", [](const LayerData& l) { return l.RedSpeed; }, 99999.99},
        {"doubleSpinBoxJunpSpeed", "65432.1", [](const LayerData& l) { return l.JumpVel; }, 65432.1},
        {"doubleSpinBoxFre", "1234567.89", [](const LayerData& l) { return l.MarkHz; }, 1234567.89},
    };
    for (const TypedLayerField& f : fields) {
        // A maximum below the typed value would clamp it, and the round trip would then test the
        // clamp instead of the digits.
        ASSERT_GE(Child(f.field)->maximum(), f.expected) << f.field;
        Type(Child(f.field), f.typed);
    }
    Click("pushButtonApply");
    // The advanced dialog sets a seventh-digit jump-delay length, so that a value kept outside the
    // main fields also makes the round trip.
    answers.AnswerNextDialog([](QDialog& dialog) {
        Type(dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxJumpDelayMaxLen"), "1234.567");
        QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonOK"), Qt::LeftButton);
        return dialog.result();
    });
    Click("pushButtonAdvance");
    ASSERT_EQ(Layer(0).dbJumpDelayMaxLen, 1234.567);
    answers.AnswerNextBox(QMessageBox::Ok);
    Action("actionSaveFile")->trigger();

    // Each line must hold exactly the typed text; 1234567.89, written with a text stream's six
    // significant digits, would appear as 1.23457e+06.
    const QList<QByteArray> lines = DocBytes("a").split('\n');
    for (const TypedLayerField& f : fields)
        EXPECT_TRUE(lines.contains(f.typed)) << f.field;
    EXPECT_TRUE(lines.contains("1234.567"));

    window->CloseFile("a");
    // Closing and reopening reads the layer back from the file rather than from memory.
    window->OpenFile("a");
    ASSERT_EQ(Current(), QStringLiteral("a"));
    for (const TypedLayerField& f : fields) {
        SCOPED_TRACE(f.field);
        EXPECT_EQ(f.stored(Layer(0)), f.expected);
        EXPECT_EQ(Child(f.field)->value(), f.expected) << "shown as typed";
    }
    EXPECT_EQ(Layer(0).dbJumpDelayMaxLen, 1234.567);

    Click("pushButtonSetDefault");
    // The default file keeps the same digits as the document.
    const QList<QByteArray> defaults = Env().Dir().readFile("ini/DefaultLayerParam.ini").split('\n');
    for (const TypedLayerField& f : fields)
        EXPECT_TRUE(defaults.contains(f.typed)) << f.field;
    EXPECT_TRUE(defaults.contains("1234.567"));
}

TEST_F(LayerPanelTest, TheColourDialogRecoloursCellLabelAndLayerAtOnce)
{
    MainWindow* window = StartWithDocument();
    window->show();
    OwnValues(0);
    const QColor before = Cell(0);
    // The dialog is rejected after its colour was changed, so neither the cell nor the layer may
    // take the new colour.
    answers.AnswerNextDialog([](QDialog& dialog) {
        static_cast<QColorDialog&>(dialog).setCurrentColor(QColor(10, 20, 30));
        return int(QDialog::Rejected);
    });
    Click("pushButtonSetLayerColor");
    EXPECT_EQ(Cell(0), before);
    EXPECT_EQ(QColor(Layer(0).ColorR, Layer(0).ColorG, Layer(0).ColorB), before);

    answers.AnswerNextDialog([](QDialog& dialog) {
        auto& colours = static_cast<QColorDialog&>(dialog);
        // The dialog opens on the cell's current colour before it is changed and accepted.
        EXPECT_EQ(colours.currentColor(), Cell(0)) << "opens on the layer's colour";
        colours.setCurrentColor(QColor(10, 20, 30));
        return int(QDialog::Accepted);
    });
    Click("pushButtonSetLayerColor");
    EXPECT_EQ(Cell(0), QColor(10, 20, 30));
    EXPECT_EQ(Child<QLabel>("labelLayerColor")->palette().color(QPalette::Window), QColor(10, 20, 30));
    EXPECT_EQ(Layer(0).ColorR, 10);
    EXPECT_EQ(Layer(0).ColorG, 20);
    EXPECT_EQ(Layer(0).ColorB, 30);

    // A green component of 300 gives an invalid QColor, and only that layer's cell is affected;
    // layer 3 next to it stays valid.
    Layer(4).ColorG = 300;
    Panel()->DocChange(View());
    EXPECT_FALSE(Cell(4).isValid());
    EXPECT_TRUE(Cell(3).isValid());
}

TEST_F(LayerPanelTest, ThePanelFollowsTheSelectionAndAsksWhenTheOperatorChoosesAnotherLayer)
{
    MainWindow* window = StartWithDocument();
    window->show();
    QRulerView* view = View();
    // Two marks, on layers 3 and 7, and only the first is selected; the signal must make the
    // panel, the table and the view all follow layer 3.
    view->SetCurrentLayerWithOutChangeLayer(3);
    view->AddMarkPoint(QPointF(0, 0));
    view->SetCurrentLayerWithOutChangeLayer(7);
    view->AddMarkPoint(QPointF(5, 5));
    view->GetMarkTools()->UnselectAll();
    view->GetMarkTools()->SelectItem(0);
    view->EmitSelectChanged();
    EXPECT_EQ(ShownLayer(), 3);
    EXPECT_EQ(Table()->currentRow(), 3);
    EXPECT_EQ(view->GetCurrentLayer(), 3);
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());

    // "No" keeps the selected object on layer 3, but the chosen row still becomes the view's
    // current layer.
    answers.AnswerNextBox(QMessageBox::No);
    ChooseRow(2);
    EXPECT_EQ(Boxes(), QStringList{QString::fromUtf8("提示/是否将当前对象的层号切换")});
    EXPECT_EQ(view->GetToolLayer(0), 3);
    EXPECT_EQ(view->GetCurrentLayer(), 2);

    // "Yes" moves only the selected object to layer 9; the unselected one stays on 7.
    answers.AnswerNextBox(QMessageBox::Yes);
    ChooseRow(9);
    EXPECT_EQ(view->GetToolLayer(0), 9);
    EXPECT_EQ(view->GetToolLayer(1), 7) << "not selected";

    // Nothing selected: the shown layer stays.
    view->GetMarkTools()->UnselectAll();
    view->EmitSelectChanged();
    EXPECT_EQ(ShownLayer(), 9);
    // The box appeared once for each chosen row and never for a change in the selection.
    EXPECT_EQ(answers.AskedBoxes().size(), 2);
}

TEST_F(LayerPanelTest, AModbusLaserThatCalculatesThePulseTakesThoseFields)
{
    StartWithDocument();
    SetLaser(MarkCard_YLR);
    FakeModbusLaser laser;
    // The Modbus laser only counts when EnableLayLaser is on; each panel reads autoCalc when it is
    // built, so a second panel is constructed after the change.
    SystemParam::Instance()->SetEnableLayLaser(true);
    Layer(0).UseDefault = false;
    const char* const taken[] = {"doubleSpinBoxPower", "doubleSpinBoxFre", "doubleSpinBoxPWM"};
    {
        MarkLayerParamForm panel;
        for (const char* name : taken)
            EXPECT_TRUE(panel.findChild<QWidget*>(name)->isEnabled()) << name << " without automatic PWM";
    }
    laser.autoCalc = true;
    MarkLayerParamForm panel;
    for (const char* name : taken)
        EXPECT_FALSE(panel.findChild<QWidget*>(name)->isEnabled()) << name;
    EXPECT_TRUE(panel.findChild<QWidget*>("doubleSpinBoxMarkSpeed")->isEnabled());
}

TEST_F(LayerPanelTest, TheLaserTypeDialogRebuildsThePanelWhenAccepted)
{
    StartWithDocument();
    OwnValues(0);
    // The type changes after the window's panel was built for a fibre laser; a rejected dialog
    // leaves the panel as it was, so power stays enabled, while an accepted one rebuilds it and
    // YAG disables power.
    SetLaser(MarkCard_YAG);
    answers.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    Action("actionLaserTypeSet")->trigger();
    EXPECT_TRUE(Child("doubleSpinBoxPower")->isEnabled());
    answers.AnswerNextDialog([](QDialog&) { return int(QDialog::Accepted); });
    Action("actionLaserTypeSet")->trigger();
    EXPECT_FALSE(Child("doubleSpinBoxPower")->isEnabled());
}

// The panel is enabled with a document and the right to edit layer
// parameters, whatever the other rights say.
TEST_F(LayerPanelTest, DocumentAndRightEnableThePanel)
{
    WriteUiSettings("[Authority]\nEnable=1\n");
    MainWindow* window = StartWindow();
    // The window starts with no document, so the panel stays disabled until a user and a document
    // allow it.
    EXPECT_FALSE(Panel()->isEnabled()) << "built disabled";
    struct Case {
        bool document, editParam, editTool, enabled;
    };
    // The panel is enabled only when there is a document and editParam is set; editTool never
    // changes the result.
    const Case cases[] = {
        {true, true, true, true},
        {false, true, true, false},
        {true, false, true, false},
        {true, true, false, true},
        {true, false, false, false},
    };
    int user = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "document " << c.document << " param " << c.editParam << " tool "
                                        << c.editTool);
        // Each case adds a new user with its own name, because an existing name cannot be added a
        // second time.
        auto* rights = new Authority;
        rights->m_bEditMarkParam = c.editParam;
        rights->m_bEditMarkTool = c.editTool;
        const QString name = QStringLiteral("user%1").arg(++user);
        ASSERT_TRUE(rights->SetPassWord("12"));
        ASSERT_TRUE(AuthorityManager::addUser(name, rights));
        ASSERT_TRUE(AuthorityManager::ChangeCurrentUser(name, "12"));
        if (c.document)
            New(QStringLiteral("doc%1").arg(user));
        else
            window->CloseAllFile();
        EXPECT_EQ(Panel()->isEnabled(), c.enabled) << "after the document change";
        // The panel is set to the opposite state, so the check that follows shows that
        // OnUserChanged itself recomputes it.
        Panel()->setEnabled(!c.enabled);
        window->OnUserChanged();
        EXPECT_EQ(Panel()->isEnabled(), c.enabled) << "after the user change";
    }
}

TEST_F(LayerPanelTest, SwitchingDocumentsRefreshesColoursAndTheLayerChoice)
{
    MainWindow* window = StartWindow();
    New("a");
    Layer(4).ColorR = 1;
    Layer(4).ColorG = 2;
    Layer(4).ColorB = 3;
    View()->SetCurrentLayerWithOutChangeLayer(6);
    New("b");
    Layer(4).ColorR = 9;
    Layer(4).ColorG = 9;
    Layer(4).ColorB = 9;
    View()->SetCurrentLayerWithOutChangeLayer(2);

    // Switching by index and then by name: each document brings back its own layer colours and its
    // own current layer, and no box is shown.
    ASSERT_TRUE(window->SetCurDoc(0));
    EXPECT_EQ(Current(), "a");
    EXPECT_EQ(Cell(4), QColor(1, 2, 3));
    EXPECT_EQ(ShownLayer(), 6);
    ASSERT_TRUE(window->SetCurDoc(QString("b")));
    EXPECT_EQ(Cell(4), QColor(9, 9, 9));
    EXPECT_EQ(ShownLayer(), 2);
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
}

}  // namespace
