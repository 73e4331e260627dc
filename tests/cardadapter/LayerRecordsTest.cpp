/*
 * Checks the layer records the card adapter builds from a LayerParamEx table against a fake card
 * library that keeps the block passed to its last TQ_SetMarkPara call. Expected bytes are built
 * from fixed offsets with RecordBytes and read back with Field and WaveAt, so the layout is
 * checked independently of the adapter's own record type. Each test sets layers and global
 * parameter singletons, downloads through Send or DownLayerParaSub, then reads single fields of
 * one record. SetUp fixes the maximum DA at 10, which leaves powers unscaled unless a test changes
 * it, and turns the Modbus laser off.
 */
#include "AdapterFixture.h"

#include "DebugOutput.h"
#include "FakeModbusLaser.h"

#include <QLoggingCategory>

#include <cmath>
#include <cstring>
#include <optional>

namespace {
// Bytes per layer record; record n of a download starts at n * kRecordSize.
const int kRecordSize = 1696;
// Offset of the line power list: 20 entries of 20 bytes each (int32 mode, double position, double
// power), ending at 888.
const int kLineWave = 488;
// Offset of the point power list, laid out like the line list and ending at 1292.
const int kPointWave = 892;

// The card layer record as the card library reads it, built from offsets
// alone, so the adapter's record type is checked rather than reused.
class RecordBytes
{
public:
    // Starts all zero, so every offset a test does not Put is expected to be zero in the sent
    // record.
    RecordBytes() : m_bytes(kRecordSize, '\0') {}
    template <class T>
    void Put(int offset, T value)
    {
        // Copies the value's bytes in host order with no alignment or bounds check; the offset
        // must leave sizeof(T) bytes inside the record.
        std::memcpy(m_bytes.data() + offset, &value, sizeof value);
    }
    void PutWave(int base, int entry, int mode, double x, double power)
    {
        // Entry j starts 20 bytes after entry j-1: entry 11 of the line list is at 488 + 220 =
        // 708, its position at 712 and its power at 720.
        Put<int32_t>(base + entry * 20, mode);
        Put<double>(base + entry * 20 + 4, x);
        Put<double>(base + entry * 20 + 12, power);
    }
    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Reads a field of one record in a block of consecutive records; memcpy avoids unaligned reads, as
// doubles sit at offsets such as 28 that are not multiples of 8.
template <class T>
T Field(const QByteArray& records, int record, int offset)
{
    T value;
    std::memcpy(&value, records.constData() + record * kRecordSize + offset, sizeof value);
    return value;
}

// One decoded power-list entry, so tests can compare its fields one by one.
struct Wave
{
    int mode;
    double x;
    double power;
};

Wave WaveAt(const QByteArray& records, int record, int base, int entry)
{
    const int at = base + entry * 20;
    return {Field<int32_t>(records, record, at), Field<double>(records, record, at + 4),
            Field<double>(records, record, at + 12)};
}

// Returns the index of the first differing byte, -1 when the arrays are equal, or the shorter
// length when one is a prefix of the other, so a failing assertion names where a record goes
// wrong.
int FirstDifference(const QByteArray& a, const QByteArray& b)
{
    for (int i = 0; i < qMin(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return i;
    // Example: "ab" against "abc" gives 2, while two equal arrays give -1.
    return a.size() == b.size() ? -1 : qMin(a.size(), b.size());
}

class LayerRecordsTest : public AdapterFixture
{
protected:
    void SetUp() override
    {
        // The base fixture's setup runs first; the singleton values set next override whatever it
        // loaded.
        AdapterFixture::SetUp();
        // With the maximum DA at 10 the power scale MaxDA / 10 is 1, so a layer power such as 60
        // reaches the record unchanged; the byte-layout test sets 8 for a scale of 0.8.
        SystemParam::Instance()->SetMaxDA(10);
        // Keeps the Modbus laser path off so frequency and duty come from the layer; only the
        // Modbus tests switch it on.
        SystemParam::Instance()->SetEnableLayLaser(false);
        // With UseDefault cleared, each layer's own values are sent rather than defaults.
        for (LayerData& layer : table.m_LayerData)
            layer.UseDefault = false;
    }

    LayerData& Layer(int n) { return table.m_LayerData[n]; }

    // Converts the table the way a run does and returns the bytes sent.
    QByteArray Send(MarkType type = MarkType_Work)
    {
        // The mark type chooses the marking speed written at offset 432, so it is set before the
        // download.
        card->SetMarkType(type);
        card->DownLayerParaSub(&table, LayerParamEx::LayerCount);
        return CardExports::LastMarkPara();
    }

    // A fresh table per test; tests edit its layers in place before sending.
    LayerParamEx table;
};
}

TEST_F(LayerRecordsTest, ARecordIsLaidOutByteForByte)
{
    ASSERT_TRUE(Open());
    // The SPI type keeps the layer's waveform number at offset 44 and its duty at 36; other types
    // change these, as the later tests show.
    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_SPI);
    // Makes the power scale k below 8 / 10, so the layer power 40 is sent as 32.
    SystemParam::Instance()->SetMaxDA(8);
    LayerData& l = Layer(5);
    l.Workcount = 3;
    l.Vel = 250;
    l.RedSpeed = 1500;
    l.Powers = 40;
    l.Waveform = 7;
    l.MarkHz = 30;
    l.QpulseWidth = 20;
    l.OpenDelay = -150;
    l.CloseDelay = 120;
    l.TurningDelay = 60;
    l.JumpVel = 3000;
    l.JumpDelay = 400;
    l.MarkDelay = 90;
    l.LaserEditType = 1;
    l.IsEditPower_ListPoint = 1;
    l.IsEditPower_ListLine = 1;
    // Sent as the int32 42 at offset 48, so the fraction is dropped.
    l.ValveElec = 42.9;
    for (int j = 0; j < 20; ++j) {
        l.EditPower_ListLine[j] = QPointF(0, 0);
        l.EditPower_ListPoint[j] = QPointF(0, 0);
    }
    l.EditPower_ListLine[0] = QPointF(9, 9);  // replaced by the ramp-in marker
    l.EditPower_ListLine[1] = QPointF(0.5, 60);
    l.EditPower_ListLine[2] = QPointF(1.5, 80);
    l.EditPower_ListLine[11] = QPointF(2, 30);
    l.EditPower_ListPoint[0] = QPointF(0.25, 100);
    l.EditPower_ListPoint[1] = QPointF(0.75, 20);

    const QByteArray sent = Send();

    // All records of the table are sent although only layer 5 was edited.
    ASSERT_EQ(CardExports::LastMarkParaCount(), 20);
    ASSERT_EQ(sent.size(), 20 * kRecordSize);
    const double k = 8.0 / 10.0;
    RecordBytes expected;
    // Offset 4 carries Workcount, 16 the scaled power, 28 the frequency, 36 the duty and 44 the
    // waveform; the other constants are what the adapter writes for this setup.
    expected.Put<int32_t>(0, 1);
    expected.Put<int32_t>(4, 3);
    expected.Put<double>(8, 0.0);
    expected.Put<double>(16, k * 40);
    expected.Put<double>(28, 30.0);
    expected.Put<double>(36, 20.0);
    expected.Put<int32_t>(44, 7);
    expected.Put<int32_t>(48, 42);
    expected.Put<double>(52, 20.0);
    expected.Put<double>(60, 1.0);
    expected.Put<int32_t>(68, 200);
    expected.Put<int32_t>(72, 20);
    expected.Put<int32_t>(76, 20);
    expected.Put<double>(88, 4095.0);
    expected.Put<int32_t>(96, 100);
    // Offset 100 holds the record's own layer index, here 5.
    expected.Put<int32_t>(100, 5);
    // Vel, not RedSpeed, is the speed of a work run; jump speed, jump, mark and turning delays,
    // then open and close delays follow up to 464, the open delay keeping its sign.
    expected.Put<double>(432, 250.0);
    expected.Put<double>(440, 3000.0);
    expected.Put<int32_t>(448, 400);
    expected.Put<int32_t>(452, 90);
    expected.Put<int32_t>(456, 60);
    expected.Put<int32_t>(460, -150);
    expected.Put<int32_t>(464, 120);
    expected.Put<int32_t>(480, 180);
    // The int32 just before the line list (484) and the one just before the point list (888) are 1
    // here, where both edit flags are set.
    expected.Put<int32_t>(484, 1);
    // Every unused entry of both lists is mode 1 with position -1 and power 0.
    for (int j = 0; j < 20; ++j) {
        expected.PutWave(kLineWave, j, 1, -1.0, 0);
        expected.PutWave(kPointWave, j, 1, -1.0, 0);
    }
    // Entry 0 of the line list becomes the -2 marker whatever the layer held there (9, 9), and
    // entry 10 becomes the -3 marker; kept entries carry power times k, e.g. 60 * 0.8 = 48.
    expected.PutWave(kLineWave, 0, 1, -2.0, 0);
    expected.PutWave(kLineWave, 1, 1, 0.5, k * 60);
    expected.PutWave(kLineWave, 2, 1, 1.5, k * 80);
    expected.PutWave(kLineWave, 10, 1, -3.0, 0);
    expected.PutWave(kLineWave, 11, 1, 2.0, k * 30);
    expected.Put<int32_t>(888, 1);
    expected.PutWave(kPointWave, 0, 1, 0.25, k * 100);
    expected.PutWave(kPointWave, 1, 1, 0.75, k * 20);
    // The list at 1296 is expected with mode 0 and position -1 in its first entry.
    expected.PutWave(1296, 0, 0, -1.0, 0);

    // Only record 5 is compared, so the other 19 records are not checked byte for byte here.
    const QByteArray record = sent.mid(5 * kRecordSize, kRecordSize);
    EXPECT_EQ(FirstDifference(record, expected.Bytes()), -1);
    // One download enters the marking environment, sends all 20 records in a single call and
    // leaves again.
    EXPECT_EQ(CardCalls(), (QStringList{"TQ_Enter_MarkEnv()", "TQ_SetMarkPara(20)", "TQ_Lever_MarkEnv()"}));
}

TEST_F(LayerRecordsTest, FrequencyIsAlwaysKilohertzAndTheDutyFollowsTheLaserType)
{
    // Each row gives laser type, pulse-width mode, the layer's MarkHz and QpulseWidth, the
    // expected record frequency and duty, and the QpulseWidth the table holds afterwards.
    const struct {
        MarkCardType type;
        int pulseWidthType;
        double hz;
        double pulse;
        double frequency;
        double duty;
        double tableAfter;
    } cases[] = {
        {MarkCard_YLR, 0, 20000, 30, 20.0, 30, 30},
        {MarkCard_YAG, 0, 20000, 30, 20.0, 30, 30},
        {MarkCard_YLM, 0, 5000, 30, 5.0, 30, 30},
        {MarkCard_FIBER, 0, 20, 30, 20.0, 50, 50},
        {MarkCard_FIBER, 1, 20, 30, 20.0, 50, 50},
        {MarkCard_SPI, 1, 20, 100, 20.0, 200, 100},
        {MarkCard_EP, 0, 40, 12.5, 40.0, 12.5, 12.5},
        {MarkCard_Other, 1, 10, 10, 10.0, 10, 10},
    };
    // The rows share the card and table; each overwrites layer 2 before its own download.
    card->OpenCard();
    // YLR, YAG and YLM rows divide MarkHz by 1000 (20000 gives 20.0), the others pass it as given.
    // FIBER forces a duty of 50 and writes it back into the table, SPI in pulse mode 1 sends twice
    // the pulse (100 gives 200) but leaves the table at 100, EP and Other pass it unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " pulse mode " << c.pulseWidthType);
        MarkingMParam_TQ::Instance()->SetMarkCardType(c.type);
        GlassParam::Instance()->SetQPulseWidthType(c.pulseWidthType);
        Layer(2).MarkHz = c.hz;
        Layer(2).QpulseWidth = c.pulse;
        const QByteArray sent = Send();
        EXPECT_DOUBLE_EQ(Field<double>(sent, 2, 28), c.frequency);
        EXPECT_DOUBLE_EQ(Field<double>(sent, 2, 36), c.duty);
        // Checks whether the conversion rewrote the caller's table, not only the record.
        EXPECT_DOUBLE_EQ(Layer(2).QpulseWidth, c.tableAfter);
    }
}

TEST_F(LayerRecordsTest, WaveformNumberAndMarkingSpeedDependOnLaserAndRun)
{
    Layer(1).Waveform = 7;
    Layer(1).Vel = 300;
    Layer(1).RedSpeed = 2500;
    card->OpenCard();
    // FIBER with IPG type 0 sends -1 in place of waveform 7, while FIBER with IPG type 1, YLR and
    // SPI keep 7. A work run marks at Vel (300); red-light and border runs use RedSpeed (2500).
    const struct {
        MarkCardType type;
        int ipg;
        MarkType run;
        int wave;
        double speed;
    } cases[] = {
        {MarkCard_FIBER, 0, MarkType_Work, -1, 300},
        {MarkCard_FIBER, 1, MarkType_RedLight, 7, 2500},
        {MarkCard_YLR, 0, MarkType_Border, 7, 2500},
        {MarkCard_SPI, 0, MarkType_Work, 7, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " run " << c.run);
        MarkingMParam_TQ::Instance()->SetMarkCardType(c.type);
        // The IPG type is set on every row, so no row inherits it from the row before.
        MarkingMParam_TQ::Instance()->SetIPG100WType(FilberLaserType(c.ipg));
        const QByteArray sent = Send(c.run);
        EXPECT_EQ(Field<int32_t>(sent, 1, 44), c.wave);
        EXPECT_DOUBLE_EQ(Field<double>(sent, 1, 432), c.speed);
    }
}

TEST_F(LayerRecordsTest, ShortStepsEndAWaveListAndTheRampsKeepTheirMarkers)
{
    LayerData& l = Layer(0);
    for (int j = 0; j < 20; ++j) {
        l.EditPower_ListPoint[j] = QPointF(0.5, 10 + j);
        l.EditPower_ListLine[j] = QPointF(0, 0);
    }
    // A position this close to zero counts as an end: entry 3 is sent as -1 with power 0, yet
    // entry 4 after it keeps its 0.5.
    l.EditPower_ListPoint[3] = QPointF(0.00005, 70);
    l.EditPower_ListLine[1] = QPointF(1, 50);
    l.EditPower_ListLine[2] = QPointF(2, 60);
    l.EditPower_ListLine[11] = QPointF(3, 40);
    l.EditPower_ListLine[12] = QPointF(-0.00009, 40);  // rounds toward zero: an end
    card->OpenCard();
    const QByteArray sent = Send();

    const Wave p3 = WaveAt(sent, 0, kPointWave, 3);
    EXPECT_EQ(p3.x, -1.0);
    EXPECT_EQ(p3.power, 0.0);
    EXPECT_EQ(WaveAt(sent, 0, kPointWave, 4).x, 0.5);
    // Expected line positions: -2 and -3 at entries 0 and 10 are the ramp markers, entries 1, 2
    // and 11 keep their values, and the zero entries and the near-zero entry 12 become -1.
    const double lineX[20] = {-2, 1, 2, -1, -1, -1, -1, -1, -1, -1, -3, 3, -1, -1, -1, -1, -1, -1, -1, -1};
    for (int j = 0; j < 20; ++j)
        EXPECT_EQ(WaveAt(sent, 0, kLineWave, j).x, lineX[j]) << "entry " << j;
    // 60 arrives unchanged because SetUp left the power scale at 1; the marker at entry 0 carries
    // no power.
    EXPECT_EQ(WaveAt(sent, 0, kLineWave, 2).power, 60.0);
    EXPECT_EQ(WaveAt(sent, 0, kLineWave, 0).power, 0.0);
}

TEST_F(LayerRecordsTest, ModbusLaserTimingNeverSendsAnInfinity)
{
    ASSERT_TRUE(Open());
    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_SPI);
    Layer(0).MarkHz = 30;
    Layer(0).QpulseWidth = 25;
    // Waveform 2 is the only complete entry; waveform 3 has no pulse width and 4 no peak power,
    // feeding the fallback rows.
    table.m_QCWWave[2].MeanPower = 60;
    table.m_QCWWave[2].Peck = 500;
    table.m_QCWWave[2].PulseWidth = 2;
    table.m_QCWWave[3].PulseWidth = 0;
    table.m_QCWWave[4].Peck = 0;
    // From the waveform, frequency is MeanPower / (PulseWidth * Peck / 1000) / 1000 = 60 / 1 /
    // 1000 = 0.06 with duty 100. A waveform out of range, negative, or with zero pulse width or
    // peak falls back to the layer's 30 with duty 50; without auto calculation, an installed laser
    // or the enable switch, the layer's 30 and 25 go through.
    const struct {
        const char* name;
        bool enabled;
        bool installed;
        bool autoCalc;
        int wave;
        double frequency;
        double duty;
    } cases[] = {
        {"from the waveform", true, true, true, 2, (60 / (2 * 500 / 1000.0)) / 1000.0, 100},
        {"waveform outside the table", true, true, true, 20, 30, 50},
        {"negative waveform", true, true, true, -1, 30, 50},
        {"no pulse width", true, true, true, 3, 30, 50},
        {"no peak power", true, true, true, 4, 30, 50},
        {"laser times nothing", true, true, false, 2, 30, 25},
        {"no Modbus laser present", true, false, true, 2, 30, 25},
        {"Modbus laser switched off", false, true, true, 2, 30, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake laser lives only while the optional holds it and is destroyed at the end of
        // each row, so an uninstalled row has none.
        std::optional<FakeModbusLaser> laser;
        if (c.installed) {
            laser.emplace();
            laser->autoCalc = c.autoCalc;
        }
        SystemParam::Instance()->SetEnableLayLaser(c.enabled);
        // Only layer 0 changes, but the loop below checks all 20 records, so no fallback path may
        // leave an infinity or NaN in any layer's frequency or duty.
        Layer(0).Waveform = c.wave;
        const QByteArray sent = Send();
        EXPECT_DOUBLE_EQ(Field<double>(sent, 0, 28), c.frequency);
        EXPECT_DOUBLE_EQ(Field<double>(sent, 0, 36), c.duty);
        for (int i = 0; i < 20; ++i) {
            EXPECT_TRUE(std::isfinite(Field<double>(sent, i, 28)));
            EXPECT_TRUE(std::isfinite(Field<double>(sent, i, 36)));
        }
    }
}

TEST_F(LayerRecordsTest, ModbusLaserDotsDwellForTheirWaveformsPulse)
{
    FakeModbusLaser laser;
    laser.autoCalc = true;
    SystemParam::Instance()->SetEnableLayLaser(true);
    // Waveform w gets a pulse width of w + 0.5, so each row's dwell shows which waveform was read.
    for (int w = 0; w < LayerParamEx::WaveCount; ++w)
        table.m_QCWWave[w].PulseWidth = w + 0.5;
    Layer(6).OpenDelay = 30;
    card->OpenCard();
    const struct {
        int wave;
        double dwell;
    } cases[] = {{5, 5.5 * 1000 + 30}, {15, 15.5 * 1000 + 30}, {0, 0.5 * 1000 + 30}, {16, 0.5 * 1000 + 30},
                 {-3, 0.5 * 1000 + 30}};
    // Waveforms 16 and -3 are taken as waveform 0 and get 0.5 * 1000 + 30 = 530.
    for (const auto& c : cases) {
        Layer(6).Waveform = c.wave;
        // Cleared per row so CallsOf sees only this row's dot.
        CardExports::ClearCalls();
        // The time 2.0 passed here is overridden: the dwell is the waveform's pulse width times
        // 1000 plus the layer's open delay, e.g. 5.5 * 1000 + 30 = 5530 for waveform 5.
        card->AddMarkPoint(table, 6, DOT3{1, 1, 0}, 2.0);
        EXPECT_EQ(CardExports::CallsOf("TQ_MarkDot"),
                  QStringList{QStringLiteral("TQ_MarkDot(1,1,1,%1,6)").arg(c.dwell)})
            << "waveform " << c.wave;
    }
}

TEST_F(LayerRecordsTest, EmptyDownloadStillReachesTheCardAndAClosedCardGetsNothing)
{
    // The card is not open yet, so this download sends nothing at all.
    card->DownLayerParaSub(&table, 20);
    EXPECT_TRUE(CardCalls().isEmpty());

    card->OpenCard();
    CardExports::ClearCalls();
    // A count of zero still runs the whole enter, set, leave sequence with an empty block.
    card->DownLayerParaSub(&table, 0);
    EXPECT_EQ(CardCalls(), (QStringList{"TQ_Enter_MarkEnv()", "TQ_SetMarkPara(0)", "TQ_Lever_MarkEnv()"}));
}

TEST_F(LayerRecordsTest, AListOfLayersAlwaysMarksAtMarkSpeedAndHasNoYlrWaveform)
{
    card->OpenCard();
    // A table download in a red-light run would send RedSpeed; the QVector overload still sends
    // Vel, 350.
    card->SetMarkType(MarkType_RedLight);
    // Both entries copy layer 0; passing the vector lets the FIBER row's duty rewrite land in
    // layers[1].
    QVector<LayerData> layers(2, Layer(0));
    layers[0].Vel = 350;
    layers[0].RedSpeed = 1200;
    layers[0].Waveform = 4;
    layers[1].QpulseWidth = 35;
    // YLR, YLM and FIBER send waveform -1 while SPI keeps 4; only FIBER rewrites the second
    // layer's QpulseWidth, from 35 to 50.
    const struct {
        MarkCardType type;
        int wave;
        double tableDuty;
    } cases[] = {{MarkCard_YLR, -1, 35}, {MarkCard_YLM, -1, 35}, {MarkCard_SPI, 4, 35}, {MarkCard_FIBER, -1, 50}};
    for (const auto& c : cases) {
        MarkingMParam_TQ::Instance()->SetMarkCardType(c.type);
        card->DownLayerParaSub(layers);
        const QByteArray sent = CardExports::LastMarkPara();
        // The vector's two entries give two records, not LayerCount.
        ASSERT_EQ(CardExports::LastMarkParaCount(), 2);
        EXPECT_DOUBLE_EQ(Field<double>(sent, 0, 432), 350.0);
        EXPECT_EQ(Field<int32_t>(sent, 0, 44), c.wave) << "type " << c.type;
        EXPECT_DOUBLE_EQ(layers[1].QpulseWidth, c.tableDuty) << "type " << c.type;
    }
}

// The card library reads laser delays in 1/nLaserDelayZoom µs: a record
// carries the layer's µs times the factor the card settings give.
TEST_F(LayerRecordsTest, LaserDelaysFollowTheCardsDelayFactor)
{
    ASSERT_TRUE(Open());
    Layer(2).OpenDelay = -150;
    Layer(2).CloseDelay = 120;
    // Large enough that any factor above 1 overflows int32: 1500000000 * 2 = 3000000000 exceeds
    // 2147483647, so the record holds INT32_MAX.
    Layer(3).OpenDelay = 1500000000;
    const QByteArray plain = Send();
    // The baseline is taken before any settings file is written, with a factor of 1.
    ASSERT_EQ(Field<int32_t>(plain, 2, 460), -150);
    ASSERT_EQ(Field<int32_t>(plain, 2, 464), 120);
    struct Row {
        const char* name;
        QByteArray value; // empty: no key
        int zoom;
    };
    // Expected factors: a missing key, 0 and non-numeric text give 1, "3" gives 3 and "2.7" is
    // truncated to 2.
    const Row rows[] = {{"no key", "", 1}, {"3", "3", 3}, {"a decimal", "2.7", 2},
                        {"0", "0", 1},     {"no number", "x", 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty value writes the section with no key at all.
        const QByteArray key = row.value.isEmpty() ? QByteArray() : "nLaserDelayZoom=" + row.value + "\n";
        // Each row rewrites the file before its download, so the factor is read again per download
        // and no row depends on the previous one.
        ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", "[LASER]\n" + key));
        const QByteArray sent = Send();
        EXPECT_EQ(Field<int32_t>(sent, 2, 460), -150 * row.zoom);
        EXPECT_EQ(Field<int32_t>(sent, 2, 464), 120 * row.zoom);
        EXPECT_EQ(Field<int32_t>(sent, 3, 460), row.zoom == 1 ? 1500000000 : INT32_MAX) << "kept within the int";
        // Nothing else of the records changes.
        QByteArray same = sent;
        // Copies the baseline's two delay fields back into every record; any other changed byte
        // then shows as a difference.
        for (int record = 0; record < LayerParamEx::LayerCount; ++record)
            for (int offset : {460, 464})
                same.replace(record * kRecordSize + offset, 4, plain.mid(record * kRecordSize + offset, 4));
        EXPECT_EQ(FirstDifference(same, plain), -1);
    }
}

// A line per layer at every run: for whoever switches the category on, not
// for the console of every run.
TEST_F(LayerRecordsTest, LayerLinesReachTheDebugOutputOnlyWhenTheirCategoryIsOn)
{
    // The off pass runs first: the filter rule set in the on pass is not reset inside the loop, so
    // the order matters.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        const DebugOutput debug;
        if (on)
            QLoggingCategory::setFilterRules(QStringLiteral("orbisk.card.layers.debug=true"));
        Send();
        // One line beginning with "Fre: " per layer is expected, 20 with the category on and none
        // with it off.
        EXPECT_EQ(debug.CountStartingWith("Fre: "), on ? LayerParamEx::LayerCount : 0);
    }
}
