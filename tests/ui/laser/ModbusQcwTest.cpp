// The QCW laser link and panel on a Modbus slave of our own: exact frames,
// link states, the waveform writes of a run, the panel's commands and what a
// poll cycle shows.

#include "ModbusFixture.h"

#include "FullDisk.h"
#include "IniText.h"
#include "LaserDialogRules.h"
#include "ModalAnswers.h"

#include "LanguageManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <memory>

namespace {

using Fault = FakeRtuSlave::Fault;
using Kind = FakeRtuSlave::FaultKind;

const char* const kProbe = "01 02 00 00 00 01 B9 CA";
const char* const kCycle[] = {"01 02 00 00 00 05 B8 09", "01 03 00 00 00 10 44 06", "01 04 00 00 00 10 F1 C6"};

class QcwLinkTest : public ModbusFixture
{
protected:
    void TearDown() override
    {
        // The form is released before the fixture's own teardown, so anything it does while ending
        // happens while the slave and the files are still in place.
        form.reset();
        ModbusFixture::TearDown();
    }

    ModbusLaserForm* Start()
    {
        // Each form gets the short link timings, and the form is published in the static instance
        // pointer so code that goes through IModbusLaser reaches this form.
        form = std::make_unique<ModbusLaserForm>(nullptr, FastQcwTimings());
        IModbusLaser::m_hInstance = form.get();
        return form.get();
    }

    ModbusLaserForm* StartConnected()
    {
        Start();
        // The panel is enabled only after the link is up, and possibly a little later, so both are
        // awaited together.
        EXPECT_TRUE(Eventually([&] { return form->IsConnected() && form->isEnabled(); }));
        return form.get();
    }

    template <typename T>
    T* Child(const char* name) const
    {
        // A missing child fails the test with its name, but EXPECT rather than ASSERT keeps Child
        // usable inside expressions and lambdas.
        T* child = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Waits for a frame sent after this point.
    bool Sent(const QByteArray& frame, int timeoutMs = 2000) { return slave.WaitForFrame(frame, timeoutMs); }

    std::unique_ptr<ModbusLaserForm> form;
};

TEST_F(QcwLinkTest, ProbeThenCyclesOfThreeReads)
{
    Start();
    // Seven frames are the probe followed by two full poll cycles.
    ASSERT_TRUE(Eventually([&] { return Frames().size() >= 7; }));
    const QStringList frames = Frames();
    EXPECT_EQ(frames[0], Hex(QByteArray::fromHex(kProbe)));
    // Frame 1 + i must be kCycle[i % 3]: for i = 0..5 that is reads 0, 1, 2, 0, 1, 2, so the cycle
    // repeats in a fixed order.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(frames[1 + i], Hex(QByteArray::fromHex(kCycle[i % 3]))) << i;
    EXPECT_TRUE(form->IsConnected());
    EXPECT_TRUE(Eventually([&] { return form->isEnabled(); }));
}

TEST_F(QcwLinkTest, ASilentLaserGivesNoLinkAndAnAttemptPerReconnectPeriod)
{
    // A period far longer than the two time-outs of an attempt: an attempt
    // made without waiting for it comes within those time-outs.
    QcwLinkTimings timings = FastQcwTimings();
    // 1500 ms is far longer than the fast timings' time-outs, so a second probe inside the first
    // 750 ms would mean a retry that does not wait for the period.
    timings.reconnectMs = 1500;
    const QString probe = Hex(QByteArray::fromHex(kProbe));
    const QString redLightOff = Hex(QByteArray::fromHex("01 05 00 03 00 00 3D CA"));
    slave.SetSilent(true);
    form = std::make_unique<ModbusLaserForm>(nullptr, timings);
    IModbusLaser::m_hInstance = form.get();
    // A failed probe switches the red light off before the link is given up.
    ASSERT_TRUE(Eventually([&] { return Frames().size() >= 2; }));
    // A failed probe is followed only by the red-light write, with no poll cycle after it.
    EXPECT_EQ(Frames().mid(0, 2), (QStringList{probe, redLightOff}));
    // 750 ms is half the reconnect period.
    QTest::qWait(3 * 250);
    EXPECT_EQ(Frames().count(probe), 1) << "no second attempt within the period";
    EXPECT_FALSE(form->IsConnected());
    EXPECT_FALSE(form->isEnabled());
    // The wide 10 s limit allows for the full period plus the time-outs of the next attempt.
    ASSERT_TRUE(Eventually([&] { return Frames().count(probe) >= 2; }, 10000)) << "an attempt once the period is over";
    // The retry starts with the probe again; the red-light write is not repeated in front of it.
    EXPECT_EQ(Frames().mid(0, 3), (QStringList{probe, redLightOff, probe}));
    EXPECT_FALSE(form->IsConnected());
}

TEST_F(QcwLinkTest, APollTimeOutDropsTheLinkAndGreysThePanel)
{
    StartConnected();
    // Silencing the slave after the link is up makes the next poll read time out.
    slave.SetSilent(true);
    ASSERT_TRUE(Eventually([&] { return !form->isEnabled(); }));
    EXPECT_FALSE(form->IsConnected());
    // ClearFaults also lifts the silence, so the next attempt after the period finds the laser and
    // reconnects.
    slave.ClearFaults();
    EXPECT_TRUE(Eventually([&] { return form->IsConnected() && form->isEnabled(); })) << "reconnected";
}

TEST_F(QcwLinkTest, ExceptionsAndBadCrcsMarkBlocksInvalidAndTheLinkStays)
{
    slave.AddFault({Kind::Exception, 1, 2, -1, 2});  // probe and status bits
    slave.AddFault({Kind::BadCrc, 1, 4, -1, 0});     // input registers
    // Holding register 5 feeds lineEditQCWFre, so seeing 321 proves the holding block still
    // arrives while the other two reads fail.
    slave.SetHolding(1, 5, 321);
    Start();
    ASSERT_TRUE(Eventually([&] { return form->isEnabled(); })) << "an exception to the probe is a live laser";
    ASSERT_TRUE(Eventually([&] { return Child<QLineEdit>("lineEditQCWFre")->text() == "321"; }));
    // Nine requests are three more poll cycles, all with one bad and one refused read, and the
    // link must still be up after them.
    slave.ClearRequests();
    ASSERT_TRUE(slave.WaitForRequests(9, 3000));
    EXPECT_TRUE(form->IsConnected());
    // The version label is built from input registers 0 and 1; with every input read failing its
    // CRC, it keeps the not-connected text.
    EXPECT_EQ(Child<QLabel>("labelVersion")->text(), LanguageManager::GetLanText("激光器未连接"));
}

// One laser series (0 or 1) and mode (0 or 1), with the exact write frames expected from
// SetQCWParam for them.
struct WaveCase
{
    const char* name;
    int series;
    int mode;
    QStringList frames;
};

TEST_F(QcwLinkTest, WaveformWritesPerSeriesAndMode)
{
    StartConnected();
    // Holding register 0 is the wave number the panel shows and echoes.
    slave.SetHolding(1, 0, 7);  // the wave number the panel shows
    ASSERT_TRUE(Eventually([&] { return Child<QSpinBox>("spinBoxModel")->value() == 7; }));
    ASSERT_TRUE(Sent(FakeRtuSlave::Frame("01 10 00 00 00 01 02 00 07"))) << "the shown number is echoed";
    // Traced for M QCW: the 4-register write at 0 carries wave 3, mode 0, peak 500 (0x01F4) and
    // pulse 2.5 as 250 (0x00FA). The M series then writes 11 and 12 at register 9. In PWM mode,
    // 100, 20 and 50 go from register 6, and only the M series adds 11 and 12 after them.
    const WaveCase cases[] = {
        {"M QCW", 0, 0,
         {Hex(QByteArray::fromHex("01 10 00 00 00 04 08 00 03 00 00 01 F4 00 FA 45 37")),
          Hex("01 10 00 09 00 02 04 00 0B 00 0C")}},
        {"P QCW", 1, 0, {Hex(QByteArray::fromHex("01 10 00 00 00 04 08 00 03 00 00 01 F4 00 FA 45 37"))}},
        {"M PWM", 0, 1,
         {Hex("01 10 00 00 00 02 04 00 07 00 01"), Hex("01 10 00 06 00 05 0A 00 64 00 14 00 32 00 0B 00 0C")}},
        {"P PWM", 1, 1, {Hex("01 10 00 00 00 02 04 00 07 00 01"), Hex("01 10 00 06 00 03 06 00 64 00 14 00 32")}},
    };
    for (const WaveCase& c : cases) {
        // The series is read from the global SystemParam, so it is set before each call, and the
        // request list is cleared so Frames holds only this case.
        SystemParam::Instance()->SetLayLaserType(LayLaserType(c.series));
        slave.ClearRequests();
        // The writes are checked right after the call returns, with no waiting, so SetQCWParam
        // sends its writes before it returns.
        form->SetQCWParam(c.mode, 3, 500, 2.5, 100, 20, 50, 11, 12);
        QStringList writes;
        // Only write-multiple frames (function 0x10) are kept; the poll reads interleaved with
        // them are dropped.
        for (const QString& frame : Frames())
            if (frame.startsWith("01 10"))
                writes << frame;
        EXPECT_EQ(writes, c.frames) << c.name;
    }
    // No case may log a failed waveform write.
    EXPECT_TRUE(ErrorLog().isEmpty());
}

TEST_F(QcwLinkTest, WaveformWritesThatFailAreLogged)
{
    StartConnected();
    slave.AddFault({Kind::Exception, 1, 16, 0, 4});
    // The first write is refused, so the M series' second write, which would carry 1 and 2 at
    // register 9, must not follow.
    form->SetQCWParam(0, 3, 500, 2.5, 0, 0, 0, 1, 2);
    EXPECT_TRUE(ErrorLog().contains(QString::fromUtf8("镭瑛激光器激光波形数据设置失败")));
    EXPECT_FALSE(Frames().contains(Hex("01 10 00 09 00 02 04 00 01 00 02"))) << "no second write";

    slave.ClearFaults();
    // The P series in PWM mode now gets its second write refused.
    slave.AddFault({Kind::Exception, 1, 16, 6, 4});
    SystemParam::Instance()->SetLayLaserType(LayLaserType(1));
    form->SetQCWParam(1, 3, 500, 2.5, 100, 20, 50, 1, 2);
    EXPECT_TRUE(ErrorLog().contains(QString::fromUtf8("镭瑛激光器激光波形数据设置失败(M系列)")))
        << "the second write's text, whatever the series";
}

TEST_F(QcwLinkTest, NoWaveformFrameOutsideTheWaveRangeOrWithoutALink)
{
    // The link comes up in a thread of its own: a silent laser keeps it down
    // until the test lets it answer.
    slave.SetSilent(true);
    Start();
    ASSERT_FALSE(form->IsConnected());
    // With no link, the call must send nothing; the silent slave would record any frame it got.
    form->SetQCWParam(0, 3, 500, 2.5, 0, 0, 0, 0, 0);
    slave.SetSilent(false);
    ASSERT_TRUE(Eventually([&] { return form->IsConnected(); }));
    // Waves 16 and -1 lie outside the accepted range, so neither overload may write even with a
    // link.
    for (int wave : {16, -1})
        form->SetQCWParam(0, wave, 500, 2.5, 0, 0, 0, 0, 0);
    form->SetQCWParam(16, 500, 2.5);
    // Ten more requests give any late write from the calls above time to appear before the frames
    // are checked.
    ASSERT_TRUE(slave.WaitForRequests(10, 3000));
    for (const QString& frame : Frames())
        EXPECT_FALSE(frame.startsWith("01 10")) << frame.toStdString();
    EXPECT_TRUE(ErrorLog().isEmpty());
}

TEST_F(QcwLinkTest, PanelCommandsGoOutBetweenPolls)
{
    StartConnected();
    slave.SetInput(1, 1, true);  // the power source runs: the power button is not red
    ASSERT_TRUE(Eventually([&] { return Child<QPushButton>("pushButtonOpenPower")->styleSheet().isEmpty(); }));
    // Each button writes one coil with function 05: coils 0 to 5 in order. pushButtonOpenRed
    // toggles, so its second click writes coil 3 off.
    const struct
    {
        const char* button;
        const char* frame;
    } clicks[] = {{"pushButtonOpenPower", "01 05 00 00 FF 00"},   {"pushButtonEnableLaser", "01 05 00 01 FF 00"},
                  {"pushButtonClearAlarm", "01 05 00 02 FF 00"},  {"pushButtonOpenRed", "01 05 00 03 FF 00"},
                  {"pushButtonOpenRed", "01 05 00 03 00 00"},     {"pushButtonClearLaserCnt", "01 05 00 05 FF 00"}};
    for (const auto& click : clicks) {
        Child<QPushButton>(click.button)->click();
        EXPECT_TRUE(Sent(FakeRtuSlave::Frame(click.frame))) << click.button << " " << click.frame;
    }
    // After the second click switched it off, the red-light button has no colour.
    EXPECT_TRUE(Child<QPushButton>("pushButtonOpenRed")->styleSheet().isEmpty()) << "red light back to normal";
    Child<QCheckBox>("checkBoxExternCtrl")->setChecked(true);
    EXPECT_TRUE(Sent(FakeRtuSlave::Frame("01 05 00 04 FF 00")));

    Child<QSpinBox>("spinBoxModel")->setValue(9);
    // A spin box change writes register 0 on its own, with a single-register write.
    EXPECT_TRUE(Sent(FakeRtuSlave::Frame("01 10 00 00 00 01 02 00 09")));

    // The set button writes nine registers from 0: wave 9, mode 1, peak 100000 split across two
    // registers as 0x0001 0x86A0, and then the rest. Pulse 2.55 goes out as 0x00FE (254), not 255,
    // because 2.55 × 100 as a double is just below 255 and the fraction is dropped. The remaining
    // values are 3, 4, 5, 6 and 7.
    Child<QComboBox>("comboBox")->setCurrentIndex(1);
    Child<QSpinBox>("spinBoxQCWPeak")->setValue(100000);
    Child<QDoubleSpinBox>("spinBoxQCWPulse")->setValue(2.55);
    Child<QSpinBox>("spinBoxQCWCnt")->setValue(3);
    Child<QSpinBox>("spinBoxQCWFre")->setValue(4);
    Child<QSpinBox>("spinBoxPWMPeak")->setValue(5);
    Child<QSpinBox>("spinBoxPWMFre")->setValue(6);
    Child<QSpinBox>("spinBoxPWM")->setValue(7);
    Child<QPushButton>("pushButtonSetLaserParam")->click();
    EXPECT_TRUE(Sent(FakeRtuSlave::Frame(
        "01 10 00 00 00 09 12 00 09 00 01 86 A0 00 FE 00 03 00 04 00 05 00 06 00 07")));
    EXPECT_FALSE(ReadFile("ini/LYLaser.ini").contains("AutoCalc")) << "the untouched switch and power are not written";
}

// The panel's settings file takes what the operator edited, and only that;
// the mean power in use is the one typed, also when it is the one shown.
TEST_F(QcwLinkTest, SettingsAreStoredAsTheOperatorEditedThem)
{
    using namespace LaserDialogRules;
    // The power has more decimals than its box shows ("5.00").
    const QByteArray stored = "[AutoCalc]\nIsAutoCalc=2\nMeanPower=5.004\n";
    struct Case {
        const char* name;
        const char* typedPower; // null: the power is not typed
        bool clickSwitch;
        const char* isAutoCalc;
        const char* meanPower;
        // The frequency AutoCalcPWM must return, which equals the mean power in use.
        double used;
    };
    // "power as shown" types 5 into a box showing 5.00. That is still an edit, so "5" replaces
    // 5.004 in the file and in use. "switch" leaves the power alone and turns IsAutoCalc from 2 to
    // 0.
    const Case cases[] = {{"untouched", nullptr, false, "2", "5.004", 5.004},
                          {"power as shown", "5", false, "2", "5", 5},
                          {"power", "80", false, "2", "80", 80},
                          {"switch", nullptr, true, "0", "5.004", 5.004}};
    // These two holding registers give a pulse energy (QCWWPulse) of 2000 once polled.
    slave.SetHolding(1, 2, 500);
    slave.SetHolding(1, 3, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restores the same file and builds a fresh form, and form.reset ends it, so no
        // case sees another's edits.
        ASSERT_TRUE(WriteFile("ini/LYLaser.ini", stored));
        StartConnected();
        // The auto frequency needs the polled pulse energy, so the set button is pressed only once
        // it has arrived.
        ASSERT_TRUE(Eventually([&] { return form->QCWWPulse() == 2000.0; }));
        Present(form.get());
        QPushButton* set = Child<QPushButton>("pushButtonSetLaserParam");
        if (c.typedPower)
            TypeInto(Child<QDoubleSpinBox>("doubleSpinBoxMeanPower"), QString::fromLatin1(c.typedPower), set);
        if (c.clickSwitch)
            Click(Child<QCheckBox>("checkBoxAutoCalc"));
        Click(set);
        if (!c.typedPower && !c.clickSwitch) {
            // With nothing edited, the file must not be rewritten, not even with the power as the
            // box shows it.
            EXPECT_EQ(ReadFile("ini/LYLaser.ini"), stored) << "byte for byte";
        }
        const QMap<QString, QString> keys = ParseIniText(ReadFile("ini/LYLaser.ini"));
        EXPECT_EQ(keys.value("AutoCalc/IsAutoCalc"), QString::fromLatin1(c.isAutoCalc));
        EXPECT_EQ(keys.value("AutoCalc/MeanPower"), QString::fromLatin1(c.meanPower));
        EXPECT_EQ(form->IsAutoCalcPWM(), !c.clickSwitch);
        // One joule per pulse: the frequency is the mean power in use.
        double frequency = 0, duty = 0;
        form->AutoCalcPWM(frequency, duty);
        EXPECT_DOUBLE_EQ(frequency, c.used);
        form.reset();
    }
}

// Settings that cannot be stored are shown as not saved; nothing goes to the
// laser, and the operator's values stay for the next try.
TEST_F(QcwLinkTest, AFailedSaveIsShownAndSendsNothing)
{
    using namespace LaserDialogRules;
    // The stored power differs from the 80 typed below, so a partial write would show.
    const QByteArray stored = "[AutoCalc]\nIsAutoCalc=1\nMeanPower=100\n";
    ASSERT_TRUE(WriteFile("ini/LYLaser.ini", stored));
    ModalAnswers answers;
    StartConnected();
    Present(form.get());
    QPushButton* set = Child<QPushButton>("pushButtonSetLaserParam");
    TypeInto(Child<QDoubleSpinBox>("doubleSpinBoxMeanPower"), QStringLiteral("80"), set);
    // The next message box is answered with 0, and ModalAnswers records what was asked.
    answers.AnswerNextBox(0);
    slave.ClearRequests();
    {
        // While disk lives, writing under ini fails, so the save inside this scope fails and the
        // next one succeeds.
        const FullDisk disk(dir.filePath("ini"));
        Click(set);
    }
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    EXPECT_EQ(answers.AskedBoxes()[0].request.text, QStringLiteral("保存失败:LYLaser.ini"));
    EXPECT_EQ(ReadFile("ini/LYLaser.ini"), stored);
    // This prefix is the nine-register parameter write that the set button sends after a
    // successful save.
    for (const QString& frame : Frames())
        EXPECT_FALSE(frame.startsWith(Hex(QByteArray::fromHex("011000000009")))) << "no parameters for the laser";
    EXPECT_EQ(Child<QDoubleSpinBox>("doubleSpinBoxMeanPower")->text(), QStringLiteral("80.00"));

    // The disk is free again, so this press saves without a box and writes the kept 80 as "80".
    Click(set);
    EXPECT_EQ(answers.AskedBoxes().size(), 1) << "the next press writes";
    EXPECT_EQ(ParseIniText(ReadFile("ini/LYLaser.ini")).value("AutoCalc/MeanPower"), QStringLiteral("80"));
}

// A wave number typed goes to the laser once it is complete, not digit by digit.
TEST_F(QcwLinkTest, ATypedWaveNumberIsWrittenOnce)
{
    using namespace LaserDialogRules;
    StartConnected();
    Present(form.get());
    slave.ClearRequests();
    // Typing "12" and moving the focus to the combo box must give one write of 12 (0x0C), not an
    // earlier write of 1.
    TypeInto(Child<QSpinBox>("spinBoxModel"), QStringLiteral("12"), Child<QWidget>("comboBox"));
    EXPECT_TRUE(Sent(FakeRtuSlave::Frame("01 10 00 00 00 01 02 00 0C")));
    EXPECT_FALSE(Frames().contains(Hex("01 10 00 00 00 01 02 00 01"))) << "no write of the first digit";
}

TEST_F(QcwLinkTest, SettingsAndAutomaticFrequency)
{
    // The file has no AutoCalc group, so the automatic calculation falls back to on.
    ASSERT_TRUE(WriteFile("ini/LYLaser.ini", "[Other]\nx=1\n"));
    StartConnected();
    EXPECT_TRUE(form->IsAutoCalcPWM()) << "on without the group";
    double frequency = -1, duty = -1;
    // Before any poll there is no pulse energy, so frequency is 0 while duty is already 100.
    form->AutoCalcPWM(frequency, duty);
    EXPECT_EQ(frequency, 0) << "no pulse energy before the first poll";
    EXPECT_EQ(duty, 100);
    EXPECT_EQ(form->QCWWPulse(), 0);

    slave.SetHolding(1, 2, 500);
    slave.SetHolding(1, 3, 200);
    // A pulse energy of 2000 here turns the default mean power into a frequency of 100.
    ASSERT_TRUE(Eventually([&] { return form->QCWWPulse() == 2000.0; }));
    form->AutoCalcPWM(frequency, duty);
    EXPECT_DOUBLE_EQ(frequency, 100);
    EXPECT_EQ(duty, 100);

    // Holding register 1 set to 1 selects PWM mode (combo index 1). AutoCalcPWM then returns
    // registers 7 and 8 (30 and 40) as they are, and the QCW group is disabled.
    slave.SetHolding(1, 1, 1);
    slave.SetHolding(1, 7, 30);
    slave.SetHolding(1, 8, 40);
    ASSERT_TRUE(Eventually([&] { return Child<QComboBox>("comboBox")->currentIndex() == 1; }));
    ASSERT_TRUE(Eventually([&] { return Child<QLineEdit>("lineEditPWM")->text() == "40"; }));
    form->AutoCalcPWM(frequency, duty);
    EXPECT_EQ(frequency, 30);
    EXPECT_EQ(duty, 40);
    EXPECT_FALSE(Child<QWidget>("groupBoxQCW")->isEnabled());
}

// What one poll cycle shows, fed to the panel directly.
class QcwPanelTest : public QcwLinkTest
{
protected:
    void SetUp() override
    {
        QcwLinkTest::SetUp();
        // The slave stays silent, so no real poll changes the panel between the Show calls.
        slave.SetSilent(true);  // no link: only the cycles the test hands in
        Start();
        // The reference icons are rendered at 16 by 16, the same size as Lamp reads, so pictures
        // compare pixel by pixel.
        green = Picture(":/Icon/Res/green.png");
        red = Picture(":/Icon/Res/red.png");
    }

    void Show(QVector<quint8> bits, QVector<quint16> holding, QVector<quint16> input)
    {
        // Each block is padded with zeros to the 16 values of a full read and passed as valid.
        bits.resize(16);
        holding.resize(16);
        input.resize(16);
        form->OnUpdateLaser(bits, true, holding, true, input, true);
    }

    static QImage Picture(const QString& path) { return QIcon(QPixmap(path)).pixmap(16, 16).toImage(); }

    QString Lamp(const char* name)
    {
        // A lamp that shows neither picture, including no icon, reads as "none".
        const QImage image = Child<QAbstractButton>(name)->icon().pixmap(16, 16).toImage();
        if (image == red)
            return "red";
        if (image == green)
            return "green";
        return "none";
    }

    QImage green;
    QImage red;
};

TEST_F(QcwPanelTest, AlarmLampsFollowTheChangedBitsOnly)
{
    // Input register 3 holds alarm bits 0 to 15, and bit n lights labelOut0_(n+5). The value 5
    // sets bits 0 and 2, so lamps 5 and 7 go red and lamp 6 stays green.
    Show({}, {}, {0, 0, 0, 5});
    EXPECT_EQ(Lamp("labelOut0_5"), "red");
    EXPECT_EQ(Lamp("labelOut0_6"), "green");
    EXPECT_EQ(Lamp("labelOut0_7"), "red");
    // With 4, bit 0 clears and lamp 5 turns green while bit 2 keeps lamp 7 red.
    Show({}, {}, {0, 0, 0, 4});
    EXPECT_EQ(Lamp("labelOut0_5"), "green");
    EXPECT_EQ(Lamp("labelOut0_7"), "red");
    Show({}, {}, {0, 0, 0x0008, 4});  // bit 19: no lamp
    // Lamps 5 to 23 are checked: only lamp 7 is red, so the register-2 bit changed no lamp.
    for (int n = 5; n <= 23; ++n)
        EXPECT_EQ(Lamp(QStringLiteral("labelOut0_%1").arg(n).toLatin1().constData()), n == 7 ? "red" : "green") << n;
}

TEST_F(QcwPanelTest, StatusBitsColourLampsAndButtons)
{
    Show({0, 0, 1, 0, 0}, {}, {});
    EXPECT_EQ(Lamp("labelOut0_2"), "red") << "power source not started";
    EXPECT_EQ(Lamp("labelOut0_3"), "red");
    EXPECT_EQ(Lamp("labelOut0"), "green");
    EXPECT_EQ(Lamp("labelOutPWRSRC"), "red");
    // The power and enable buttons turn red together with the power-source lamp and turn back when
    // the status bits change.
    EXPECT_TRUE(Child<QPushButton>("pushButtonOpenPower")->styleSheet().contains("background-color: rgb(255, 0, 0)"));
    EXPECT_TRUE(Child<QPushButton>("pushButtonEnableLaser")->styleSheet().contains("background-color: rgb(255, 0, 0)"));
    Show({1, 1, 0, 0, 1}, {}, {});
    EXPECT_EQ(Lamp("labelOut0"), "red");
    EXPECT_EQ(Lamp("labelOut0_2"), "green");
    EXPECT_EQ(Lamp("labelOutPWRSRC"), "green");
    EXPECT_TRUE(Child<QPushButton>("pushButtonOpenPower")->styleSheet().isEmpty());
    EXPECT_TRUE(Child<QPushButton>("pushButtonEnableLaser")->styleSheet().isEmpty());
}

TEST_F(QcwPanelTest, CountersVersionsAndSeries)
{
    // Registers 0 and 1 are shown divided by 100: 105 gives 1.05 and 230 gives 2.30. The count is
    // (reg6 << 8) | reg7 = 256 | 2 = 258. Temperature comes from register 8. Register 9 (1234) is
    // shown with three significant digits, and the power from register 10.
    Show({}, {}, {105, 230, 0, 0, 0, 0, 1, 2, 35, 1234, 7});
    EXPECT_EQ(Child<QLabel>("labelVersion")->text(), "ProtoVer:1.05   SoftVer:2.30");
    EXPECT_EQ(Child<QLineEdit>("lineEditLaserCnt")->text(), "258");
    EXPECT_EQ(Child<QLineEdit>("lineEditLaserTemp")->text(), "35");
    EXPECT_EQ(Child<QLineEdit>("lineEditPoingPower")->text(), "1.23e+03");
    EXPECT_EQ(Child<QLineEdit>("lineEditLaserPower")->text(), "7");
    // Here 256 | 256 = 256: the two registers overlap, and the count is neither their sum (512)
    // nor a 16-bit shift (65792).
    Show({}, {}, {105, 230, 0, 0, 0, 0, 1, 256});
    EXPECT_EQ(Child<QLineEdit>("lineEditLaserCnt")->text(), "256") << "register 6 shifted by 8 bits only";

    Show({0, 0, 0, 0, 0}, {}, {105, 230, 0, 0, 0, 0, 1, 256});
    ASSERT_EQ(Lamp("labelOutPWRSRC"), "red");

    SystemParam::Instance()->SetLayLaserType(LayLaserType(1));
    // For the P series the same cycle leaves the count at 256, not 9, and the lamp red although
    // bit 4 is set.
    Show({0, 0, 0, 0, 1}, {}, {105, 230, 0, 0, 0, 0, 0, 9});
    EXPECT_EQ(Child<QLineEdit>("lineEditLaserCnt")->text(), "256") << "P series: not updated";
    EXPECT_EQ(Lamp("labelOutPWRSRC"), "red") << "P series: PWRSRC unchanged";
}

TEST_F(QcwPanelTest, HoldingRegistersShowAndTheFirstCycleLoadsTheFieldsToSet)
{
    // Holding registers: 0 is the wave, 2 the peak, 3 the pulse in hundredths (250 → 2.5), 8 the
    // PWM value, and 9 and 10 feed spinBox and spinBox_2.
    Show({}, {4, 0, 500, 250, 3, 60, 80, 20, 50, 111, 222}, {});
    EXPECT_EQ(Child<QSpinBox>("spinBoxModel")->value(), 4);
    EXPECT_EQ(Child<QLineEdit>("lineEditQCWPulse")->text(), "2.5");
    EXPECT_EQ(Child<QLineEdit>("lineEditQCWPeak")->text(), "500");
    EXPECT_EQ(Child<QLineEdit>("lineEditPWM")->text(), "50");
    EXPECT_EQ(Child<QSpinBox>("spinBox")->value(), 111);
    EXPECT_EQ(Child<QSpinBox>("spinBox_2")->value(), 222);
    EXPECT_EQ(Child<QSpinBox>("spinBoxQCWPeak")->value(), 500);
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>("spinBoxQCWPulse")->value(), 2.5);
    EXPECT_EQ(Child<QSpinBox>("spinBoxPWM")->value(), 50);
    // The operator's edit must survive the next cycle, even though the shown peak follows the
    // register to 600.
    Child<QSpinBox>("spinBoxQCWPeak")->setValue(9);
    Show({}, {4, 0, 600, 250, 3, 60, 80, 20, 50}, {});
    EXPECT_EQ(Child<QLineEdit>("lineEditQCWPeak")->text(), "600");
    EXPECT_EQ(Child<QSpinBox>("spinBoxQCWPeak")->value(), 9) << "only the first cycle of a link loads them";
}

TEST_F(QcwPanelTest, AnInvalidBlockLeavesItsPartOfThePanel)
{
    QVector<quint16> input(16, 0);
    input[0] = 105;
    input[3] = 1;
    // All three blocks are flagged invalid despite holding values, so every part of the panel
    // keeps its earlier state: peak 0, lamp green and the version label not connected.
    form->OnUpdateLaser(QVector<quint8>(16, 1), false, QVector<quint16>(16, 5), false, input, false);
    EXPECT_EQ(Child<QLineEdit>("lineEditQCWPeak")->text(), "0");
    EXPECT_EQ(Lamp("labelOut0_5"), "green");
    EXPECT_EQ(Child<QLabel>("labelVersion")->text(), LanguageManager::GetLanText("激光器未连接"));
}

// However the panel ends, the red pointer it switched on goes off with it;
// the laser's power and emission are the laser's own and stay as they are.
TEST_F(QcwLinkTest, EveryEndOfThePanelSwitchesItsRedPointerOff)
{
    StartConnected();
    // Coil 3 on and off, written with function 05.
    const QByteArray on = FakeRtuSlave::Frame("01 05 00 03 FF 00");
    const QByteArray off = FakeRtuSlave::Frame("01 05 00 03 00 00");
    auto* red = Child<QPushButton>("pushButtonOpenRed");
    // Each way of ending starts from a shown panel and a freshly switched-on pointer.
    for (DialogRules::WindowEnd way : DialogRules::EveryWindowEnd()) {
        SCOPED_TRACE(DialogRules::EndName(way));
        LaserDialogRules::Present(form.get());
        slave.ClearRequests();
        red->click();
        ASSERT_TRUE(Sent(on));
        DialogRules::End(*form, way);
        ASSERT_FALSE(form->isVisible());
        EXPECT_TRUE(Sent(off));
        EXPECT_TRUE(red->styleSheet().isEmpty());
    }
    // The main window's end stops the link; the pointer goes off before.
    LaserDialogRules::Present(form.get());
    slave.ClearRequests();
    red->click();
    ASSERT_TRUE(Sent(on));
    // StopLink has already sent the off frame when it returns, so the recorded frames are searched
    // instead of waiting with Sent for a later frame.
    form->StopLink();
    EXPECT_TRUE(Frames().contains(Hex(off)));
    EXPECT_FALSE(form->IsConnected());
}

// Enter in a field is the panel's OK, never one of the laser's switches.
TEST_F(QcwLinkTest, EnterInAFieldPressesOnlyTheOK)
{
    StartConnected();
    LaserDialogRules::Present(form.get());
    const QList<QWidget*> fields = DialogRules::EnterFields(*form);
    ASSERT_FALSE(fields.isEmpty());
    slave.ClearRequests();
    for (QWidget* field : fields) {
        SCOPED_TRACE(field->objectName().toStdString());
        // ButtonsEnterPresses reports which buttons Enter in this field activates; it must be the
        // OK alone.
        EXPECT_EQ(DialogRules::ButtonsEnterPresses(*form, field), QStringList{"pushButtonOK"});
    }
    // Function 05 writes one coil and 0x0F writes several, and any switch of the laser goes out as
    // one of these.
    for (const QString& frame : Frames())
        EXPECT_FALSE(frame.startsWith("01 05") || frame.startsWith("01 0F"))
            << "a switch of the laser: " << frame.toStdString();
}

} // namespace
