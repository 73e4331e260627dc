// The MAX laser link and monitor on a Modbus slave of our own: its frames,
// the device information once per connection, failed cycles, clear alarm,
// the status texts, the decoders and the panel.

#include "ModbusFixture.h"

#include "DialogRules.h"

#include "LanguageManager.h"

#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <mutex>

namespace {

using Fault = FakeRtuSlave::Fault;
using Kind = FakeRtuSlave::FaultKind;
// The MAX link's slave address, as set in both the production and the fast timings, so that faults
// and register values reach that link only.
const int kMax = 127;

// The status texts the panel's link threads emit, taken in the emitting
// thread under a lock the reading thread takes too (a QSignalSpy appends
// there without one). The record outlives the test while the panel lives.
class StatusTexts
{
public:
    // The lambda has no context object, so it runs in whichever link thread emits; the shared
    // record it holds keeps the list alive after this object is gone, for as long as the
    // connection lasts.
    explicit StatusTexts(modbuslaserhostMAX* panel) : m_record(std::make_shared<Record>())
    {
        QObject::connect(panel, &modbuslaserhostMAX::UpdateConnected,
                         [record = m_record](bool, const QString& text) {
                             std::lock_guard<std::mutex> lock(record->mutex);
                             record->texts << text;
                         });
    }
    // Returns a copy taken under the lock, so the caller can go through it while link threads keep
    // appending.
    QStringList Texts() const
    {
        std::lock_guard<std::mutex> lock(m_record->mutex);
        return m_record->texts;
    }

private:
    struct Record {
        std::mutex mutex;
        QStringList texts;
    };
    std::shared_ptr<Record> m_record;
};

class MaxLinkTest : public ModbusFixture
{
protected:
    // The panel, and with it its link threads, ends before the base fixture's teardown runs.
    void TearDown() override
    {
        panel.reset();
        ModbusFixture::TearDown();
    }

    // Each call builds a new panel, which starts its own link threads against the device the
    // fixture set up.
    modbuslaserhostMAX* Start(MaxLinkTimings timings = FastMaxTimings())
    {
        panel = std::make_unique<modbuslaserhostMAX>(nullptr, timings);
        return panel.get();
    }

    QString Status() const { return panel->findChild<QLabel*>("label_status")->text(); }

    template <typename T>
    T* Child(const char* name) const
    {
        T* child = panel->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Counts only reads of holding registers (function 3) at one address, across every request the
    // slave has recorded since it last cleared them.
    int Reads(int address) const
    {
        int count = 0;
        for (const FakeRtuSlave::Request& request : slave.Requests())
            count += request.function == 3 && request.address == address;
        return count;
    }

    std::unique_ptr<modbuslaserhostMAX> panel;
};

// Waiting for three reads of 40016 gives one probe, one information block and at least two whole
// cycles: request 0 is the probe, 1 to 8 the information, 9 to 16 and 17 to 24 two cycles.
TEST_F(MaxLinkTest, ProbeInformationOnceThenEightReadsPerCycle)
{
    Start();
    ASSERT_TRUE(Eventually([&] { return Reads(40016) >= 3; }));
    QList<int> addresses;
    for (const FakeRtuSlave::Request& request : slave.Requests())
        addresses << request.address;
    EXPECT_EQ(Hex(slave.Requests().first().bytes), Hex(QByteArray::fromHex("7F 03 75 31 00 01 C5 D7")));
    const QList<int> information = {27, 28, 24, 29, 30, 32, 9, 17};
    const QList<int> cycle = {30039, 30001, 30002, 30000, 40000, 25, 40015, 40016};
    EXPECT_EQ(addresses.mid(1, 8), information);
    EXPECT_EQ(addresses.mid(9, 8), cycle);
    EXPECT_EQ(addresses.mid(17, 8), cycle);
    EXPECT_EQ(Reads(27), 1);
    // The link thread posts its state to the panel: the reads can be on the
    // slave before the GUI thread has shown it.
    EXPECT_TRUE(Eventually([&] { return Status() == LanguageManager::GetLanText("激光器连接成功"); }))
        << Status().toStdString();
    EXPECT_TRUE(panel->isEnabled());
}

// With no device the open fails and shows one text; with a silent slave the open succeeds but the
// probe gets no answer, which shows another. In both cases the panel stays disabled.
TEST_F(MaxLinkTest, StatusTextsOfFailedAttempts)
{
    system.laserSerialDevice.clear();
    Start();
    EXPECT_TRUE(Eventually([&] { return Status() == LanguageManager::GetLanText("激光器连接失败"); }));
    EXPECT_FALSE(panel->isEnabled());
    panel.reset();

    system.laserSerialDevice = slave.DeviceName();
    slave.SetSilent(true);
    Start();
    EXPECT_TRUE(Eventually([&] { return Status() == LanguageManager::GetLanText("激光器读取失败"); }));
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_FALSE(panel->IsConnected());
}

// Only the read of 40016, the last in a cycle, goes silent, so every cycle fails at its end.
// Clearing the requests makes Reads count from zero, giving exactly seven failures when the link
// drops.
TEST_F(MaxLinkTest, SixFailedCyclesStillShowTheSeventhClosesTheLink)
{
    // The closed link stays closed while the test looks: a quick reconnect
    // could run a second round of failed cycles before the check sees the
    // first end.
    MaxLinkTimings timings = FastMaxTimings();
    timings.reconnectMs = 5000;
    Start(timings);
    ASSERT_TRUE(Eventually([&] { return panel->IsConnected(); }));
    ASSERT_TRUE(Eventually([&] { return Reads(40016) >= 1; }));
    StatusTexts status(panel.get());
    slave.AddFault({Kind::Silence, kMax, 3, 40016, 0});
    slave.ClearRequests();
    // A value changed during the failed cycles still reaches the panel.
    ASSERT_TRUE(Eventually([&] { return Reads(40016) >= 3; }));
    // 30000 is read earlier in each cycle than the failing 40016, so the failing cycles still
    // deliver this value as the pulse field's 42.
    slave.SetHolding(kMax, 30000, 42);
    ASSERT_TRUE(Eventually([&] { return !panel->IsConnected(); }, 5000));
    EXPECT_EQ(Reads(40016), 7) << "seven failed cycles";
    EXPECT_TRUE(Eventually([&] { return Status() == LanguageManager::GetLanText("激光器掉线"); }));
    EXPECT_EQ(Child<QLineEdit>("lineEdit_pulse")->text(), "42");
    ASSERT_TRUE(Eventually([&] { return !status.Texts().isEmpty(); }));
    // The emitted text is the untranslated one; only the label shows the translation.
    EXPECT_EQ(status.Texts().first(), QStringLiteral("激光器掉线"));
    slave.ClearFaults();
    EXPECT_TRUE(Eventually([&] { return panel->IsConnected(); }, 10000)) << "the connect thread brings it back";
    // The requests were cleared before the drop, so this single read of 27 is the information read
    // of the new connection.
    EXPECT_TRUE(Eventually([&] { return Reads(27) == 1; })) << "information read again";
}

TEST_F(MaxLinkTest, AGoodCycleStartsTheCountAgain)
{
    Start();
    ASSERT_TRUE(Eventually([&] { return panel->IsConnected() && Reads(40016) >= 1; }));
    // Every other read of 40016 fails: never seven in a row.
    for (int round = 0; round < 3; ++round) {
        slave.AddFault({Kind::Silence, kMax, 3, 40016, 0});
        const int before = Reads(40016);
        // Four failed cycles in a row, then two good ones: the count never reaches seven, because
        // each good cycle resets it.
        ASSERT_TRUE(Eventually([&] { return Reads(40016) >= before + 4; }, 5000));
        slave.ClearFaults();
        const int good = Reads(40016);
        ASSERT_TRUE(Eventually([&] { return Reads(40016) >= good + 2; }));
    }
    EXPECT_TRUE(panel->IsConnected());
}

TEST_F(MaxLinkTest, AFailedInformationReadClosesTheLink)
{
    // An exception reply to the information read of 32 fails the whole connection, so the connect
    // thread retries from the probe.
    slave.AddFault({Kind::Exception, kMax, 3, 32, 2});
    Start();
    ASSERT_TRUE(Eventually([&] { return Reads(27) >= 2; }, 5000)) << "reconnected and read again";
    EXPECT_EQ(Reads(30039), 0) << "no cycle on a link without its information";
}

TEST_F(MaxLinkTest, ClearAlarmWritesOneThenZero)
{
    Start();
    // Called directly before the link connects, the press sends no write, so the write list below
    // holds only the clicked press's two frames.
    panel->on_pushButton_clearErr_clicked();  // not connected yet: nothing
    ASSERT_TRUE(Eventually([&] { return panel->IsConnected(); }));
    Child<QPushButton>("pushButton_clearErr")->click();
    ASSERT_TRUE(slave.WaitForFrame(QByteArray::fromHex("7F 06 75 55 00 00 89 C8"), 2000));
    QStringList writes;
    for (const QString& frame : Frames())
        if (frame.startsWith("7F 06"))
            writes << frame;
    EXPECT_EQ(writes, QStringList({Hex(QByteArray::fromHex("7F 06 75 55 00 01 48 08")),
                                   Hex(QByteArray::fromHex("7F 06 75 55 00 00 89 C8"))}));

    // A write that gets an exception reply drops the link, shown as the drop status.
    slave.AddFault({Kind::Exception, kMax, 6, 30037, 4});
    Child<QPushButton>("pushButton_clearErr")->click();
    EXPECT_TRUE(Eventually([&] { return Status() == LanguageManager::GetLanText("激光器掉线"); }));
}

TEST_F(MaxLinkTest, ValuesReachThePanel)
{
    slave.SetHolding(kMax, 30001, 255);
    slave.SetHolding(kMax, 30002, 2);
    slave.SetHolding(kMax, 40000, 1500);
    slave.SetHolding(kMax, 40001, 1);
    slave.SetHolding(kMax, 25, 1u << 14);
    slave.SetHolding(kMax, 40016, 3);
    slave.SetHolding(kMax, 27, (20 << 4) | 1);
    slave.SetHolding(kMax, 32, 0x0102);
    slave.SetHolding(kMax, 33, 0x0304);
    slave.SetHolding(kMax, 17, 2023);
    slave.SetHolding(kMax, 18, 0x0507);
    slave.SetHolding(kMax, 9, 0x4241);
    slave.SetHolding(kMax, 24, 0x1A2B);
    Start();
    ASSERT_TRUE(Eventually([&] { return Child<QLineEdit>("lineEdit_power")->text() == "100"; }));
    EXPECT_EQ(Child<QLineEdit>("lineEdit_hz")->text(), "33333");
    EXPECT_EQ(Child<QLineEdit>("lineEdit_IA1")->text(), "1.5");
    EXPECT_EQ(Child<QLineEdit>("lineEdit_IA2")->text(), "0.001");
    EXPECT_EQ(Child<QLineEdit>("lineEdit_model")->text(), "MOPA200M+");
    EXPECT_EQ(Child<QLineEdit>("lineEdit_ip")->text(), "1.2.3.4");
    EXPECT_EQ(Child<QLineEdit>("lineEdit_date")->text(), "2023/5/7");
    EXPECT_TRUE(Child<QLineEdit>("lineEdit_sn")->text().startsWith("AB"));
    EXPECT_EQ(Child<QLineEdit>("lineEdit_MCUversion")->text(), "V2b1a");
}

// The reply to the last read of a cycle arrives after its time-out, during
// the pause: the next cycle's first read gets its own reply, not that one.
// The pause leaves a wide margin after the late reply, so that a loaded
// machine cannot push it past the next request.
TEST_F(MaxLinkTest, ALateReplyNeverShiftsTheValues)
{
    slave.SetHolding(kMax, 30039, 12);
    slave.SetHolding(kMax, 30001, 255);
    slave.SetHolding(kMax, 40016, 77);
    // The fast response time-out is 250 ms, so the reply to 40016 comes 50 ms after it. The 600 ms
    // pause means the next request to 30039 goes out well after that late reply, which must not be
    // taken as the answer to 30039.
    slave.AddFault({Kind::Delay, kMax, 3, 40016, 300});
    MaxLinkTimings timings = FastMaxTimings();
    timings.pollPauseMs = 600;
    panel = std::make_unique<modbuslaserhostMAX>(nullptr, timings);
    ASSERT_TRUE(Eventually([&] { return Reads(40016) >= 3; }, 15000));
    // 12 comes from 30039; if the late 77 had been taken for it, this field would show 77.
    EXPECT_EQ(Child<QLineEdit>("lineEdit_pulsehight")->text(), "12");
    EXPECT_EQ(Child<QLineEdit>("lineEdit_power")->text(), "100");
}

TEST(MaxDecoders, ModelTexts)
{
    const struct
    {
        int power;
        int series;
        const char* text;
    } cases[] = {{20, 1, "MOPA200M+"},          {20, 12, "MOPA M+HP系列"},    {30, 12, "MOPA 300/500M+HP系列"},
                 {25, 12, "MOPA250M+HP百瓦级"}, {10, 8, "MOPA100MINI"},       {2, 11, "MOPA-CL-12mj水冷"},
                 {13, 5, "MOPA"},               {0, 0, "MOPA0"},              {40, 1, "MOPA400"},
                 {20, 9, "MOPA M+百瓦级"},       {3, 9, "MOPA M+十瓦级"},      {3, 11, "MOPA-CL-50~100mj水冷"}};
    for (const auto& c : cases) {
        // Example: power 20 and series 1 make 0xF141, and the set top nibble must not change the
        // MOPA200M+ result.
        const quint16 word = quint16(0xF000 | (c.power << 4) | c.series);  // bits 12-15 ignored
        EXPECT_EQ(modbusMAXThread::UshortToMatch(&word, 1), QString::fromUtf8(c.text)) << c.power << "/" << c.series;
    }
    EXPECT_TRUE(modbusMAXThread::UshortToMatch(nullptr, 1).isEmpty());
}

TEST(MaxDecoders, NumbersAndTexts)
{
    // 6699 is 0x1A2B: without the swap the high byte comes first, with it the low byte; 5 shows
    // that each byte gets two hex digits.
    EXPECT_EQ(modbusMAXThread::UshortToString(6699, false), "V1a2b");
    EXPECT_EQ(modbusMAXThread::UshortToString(6699, true), "V2b1a");
    EXPECT_EQ(modbusMAXThread::UshortToString(5, false), "V0005");
    const quint16 sn[] = {0x4241, 0x0043};
    // 0x4241 gives A then B and 0x0043 gives C then a zero byte, so each word is read low byte
    // first.
    EXPECT_EQ(modbusMAXThread::UshortToSn(sn, 2, false), QString::fromUtf8("ABC\0", 4)) << "zero bytes kept";
    EXPECT_TRUE(modbusMAXThread::UshortToSn(sn, 0, true).isEmpty());

    const struct
    {
        quint16 low, high;
        double kHz;
    } frequencies[] = {{99, 0, 1000}, {2, 0, 33333}, {5, 0, 16667}, {39999, 0, 3}, {0, 77, 0}, {65535, 65535, 0}};
    for (const auto& f : frequencies)
        EXPECT_EQ(modbusMAXThread::Frequency(f.low, f.high), f.kHz) << f.low << "/" << f.high;

    // PowervalueToInput is not static, so the test builds a thread without a parent to call it;
    // 256 is above the 255 full scale and gives 0.
    modbusMAXThread thread(nullptr);
    const struct
    {
        quint16 raw, percent;
    } powers[] = {{3, 1}, {2, 1}, {5, 2}, {127, 50}, {255, 100}, {256, 0}, {0, 0}};
    for (const auto& p : powers)
        EXPECT_EQ(thread.PowervalueToInput(p.raw), p.percent) << p.raw;
    EXPECT_EQ(modbusMAXThread::doubleToInt(2.5), 3);
    EXPECT_EQ(modbusMAXThread::doubleToInt(2.49), 2);
}

class MaxPanelTest : public MaxLinkTest
{
protected:
    void SetUp() override
    {
        MaxLinkTest::SetUp();
        // The panel loads its lamp pictures from Res/Res under the program directory; each is a
        // plain colour, so one pixel tells the lamps apart.
        for (const char* name : {"green", "gray", "red"}) {
            QImage picture(16, 16, QImage::Format_ARGB32);
            picture.fill(Colour(name));
            ASSERT_TRUE(QDir().mkpath(dir.path() + "/Res/Res"));
            ASSERT_TRUE(picture.save(dir.path() + "/Res/Res/" + name + ".png"));
        }
        // A silent slave never connects, so no link data overwrites the values the tests pass to
        // the panel directly.
        slave.SetSilent(true);
        Start();
    }

    static QColor Colour(const QString& name)
    {
        // Any name other than green or gray gives red.
        return name == "green" ? QColor(Qt::green) : name == "gray" ? QColor(Qt::gray) : QColor(Qt::red);
    }

    QColor Lamp(const char* name)
    {
        // Samples the centre pixel of the lamp's icon at the pictures' own 16×16 size.
        return Child<QAbstractButton>(name)->icon().pixmap(16, 16).toImage().pixelColor(8, 8);
    }
};

TEST_F(MaxPanelTest, NumbersAndLamps)
{
    MAXInfo info;
    info.power = 20;
    info.current1 = 1.5;
    info.current2 = 0.001;
    info.frequency = 33333;
    // The pulse width is shown with default number formatting, so 1234567 is cut to six
    // significant digits: 1.23457e+06.
    info.pulseWidth = 1234567;
    info.enable1 = true;
    info.errOther = true;
    panel->OnUpdateShow(info);
    EXPECT_EQ(Child<QLineEdit>("lineEdit_power")->text(), "20");
    EXPECT_EQ(Child<QLineEdit>("lineEdit_IA1")->text(), "1.5");
    EXPECT_EQ(Child<QLineEdit>("lineEdit_IA2")->text(), "0.001");
    EXPECT_EQ(Child<QLineEdit>("lineEdit_hz")->text(), "33333");
    EXPECT_EQ(Child<QLineEdit>("lineEdit_pulse")->text(), "1.23457e+06");
    // Enable flags light green when set, errors light red when set, and every flag left unset
    // shows gray.
    EXPECT_EQ(Lamp("label_benable1"), QColor(Qt::green));
    EXPECT_EQ(Lamp("label_benable2"), QColor(Qt::gray));
    EXPECT_EQ(Lamp("label_berrOther"), QColor(Qt::red));
    for (const char* name : {"label_berrT", "label_berrLeakage", "label_berrSet", "label_berrI", "label_berrPD1"})
        EXPECT_EQ(Lamp(name), QColor(Qt::gray)) << name;
}

TEST_F(MaxPanelTest, GreyedWhileDownWithTheTranslatedText)
{
    // Fed untranslated texts as a link thread would send them; the label must show the translated
    // one.
    panel->OnUpdateConnected(true, QStringLiteral("激光器连接成功"));
    EXPECT_TRUE(Child<QPushButton>("pushButton_clearErr")->isEnabled());
    panel->OnUpdateConnected(false, QStringLiteral("激光器掉线"));
    EXPECT_FALSE(Child<QPushButton>("pushButton_clearErr")->isEnabled());
    EXPECT_EQ(Status(), LanguageManager::GetLanText("激光器掉线"));
}

// The panel is a window of its own, no dialog: Enter in its fields presses
// none of its buttons (the clear alarm writes to the laser).
TEST_F(MaxLinkTest, EnterInAFieldPressesNoButton)
{
    Start();
    // The dialog rules act on the panel first, so the check below sees the panel as it behaves
    // when shown.
    DialogRules::Activate(*panel);
    const QList<QWidget*> fields = DialogRules::EnterFields(*panel);
    ASSERT_FALSE(fields.isEmpty());
    for (QWidget* field : fields)
        EXPECT_TRUE(DialogRules::ButtonsEnterPresses(*panel, field).isEmpty()) << field->objectName().toStdString();
}

} // namespace
