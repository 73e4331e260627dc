// The IO dialog: the IO-function editor and its files, the output signals,
// the live view on the simulated card and the IO names.

#include "MachineFixture.h"

#include "FailingWrites.h"
#include "FullDisk.h"
#include "GlassParam.h"
#include "IOCheckedSys.h"
#include "IOOutputSet.h"
#include "IOSetting.h"
#include "IniText.h"
#include "LanguageManager.h"
#include "MachineDialogRules.h"
#include "MarkCardInstance.h"
#include "MarkingMParam_TQ.h"
#include "TQMarkCard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace {
// `Dialog()` returns the one dialog from `Instance()`. TearDown deletes it, so every test builds
// its dialog anew from the stored files.
class IOSettingTest : public MachineFixture
{
protected:
    void TearDown() override
    {
        delete IOSetting::m_pIOSettingInstance;
        MachineFixture::TearDown();
    }
    IOSetting* Dialog() { return IOSetting::Instance(); }
    void Renew()
    {
        // Deleting the dialog has to clear its instance pointer. Then the next `Dialog()` builds a
        // new dialog, which reads what was saved.
        delete IOSetting::m_pIOSettingInstance;
        ASSERT_EQ(IOSetting::m_pIOSettingInstance, nullptr) << "the pointer goes with the dialog";
    }
    template <class T>
    T* Widget(const QString& name)
    {
        T* widget = Dialog()->findChild<T*>(name);
        // A missing widget fails the test with its object name, and null is returned.
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QCheckBox* Box(const char* kind, int bit, bool output)
    {
        // Object names such as "checkBoxM3" for input bit 3 of kind "M", and "checkBoxM0_2" for
        // the output column's bit 0.
        return Widget<QCheckBox>(QStringLiteral("checkBox%1%2%3").arg(kind).arg(bit).arg(output ? "_2" : ""));
    }
    QLineEdit* Name(bool output, int bit)
    {
        return Widget<QLineEdit>(QStringLiteral("lineEdit%1%2").arg(output ? "Out" : "In").arg(bit));
    }
    // A lamp shows the lit image.
    bool Lit(bool output, int bit)
    {
        // Lamps are buttons named "labelIn4" or "labelOut17". Their icon is drawn at 16 by 16
        // pixels and compared with the green image, which is loaded once.
        auto* lamp = Widget<QPushButton>(QStringLiteral("label%1%2").arg(output ? "Out" : "In").arg(bit));
        static const QImage green = QPixmap(":/Icon/Res/green.png").toImage();
        return lamp->icon().pixmap(16, 16).toImage() == green;
    }
    // Parses one ini file into keys of the form "Section/key".
    QMap<QString, QString> IniFile(const char* name) { return ParseIniText(Read(QString("ini/") + name)); }
    // A section name as the settings backend writes it: characters beyond
    // ASCII as "%U" and four hex digits.
    static QString Group(const char* utf8)
    {
        QString group;
        for (QChar c : QString::fromUtf8(utf8))
            group += c.unicode() < 0x80 ? QString(c) : QStringLiteral("%U") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        return group;
    }
};

// --- tab 1: the IO functions ---

TEST_F(IOSettingTest, EachFunctionKeepsItsOwnBits)
{
    auto* combo = Widget<QComboBox>("comboBoxSignalName");
    // Seventeen IO functions are offered, in a fixed order.
    ASSERT_EQ(combo->count(), 17);
    EXPECT_EQ(combo->itemText(7), "急停按钮");
    // Edits function 0, which is selected at first. Its input is switched on, and bits are set in
    // the "M" and "V" input rows and in the output row.
    Widget<QCheckBox>("checkBoxEnableInput")->setChecked(true);
    Box("M", 3, false)->setChecked(true);
    Box("V", 31, false)->setChecked(true);
    Box("M", 0, true)->setChecked(true);

    // Function 11's input is off, so its boxes are grey. Yet `setChecked` still sets them, and the
    // bit is kept for that function.
    combo->setCurrentIndex(11);
    EXPECT_FALSE(Box("M", 3, false)->isChecked()) << "the boxes follow the selected function";
    EXPECT_FALSE(Box("M", 3, false)->isEnabled()) << "its input is not enabled";
    Box("V", 5, false)->setChecked(true);
    EXPECT_TRUE(Box("V", 5, false)->isChecked()) << "a function whose input is off still takes a bit";

    combo->setCurrentIndex(0);
    EXPECT_TRUE(Box("M", 3, false)->isChecked());
    EXPECT_TRUE(Box("V", 31, false)->isChecked());
    EXPECT_TRUE(Box("M", 0, true)->isChecked());
    EXPECT_FALSE(Box("V", 5, false)->isChecked()) << "an edit of one function never reaches another";

    // Switching the input off greys all 64 input boxes and keeps their bits.
    Widget<QCheckBox>("checkBoxEnableInput")->setChecked(false);
    for (int bit = 0; bit < 32; ++bit) {
        EXPECT_FALSE(Box("M", bit, false)->isEnabled());
        EXPECT_FALSE(Box("V", bit, false)->isEnabled());
    }
    QTest::mouseClick(Widget<QPushButton>("pushButtonSave"), Qt::LeftButton);
    // The table in use changes only on saving. The "M" input row gives the mask (bit 3 → 8), the
    // "V" row gives the value (bit 31), and the output "M" row gives the output mask (bit 0 → 1).
    const IOFuncList ready = IOCheckedSys::Instance()->GetIOFunctions()[0];
    EXPECT_FALSE(ready.m_bInput);
    EXPECT_EQ(ready.m_InputMask, 1u << 3);
    EXPECT_EQ(ready.m_InputValue, 1u << 31);
    EXPECT_EQ(ready.m_OutputMask, 1u);
    EXPECT_EQ(IOCheckedSys::Instance()->GetIOFunctions()[11].m_InputValue, 1u << 5);
}

TEST_F(IOSettingTest, SavingWritesTheFunctionsAndTheSafetyFile)
{
    auto* combo = Widget<QComboBox>("comboBoxSignalName");
    combo->setCurrentIndex(12);
    Widget<QCheckBox>("checkBoxDelay")->setChecked(true);
    // The delay time can be edited only while the delay box is checked.
    EXPECT_TRUE(Widget<QSpinBox>("spinBoxDelayTime")->isEnabled());
    Widget<QSpinBox>("spinBoxDelayTime")->setValue(250);
    Widget<QCheckBox>("checkBoxCheckSafeInRun")->setChecked(true);
    // The functions file is empty before the first save.
    EXPECT_TRUE(Read("ini/IOUsed.ini").isEmpty());
    QTest::mouseClick(Widget<QPushButton>("pushButtonSave"), Qt::LeftButton);

    const QMap<QString, QString> functions = IniFile("IOUsed.ini");
    EXPECT_EQ(functions.value(Group("暂停") + "/BDELAY"), "1");
    EXPECT_EQ(functions.value(Group("暂停") + "/DELAYTIME"), "250");
    EXPECT_EQ(functions.value(Group("自动") + "/DELAYTIME"), "0") << "every function is written";
    // 17 sections of 8 keys each: 136 entries, written for every function whether edited or not.
    EXPECT_EQ(functions.size(), 17 * 8);
    // The safe-in-run switch goes to the glass parameters file, not to the functions file.
    EXPECT_EQ(IniFile("GlassParam.ini").value("GlassParam/CheckSafeInRun"), "1");
    EXPECT_TRUE(system.Actions().contains("Sync"));

    // Unsaved edits stay in the dialog; the rest of the program keeps the saved table.
    Widget<QSpinBox>("spinBoxDelayTime")->setValue(999);
    // An edit after saving leaves the table in use alone until the next save.
    EXPECT_EQ(IOCheckedSys::Instance()->GetIOFunctions()[12].m_DelayTime, 250);
    Dialog()->hide();
    Dialog()->show();
    // Hiding and showing does not reload the fields, so the unsaved 999 is still shown.
    EXPECT_EQ(Widget<QSpinBox>("spinBoxDelayTime")->value(), 999);
}

// --- tab 2: the output signals ---

TEST_F(IOSettingTest, TheOutputSignalsAreSavedWholeAndAnnounced)
{
    // The output save announces the new values once through `UpdateValues`.
    QSignalSpy announced(Dialog(), &IOSetting::UpdateValues);
    Widget<QCheckBox>("checkBoxEnableEndSignal")->setChecked(true);
    Widget<QSpinBox>("spinBoxOutIndex")->setValue(7);
    Widget<QComboBox>("comboBoxValidLevel")->setCurrentIndex(1);
    Widget<QComboBox>("comboBoxClearType")->setCurrentIndex(2);
    Widget<QSpinBox>("spinBoxTime")->setValue(300);
    Widget<QSpinBox>("spinBoxRecvInput")->setValue(9);
    Widget<QComboBox>("comboBoxValidLevelInput")->setCurrentIndex(1);
    Widget<QSpinBox>("spinBoxTimeOut")->setValue(4000);
    Widget<QCheckBox>("checkBoxEnableSignalCheck")->setChecked(true);
    // A red lamp bit of -1 is stored as -1.
    Widget<QSpinBox>("spinBoxRed")->setValue(-1);
    Widget<QSpinBox>("spinBoxGreen")->setValue(5);
    Widget<QSpinBox>("spinBoxYellow")->setValue(6);
    Widget<QSpinBox>("spinBoxBuzzer")->setValue(31);
    Widget<QCheckBox>("checkBoxOutputInv")->setChecked(true);
    // The unnamed "checkBox" is the one stored as "STOPTRIGERHASEND".
    Widget<QCheckBox>("checkBox")->setChecked(false);
    Widget<QLineEdit>("lineEditRedLight")->setText("Delay");
    Widget<QDoubleSpinBox>("doubleSpinBoxDelayTime")->setValue(12.5);
    Widget<QLineEdit>("lineEditProtectGas")->setText("Gas");
    Widget<QSpinBox>("spinBoxProtectGas")->setValue(4);
    // The pause response is stored in the glass parameters file as 1.
    Widget<QRadioButton>("radioButtonPause")->setChecked(true);
    Widget<QCheckBox>("checkBoxReadyOut")->setChecked(true);
    Widget<QSpinBox>("spinBoxReadyOut")->setValue(11);
    QTest::mouseClick(Widget<QPushButton>("pushButtonSaveOut"), Qt::LeftButton);

    // Exactly one announcement per save.
    EXPECT_EQ(announced.count(), 1);
    const QMap<QString, QString> file = IniFile("IOUsed.ini");
    const QMap<QString, QString> expected{
        {"LIGHT_RED", "-1"},        {"LIGHT_GREEN", "5"},       {"LIGHT_YELLOW", "6"},
        {"LIGHT_SPEAKER", "31"},    {"ENABLE_END_SIGNAL", "1"}, {"END_OUTPUT", "7"},
        {"END_VALID_LEVEL", "1"},   {"CLEAR_END_TYPE", "2"},    {"END_TIME", "300"},
        {"RECV_INPUT", "9"},        {"RECV_LEVEL", "1"},        {"RECV_TIMEOUT", "4000"},
        {"SELF_CHECK", "1"},        {"INVERT", "1"},            {"TEXT_RED_LIGHT", "Delay"},
        {"TEXT_PROTECT_GAS", "Gas"}, {"RED_LIGHT_BIT", "-1"},   {"PROTECT_BIT", "4"},
        {"PROTECT_DELAY", "12.5"},  {"STOPTRIGERHASEND", "0"},  {"m_EnableReadyOut", "1"},
        {"m_ReadyOut", "11"}};
    // Every expected key under "OUTPUT" is compared, and a mismatch names its key.
    for (auto key = expected.begin(); key != expected.end(); ++key)
        EXPECT_EQ(file.value("OUTPUT/" + key.key()), key.value()) << key.key().toStdString();
    // The safety response set by the pause radio button ends up here.
    EXPECT_EQ(IniFile("GlassParam.ini").value("GlassParam/SafeTrigerType"), "1");
}

// A save button whose files cannot be written: the operator is told, the
// stores keep what their files hold, and the dialog keeps the edits for the
// next press.
TEST_F(IOSettingTest, AFailedSaveIsReportedAndChangesNothingUntilItIsWritten)
{
    // Each case edits two values stored in two files. `stored` counts how many of them the stores
    // in use hold. `box` lists the failed files in the order that button writes them. `announced`
    // is the count of `UpdateValues` after a successful save: one for the output button, none for
    // the function button.
    const struct {
        const char* button;
        std::function<void()> edit;
        std::function<int()> stored; // how many of the two edits the stores in use hold
        const char* box;
        int announced;
    } cases[] = {
        {"pushButtonSave",
         [&] {
             Widget<QComboBox>("comboBoxSignalName")->setCurrentIndex(12);
             Widget<QCheckBox>("checkBoxDelay")->setChecked(true);
             Widget<QSpinBox>("spinBoxDelayTime")->setValue(250);
             Widget<QCheckBox>("checkBoxCheckSafeInRun")->setChecked(true);
         },
         [] {
             return int(IOCheckedSys::Instance()->GetIOFunctions()[12].m_DelayTime == 250)
                 + int(GlassParam::Instance()->IsCheckeSafeInRun());
         },
         "保存 / 保存失败:IOUsed.ini,GlassParam.ini", 0},
        {"pushButtonSaveOut",
         [&] {
             Widget<QSpinBox>("spinBoxReadyOut")->setValue(11);
             Widget<QRadioButton>("radioButtonPause")->setChecked(true);
         },
         [] {
             return int(IOOutputSet::Instance()->GetReadyOut() == 11)
                 + int(GlassParam::Instance()->GetSafeTrigerType() == SafeTriger_Pause);
         },
         "保存 / 保存失败:GlassParam.ini,IOUsed.ini", 1},
    };
    // Both cases run on the same dialog, one after the other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QSignalSpy announced(Dialog(), &IOSetting::UpdateValues);
        c.edit();
        const QByteArray functions = Read("ini/IOUsed.ini");
        const QByteArray safety = Read("ini/GlassParam.ini");
        // The number of boxes before this press, so only the boxes it asks are compared.
        const int asked = Boxes().size();
        Answer();
        {
            // The files in "ini" cannot be written only while this scope lasts, which covers
            // exactly the first press.
            FailingWrites failing(Path("ini"));
            QTest::mouseClick(Widget<QPushButton>(c.button), Qt::LeftButton);
        }
        EXPECT_EQ(Boxes().mid(asked), QStringList{QString::fromUtf8(c.box)});
        // Neither edited value reaches the store in use, and both files keep every byte.
        EXPECT_EQ(c.stored(), 0);
        EXPECT_EQ(Read("ini/IOUsed.ini"), functions);
        EXPECT_EQ(Read("ini/GlassParam.ini"), safety);
        EXPECT_EQ(announced.count(), 0);

        // The same edits are still in the dialog, so pressing again without the failure writes
        // them.
        QTest::mouseClick(Widget<QPushButton>(c.button), Qt::LeftButton);
        // The successful press asks no box: the count stays at the one box of the failed press.
        EXPECT_EQ(Boxes().size(), asked + 1) << "the second press writes";
        EXPECT_EQ(c.stored(), 2);
        EXPECT_NE(Read("ini/IOUsed.ini"), functions);
        EXPECT_EQ(announced.count(), c.announced);
    }
}

struct ClearTypeCase {
    // The clear type's index, and whether the time field and the three reply fields are enabled
    // with it. Types 0 and 3 use the time, type 2 the reply, and type 1 neither.
    int type;
    bool time;
    bool reply;
};

class ClearTypeTest : public IOSettingTest, public ::testing::WithParamInterface<ClearTypeCase>
{
};

TEST_P(ClearTypeTest, EnablesTheFieldsTheClearTypeUses)
{
    Widget<QCheckBox>("checkBoxEnableEndSignal")->setChecked(true);
    Widget<QComboBox>("comboBoxClearType")->setCurrentIndex(GetParam().type);
    EXPECT_EQ(Widget<QSpinBox>("spinBoxTime")->isEnabled(), GetParam().time);
    for (const char* reply : {"spinBoxRecvInput", "comboBoxValidLevelInput", "spinBoxTimeOut"})
        EXPECT_EQ(Widget<QWidget>(reply)->isEnabled(), GetParam().reply) << reply;
    // With the end signal off, its frame and the self-check box turn grey, whatever the clear
    // type.
    Widget<QCheckBox>("checkBoxEnableEndSignal")->setChecked(false);
    EXPECT_FALSE(Widget<QWidget>("frame_3")->isEnabled());
    EXPECT_FALSE(Widget<QWidget>("checkBoxEnableSignalCheck")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Types, ClearTypeTest,
                         ::testing::Values(ClearTypeCase{0, true, false}, ClearTypeCase{1, false, false},
                                           ClearTypeCase{2, false, true}, ClearTypeCase{3, true, false}));

// --- tab 0: the live view ---

TEST_F(IOSettingTest, LampsFollowTheCardsWords)
{
    OpenMarkCard();
    // All inputs are high except bits 4 and 30. The input lamps below are lit just for those two,
    // so a lamp is lit while its input is low.
    Sim().SetInputs(~((1u << 4) | (1u << 30)));
    Sim().SetOutputs((1u << 2) | (1u << 17));
    Dialog()->show();
    // Showing the dialog starts the view timer that refreshes the lamps.
    ASSERT_NE(Dialog()->ViewTimerId(), -1);
    // The lamps are drawn at a timer tick, so the check waits until the first one has passed.
    ASSERT_TRUE(WaitFor([&] { return Lit(false, 4) && Lit(true, 17); }));
    for (int bit = 0; bit < 32; ++bit) {
        EXPECT_EQ(Lit(false, bit), bit == 4 || bit == 30) << "input " << bit << ": lit while its signal is there";
        EXPECT_EQ(Lit(true, bit), bit == 2 || bit == 17) << "output " << bit;
    }
    // With the outputs inverted the lamps show the inverted word.
    IOOutputSet::Instance()->SetOutputInv(true);
    // With inversion on, the output lamps show the inverted word: bits 0 and 31 lit, bits 2 and 17
    // dark.
    ASSERT_TRUE(WaitFor([&] { return !Lit(true, 17) && Lit(true, 0); }));
    EXPECT_TRUE(Lit(true, 31));
    EXPECT_FALSE(Lit(true, 2));
    IOOutputSet::Instance()->SetOutputInv(false);
}

TEST_F(IOSettingTest, OutputsAreSwitchedOnlyWhenTheTestIsArmed)
{
    OpenMarkCard();
    Sim().SetOutputs(0);
    auto* lamp = Widget<QPushButton>("labelOut6");
    lamp->click();
    // Not armed: a click on a lamp leaves the output pins alone, even after time for queued work.
    QTest::qWait(100);
    EXPECT_EQ(Sim().Outputs() & (1u << 6), 0u);

    Widget<QCheckBox>("checkBoxTestOutput")->setChecked(true);
    lamp->click();
    // Armed: the click switches the pin at once, before any timer tick.
    EXPECT_EQ(Sim().Outputs() & (1u << 6), 1u << 6);
    // The lamp follows at a tick; inverted outputs flip the physical pin too.
    ASSERT_TRUE(WaitFor([&] { return MarkCardInstance::Instance()->GetOutputBit(6); }));
    IOOutputSet::Instance()->SetOutputInv(true);
    // With inversion on, bit 6 is shown off although its pin is high.
    ASSERT_TRUE(WaitFor([&] { return !MarkCardInstance::Instance()->GetOutputBit(6); }));
    lamp->click();
    EXPECT_EQ(Sim().Outputs() & (1u << 6), 0u) << "shown off, so switched on: the pin goes low";
    IOOutputSet::Instance()->SetOutputInv(false);
}

TEST_F(IOSettingTest, TheWaveTestCountsThroughSixteenNumbers)
{
    Env().SetKey("LASER", "LASER_TYPE", 0);
    Env().SetKey("LASER", "AutoSetCardType", 0);
    MarkingMParam_TQ::Instance()->InitParaData();
    OpenMarkCard();
    IOSetting::nWave = 0;
    const int first = Sim().CommandCount();
    // 17 clicks. The wave numbers sent wrap after 16, so the 17th click sends 0 again and leaves
    // `nWave` at 1.
    for (int click = 0; click < 17; ++click)
        Widget<QPushButton>("pushButton")->click();
    QList<unsigned> numbers;
    // Only the commands with this number and this first argument carry the wave number. The number
    // is read from the second argument shifted down by 23.
    for (const SimCardCommand& command : Sim().commands(first))
        if (command.number == 34 && command.p1 == (0x1Fu << 23))
            numbers << (command.p2 >> 23);
    QList<unsigned> expected;
    for (unsigned n = 0; n < 16; ++n)
        expected << n;
    expected << 0;
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(IOSetting::nWave, 1);
}

struct RedLightCase {
    // The laser type and the output pin its red pointer uses: 19 or 28.
    MarkCardType type;
    int output;
};

class RedLightTest : public IOSettingTest, public ::testing::WithParamInterface<RedLightCase>
{
};

TEST_P(RedLightTest, SwitchesTheRedPointerOfTheLaserType)
{
    OpenMarkCard();
    Sim().SetOutputs(0);
    MarkingMParam_TQ::Instance()->SetMarkCardType(GetParam().type);
    auto* button = Widget<QPushButton>("pushButtonRedCtrl");
    EXPECT_EQ(button->text(), "开启红光");
    button->click();
    // Switching on sets that pin and no other.
    EXPECT_EQ(Sim().Outputs(), 1u << GetParam().output);
    EXPECT_EQ(button->text(), "关闭红光");
    button->click();
    EXPECT_EQ(Sim().Outputs(), 0u);
    EXPECT_EQ(button->text(), "开启红光");
}

INSTANTIATE_TEST_SUITE_P(Lasers, RedLightTest,
                         ::testing::Values(RedLightCase{MarkCard_FIBER, 19}, RedLightCase{MarkCard_YLR, 28},
                                           RedLightCase{MarkCard_YAG, 28}, RedLightCase{MarkCard_SPI, 19},
                                           RedLightCase{MarkCard_EP, 19}, RedLightCase{MarkCard_YLM, 28},
                                           RedLightCase{MarkCard_Other, 19}));

TEST_F(IOSettingTest, AnOutputAlreadyOnOffersToSwitchItOff)
{
    OpenMarkCard();
    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_FIBER);
    // The pin is high before the button is used. Once the card has been read, the button offers to
    // switch it off.
    Sim().SetOutputs(1u << 19);
    ASSERT_TRUE(WaitFor([&] { return MarkCardInstance::Instance()->GetOutputBit(19); }));
    EXPECT_EQ(Widget<QPushButton>("pushButtonRedCtrl")->text(), "关闭红光");
    Widget<QPushButton>("pushButtonRedCtrl")->click();
    EXPECT_EQ(Sim().Outputs() & (1u << 19), 0u);
}

TEST_F(IOSettingTest, EscapeAndReopeningLeaveOneViewTimer)
{
    Dialog()->show();
    // One timer is started when the dialog is shown; hiding and showing again keeps the same id.
    const int first = Dialog()->ViewTimerId();
    EXPECT_NE(first, -1);
    Dialog()->hide();
    Dialog()->show();
    EXPECT_EQ(Dialog()->ViewTimerId(), first) << "no second timer";
    // Escape hides the dialog and stops the timer, which leaves the id at -1.
    QTest::keyClick(Dialog(), Qt::Key_Escape);
    EXPECT_FALSE(Dialog()->isVisible());
    EXPECT_EQ(Dialog()->ViewTimerId(), -1);
    // Showing it again through `ShowWindow` starts a timer, and `close` stops it.
    IOSetting::ShowWindow();
    EXPECT_NE(Dialog()->ViewTimerId(), -1);
    Dialog()->close();
    EXPECT_EQ(Dialog()->ViewTimerId(), -1);
    EXPECT_TRUE(Dialog()->windowFlags() & Qt::WindowStaysOnTopHint);
}

// --- tab 0: the names ---

TEST_F(IOSettingTest, NamesComeFromTheirFileAndAreStoredAsTyped)
{
    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_Other);
    // The names file is written before the first `Dialog()` call, so the new dialog reads it when
    // it is built.
    ASSERT_TRUE(Write("ini/IOName.ini", "[Input]\nIn5=Door\nIn31=Foot switch\n[Output]\nOut0=Mine\nOut9=Lamp\n"));
    EXPECT_EQ(Name(false, 5)->text(), "Door");
    EXPECT_EQ(Name(false, 31)->text(), "Foot switch");
    // A key missing from the file shows its own name, "In6".
    EXPECT_EQ(Name(false, 6)->text(), "In6") << "a missing key shows the key";
    EXPECT_EQ(Name(true, 9)->text(), "Lamp");
    // The fixed captions of outputs 0 to 2 win over names from the file.
    EXPECT_EQ(Name(true, 0)->text(), "运行状态专用") << "the fixed captions win";
    EXPECT_TRUE(Name(false, 5)->isReadOnly());

    // Without the switch nothing is stored.
    Name(false, 7)->setText("Nothing");
    // While the switch is off, a name typed in code is not written to the file.
    EXPECT_FALSE(IniFile("IOName.ini").contains("Input/In7"));

    // With the switch on, the fields become editable, and each change is written to the file at
    // once, without a save button.
    Widget<QCheckBox>("checkBoxSetIOName")->setChecked(true);
    EXPECT_FALSE(Name(true, 12)->isReadOnly());
    Name(true, 12)->setText("Pump");
    Name(false, 8)->setText("Start");
    EXPECT_EQ(IniFile("IOName.ini").value("Output/Out12"), "Pump");
    EXPECT_EQ(IniFile("IOName.ini").value("Input/In8"), "Start");
    Widget<QCheckBox>("checkBoxSetIOName")->setChecked(false);
    EXPECT_TRUE(Name(true, 12)->isReadOnly());

    // The StopHasEndSig box is no name switch.
    Widget<QCheckBox>("checkBox")->setChecked(!Widget<QCheckBox>("checkBox")->isChecked());
    EXPECT_TRUE(Name(true, 12)->isReadOnly());

    // A refresh shows the stored names again, captions over them.
    Name(true, 12)->setText("unsaved");
    // `ShowWindow` reads the names from the file again, so the unsaved text is replaced by the
    // stored "Pump".
    IOSetting::ShowWindow();
    EXPECT_EQ(Name(true, 12)->text(), "Pump");
    EXPECT_EQ(Name(false, 8)->text(), "Start");
}

struct CaptionCase {
    // The laser type, some pins with the caption they must show, keyed "I" or "O" plus the bit,
    // and the count of captioned pins.
    MarkCardType type;
    QMap<QString, QString> names;
    int captioned;
};

class CaptionTest : public IOSettingTest, public ::testing::WithParamInterface<CaptionCase>
{
};

TEST_P(CaptionTest, TheLaserTypeNamesItsPins)
{
    MarkingMParam_TQ::Instance()->SetMarkCardType(GetParam().type);
    int captioned = 0;
    for (int bit = 0; bit < 32; ++bit) {
        for (bool output : {false, true}) {
            const QString key = QStringLiteral("%1%2").arg(output ? "O" : "I").arg(bit);
            const QString shown = Name(output, bit)->text();
            const QString plain = QStringLiteral("%1%2").arg(output ? "Out" : "In").arg(bit);
            if (GetParam().names.contains(key)) {
                EXPECT_EQ(shown, GetParam().names.value(key)) << key.toStdString();
            }
            // A pin counts as captioned when its field differs from its plain key, such as
            // "Out21". For fiber that gives the 3 fixed captions plus 17.
            if (shown != plain)
                ++captioned;
        }
    }
    EXPECT_EQ(captioned, GetParam().captioned);
}

// The three fixed output captions that every laser type shows. With "Other" they are the only
// ones.
const QMap<QString, QString> kFixed{{"O0", "运行状态专用"}, {"O1", "激光状态专用"}, {"O2", "卡报警专用"}};

INSTANTIATE_TEST_SUITE_P(
    Lasers, CaptionTest,
    ::testing::Values(
        CaptionCase{MarkCard_FIBER, {{"O19", "RED"}, {"O31", "Latch"}, {"O30", "D7"}, {"I25", "Sta3"}}, 3 + 17},
        CaptionCase{MarkCard_YLR, {{"O28", "红光"}, {"I27", "激光器报警"}, {"O29", "激光器模式选择"}}, 3 + 10},
        CaptionCase{MarkCard_YLM, {{"O28", "红光"}, {"I22", "Ready"}}, 3 + 10},
        CaptionCase{MarkCard_YAG, {{"O27", "波形16"}, {"O30", "申请光路"}}, 3 + 9},
        CaptionCase{MarkCard_SPI, {{"O29", "PULSE"}, {"I23", "LASER_IS_ON"}}, 3 + 13},
        CaptionCase{MarkCard_EP, {{"O26", "首脉冲抑制"}, {"O21", "Out21"}}, 3 + 5},
        CaptionCase{MarkCard_Other, kFixed, 3}));

TEST_F(IOSettingTest, APastedLineBreakInANameBecomesABlank)
{
    Widget<QCheckBox>("checkBoxSetIOName")->setChecked(true);
    for (bool output : {false, true}) {
        QLineEdit* name = Name(output, 12);
        name->selectAll();
        name->insert("Pump\r\nline 2");
        // "\r\n" becomes two blanks, one per character, and is stored at once in both sections.
        EXPECT_EQ(name->text(), "Pump  line 2");
    }
    EXPECT_EQ(IniFile("IOName.ini").value("Output/Out12"), "Pump  line 2");
    EXPECT_EQ(IniFile("IOName.ini").value("Input/In12"), "Pump  line 2");
}

// A name the file does not take: the operator is told once, not at every
// key; the field keeps his name, and the next key that can be written
// stores it.
TEST_F(IOSettingTest, ANameNotWrittenIsReportedOnceAndStoredByTheNextKey)
{
    Widget<QCheckBox>("checkBoxSetIOName")->setChecked(true);
    QLineEdit* name = Name(true, 12);
    name->setText("Pump");
    const QByteArray before = Read("ini/IOName.ini");
    // Every box is answered with Ok. The count of boxes then shows how many failed writes were
    // reported.
    answers.AnswerBoxesWith([](const MessageBoxRequest&) { return int(QMessageBox::Ok); });
    {
        FullDisk full(Path("ini"));
        name->selectAll();
        // Three keys fail to write, yet only one box is asked.
        QTest::keyClicks(name, "Fan");
    }
    EXPECT_EQ(Boxes(), QStringList{"保存 / 保存失败:IOName.ini"});
    EXPECT_EQ(Read("ini/IOName.ini"), before);
    EXPECT_EQ(name->text(), "Fan");
    // Once the disk takes writes again, the next key stores the whole field, "Fans", and asks no
    // further box.
    QTest::keyClicks(name, "s");
    EXPECT_EQ(IniFile("IOName.ini").value("Output/Out12"), "Fans");
    EXPECT_EQ(Boxes().size(), 1);
}

// Stored values off their defaults, some of which the fields cannot show: an
// output and a reply input beyond 31, levels and a clear type without an
// entry, times beyond their ranges, a gas delay with three decimals, a
// safety response of no button, a function delay below its range.
class IOSettingRulesTest : public IOSettingTest
{
protected:
    void SetUp() override
    {
        // The values are stored before the first `Dialog()` call, so the dialog is built from
        // them.
        IOSettingTest::SetUp();
        IOOutputSet* outputs = IOOutputSet::Instance();
        // End signal values in the order the test reads them back: output 40, level 2, clear type
        // 7, time -5, reply input 33, reply level 3, reply timeout 20000000.
        outputs->SetEndSignal(true, 40, 2, 7, -5, 33, 3, 20000000, true);
        outputs->SetLight(40, -1, 3, 32);
        // The two captions are shown as the Part has them, whatever is stored;
        // stored so, an untouched save leaves them.
        int noOutput = -1;
        outputs->SetRedLight(noOutput, LanguageManager::GetLanText("GasDelay"));
        int gasOutput = 35;
        double gasDelay = 20.125;
        outputs->SetProtectGas(gasOutput, gasDelay, LanguageManager::GetLanText("ProcGas"));
        outputs->SetOutputInv(true);
        outputs->m_bStopTrigerHasEnd = false;
        outputs->SetEnableReadyOut(true);
        outputs->SetReadyOut(20000000);
        // The stored values go to the output file first, the glass parameters next, and the IO
        // functions last.
        ASSERT_TRUE(outputs->Save());
        GlassParam::Instance()->SetSafeTrigerType(SafeTrigerType(5));
        GlassParam::Instance()->SetCheckSafeInRun(true);
        ASSERT_TRUE(GlassParam::Instance()->SaveParam());
        QVector<IOFuncList> functions = IOCheckedSys::Instance()->GetIOFunctions();
        functions[12].m_bDelay = true;
        // Function 12's delay is below the range of its field.
        functions[12].m_DelayTime = -5;
        functions[3].m_bInput = true;
        // Sets input mask bits 0 and 31 for function 3.
        functions[3].m_InputMask = 0x80000001u;
        IOCheckedSys::Instance()->SetIOFunctions(functions);
        ASSERT_TRUE(IOCheckedSys::Instance()->SaveFile());
    }
    // The three files compared byte for byte.
    QStringList Files() { return {Path("ini/IOUsed.ini"), Path("ini/GlassParam.ini"), Path("ini/IOName.ini")}; }
};

TEST_F(IOSettingRulesTest, SavingUntouchedChangesNoByte)
{
    // Opening it creates a missing names file, as every names store does.
    Dialog();
    const FileBytes files(Files());
    // Selects function 12, whose delay of -5 lies below the field's range.
    Widget<QComboBox>("comboBoxSignalName")->setCurrentIndex(12);
    Widget<QPushButton>("pushButtonSave")->click();
    Widget<QPushButton>("pushButtonSaveOut")->click();
    // Both saves without an edit leave every byte of all three files as it was.
    EXPECT_EQ(files.Changed(), QStringList());
    const IOOutputSet* outputs = IOOutputSet::Instance();
    // The values the fields cannot show stay in the store in use too, and so does safety response
    // 5, which has no radio button.
    EXPECT_EQ(QVector<int>({outputs->m_EndOutput, outputs->m_EndValidLevel, outputs->m_ClearEndType, outputs->m_EndTime,
                            outputs->m_RecvInput, outputs->m_RecvLevel, outputs->m_RecvTimeout}),
              QVector<int>({40, 2, 7, -5, 33, 3, 20000000}));
    EXPECT_EQ(GlassParam::Instance()->GetSafeTrigerType(), SafeTrigerType(5));
}

struct IOTypedCase {
    const char* name;
    const char* field;
    // `typed` is the text typed in and later expected to be shown again; `key` is read from
    // IOUsed.ini and must equal `stored`.
    const char* typed; // the text shown among them
    const char* button;
    const char* key;   // in IOUsed.ini
    const char* stored;
    // Reads the value the store in use holds after the save, as text.
    std::function<QString()> used;
};

class IOSettingTypedTest : public IOSettingRulesTest, public ::testing::WithParamInterface<IOTypedCase>
{
};

TEST_P(IOSettingTypedTest, WhatIsTypedIsStoredReadBackAndUsed)
{
    const IOTypedCase& run = GetParam();
    Widget<QComboBox>("comboBoxSignalName")->setCurrentIndex(12);
    // The dialog must be the active window, so that typed keys reach its fields.
    ASSERT_TRUE(Activate(*Dialog()));
    const FileBytes files(Files());
    TypeInto(Widget<QWidget>(run.field), QString::fromUtf8(run.typed), Widget<QWidget>(run.button));
    Dialog()->close();
    // Typing and then closing without a save leaves every file unchanged.
    EXPECT_EQ(files.Changed(), QStringList()) << "closed without saving";

    ASSERT_TRUE(Activate(*Dialog()));
    TypeInto(Widget<QWidget>(run.field), QString::fromUtf8(run.typed), Widget<QWidget>(run.button));
    // This time the case's button saves, and the file and the store in use both hold the text as
    // typed.
    Widget<QPushButton>(run.button)->click();
    EXPECT_EQ(IniFile("IOUsed.ini").value(QString::fromUtf8(run.key)), run.stored);
    EXPECT_EQ(run.used(), run.stored);

    // A dialog built anew from the files shows the same text that was typed.
    Renew();
    Widget<QComboBox>("comboBoxSignalName")->setCurrentIndex(12);
    EXPECT_EQ(ShownText(Widget<QWidget>(run.field)), QString::fromUtf8(run.typed));
}

// Typed values inside the field ranges replace the stored out-of-range ones. The gas delay stored
// as 20.125 is shown with two decimals, and "20.13" as typed is what gets stored.
INSTANTIATE_TEST_SUITE_P(
    Fields, IOSettingTypedTest,
    ::testing::Values(
        IOTypedCase{"EndOutputAsShown", "spinBoxOutIndex", "31", "pushButtonSaveOut", "OUTPUT/END_OUTPUT", "31",
                    [] { return QString::number(IOOutputSet::Instance()->m_EndOutput); }},
        IOTypedCase{"ReplyTimeOutAsShown", "spinBoxTimeOut", "10000000", "pushButtonSaveOut", "OUTPUT/RECV_TIMEOUT",
                    "10000000", [] { return QString::number(IOOutputSet::Instance()->m_RecvTimeout); }},
        IOTypedCase{"RedLampAsShown", "spinBoxRed", "31", "pushButtonSaveOut", "OUTPUT/LIGHT_RED", "31",
                    [] { return QString::number(IOOutputSet::Instance()->m_LightRed); }},
        IOTypedCase{"GasDelayAsShown", "doubleSpinBoxDelayTime", "20.13", "pushButtonSaveOut",
                    "OUTPUT/PROTECT_DELAY", "20.13",
                    [] { return QString::number(IOOutputSet::Instance()->m_ProtectDelay); }},
        IOTypedCase{"ReadyOutput", "spinBoxReadyOut", "12", "pushButtonSaveOut", "OUTPUT/m_ReadyOut", "12",
                    [] { return QString::number(IOOutputSet::Instance()->GetReadyOut()); }},
        IOTypedCase{"FunctionDelayAsShown", "spinBoxDelayTime", "0", "pushButtonSave", "%U6682%U505C/DELAYTIME", "0",
                    [] { return QString::number(IOCheckedSys::Instance()->GetIOFunctions()[12].m_DelayTime); }}),
    [](const ::testing::TestParamInfo<IOTypedCase>& info) { return std::string(info.param.name); });
}
