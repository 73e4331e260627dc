/*
 * Checks LayerParamEx, a table of 20 layers and 16 QCW waveforms, and the global default
 * LayerData. Save writes one value per line in the version 4 layout and must match a fixture byte
 * for byte. Read parses that text and the older version 0 to 3 layouts, and zeroes fields whose
 * lines are damaged or missing. The default layer lives in ini/DefaultLayerParam.ini.
 * SetDefaultLatyerData writes it, InitLayerData and ReadDefaultLayerData reload it, and each newly
 * built LayerData or table copies it. SetUp turns on the error log and reloads the default before
 * each test.
 */
#include "LayerParamEx.h"
#include "ProgramDirFixture.h"
#include "SystemParam.h"
#include "WorkerThreads.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <atomic>

namespace {
// Reads a file from the test data directory. A missing file records a failure but returns empty
// bytes, so the test goes on and fails at its comparisons.
QByteArray Fixture(const QString& name)
{
    QFile file(QStringLiteral(ORBISK_BASE_TEST_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString();
    return file.readAll();
}

// What the canvas hands the block reader: the text from 16 characters behind
// the begin marker up to the end marker.
QString BlockText(const QByteArray& document)
{
    // The marker is 15 characters long, so adding 16 also skips the character after it. The length
    // stops just before the end marker. For example, begin 0 and end 100 give mid(16, 84), which
    // covers characters 16 to 99.
    const QString text = QString::fromUtf8(document);
    const int begin = text.indexOf(QStringLiteral("LayerParamExBeg"));
    const int end = text.indexOf(QStringLiteral("LayerParamExEnd"));
    return text.mid(begin + 16, end - begin - 16);
}

// Writes the table through a UTF-8 QTextStream into a byte array. flush is needed because the
// stream buffers, and without it the bytes could be incomplete.
QByteArray Saved(const LayerParamEx& table)
{
    QByteArray bytes;
    QTextStream out(&bytes);
    out.setCodec("UTF-8");
    table.Save(out);
    out.flush();
    return bytes;
}

// Every test starts from the built-in default layer (no default-layer file).
class LayerParamTest : public ProgramDirFixture
{
protected:
    // With no default-layer file in the fresh directory, InitLayerData leaves the built-in
    // default. Each table and layer a test creates starts from it.
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        ASSERT_TRUE(WriteFile("ini/uisetting.ini", "[LOG]\nErrorLog=1\n"));
        SystemParam::Init();
        LayerData::InitLayerData();
    }
};
}

TEST_F(LayerParamTest, VersionFourBlockIsWrittenExactlyAsTheFixture)
{
    LayerParamEx table;
    LayerData* layer = nullptr;
    // The pointer form of GetLayerData points into the table, so the edits below change the
    // table's own layer 3.
    table.GetLayerData(3, layer);
    layer->Name = QString::fromUtf8("切割 Pen 3");
    layer->Vel = 1234.5;
    layer->Powers = 87.25;
    layer->QpulseWidth = 1e-07;
    layer->OpenDelay = -150;
    layer->UseDefault = false;
    layer->EnableWob = true;
    layer->Acc = 800;
    layer->RedSpeed = 1500;
    layer->m_DefaultStr01 = QStringLiteral("tail");
    // Values 6 significant digits hold: written as every stored block has them.
    layer->MarkHz = 5368630;
    layer->EditPower_ListLine[19] = QPointF(2.5, 33.3333);
    table.GetLayerData(19, layer);
    layer->Workcount = 3;
    layer->JumpVel = 6000;
    layer->m_DefaultInt04 = -7;
    layer->m_DefaultDB04 = 0.125;
    layer->MoveCrd04 = 9;
    // Copied with the layer but never written.
    table.GetLayerData(0, layer);
    layer->m_DefaultInt00 = 5;
    layer->m_DefaultDB00 = 9.5;
    table.m_QCWWave[0].LaserMode = 1;
    table.m_QCWWave[0].MeanPower = 75.5;
    table.m_QCWWave[15].EyeDelay = 12.75;
    table.m_QCWWave[15].PWM = 33;

    const QByteArray expected = Fixture("layer_block_v4.txt");
    const QByteArray actual = Saved(table);
    // The line count is checked first, so a layout shift fails at once. The per-line loop then
    // names the first line that differs, before the whole-bytes comparison.
    ASSERT_EQ(actual.count('\n'), 2643);
    const QList<QByteArray> want = expected.split('\n');
    const QList<QByteArray> got = actual.split('\n');
    for (int i = 0; i < qMin(want.size(), got.size()); ++i)
        ASSERT_EQ(got[i].toStdString(), want[i].toStdString()) << "line " << i + 1;
    EXPECT_EQ(actual, expected);
}

TEST_F(LayerParamTest, VersionFourBlockReadsBackEverySavedField)
{
    QString text = BlockText(Fixture("layer_block_v4.txt"));
    LayerParamEx table;
    LayerData* own = nullptr;
    // These fields are not in the block. They are set on the reading table to show that Read
    // leaves them alone.
    table.GetLayerData(3, own);
    own->m_DefaultInt01 = 41;
    own->m_DefaultDB02 = 4.5;
    table.Read(text);

    const LayerData& layer = table.m_LayerData[3];
    EXPECT_EQ(layer.Name, QString::fromUtf8("切割 Pen 3"));
    EXPECT_EQ(layer.ColorR, 255);
    EXPECT_EQ(layer.ColorG, 128);
    EXPECT_EQ(layer.ColorB, 64);
    EXPECT_DOUBLE_EQ(layer.Vel, 1234.5);
    EXPECT_DOUBLE_EQ(layer.QpulseWidth, 1e-07);
    EXPECT_DOUBLE_EQ(layer.MarkHz, 5368630);
    EXPECT_EQ(layer.OpenDelay, -150);
    EXPECT_EQ(layer.Acc, 800);
    EXPECT_FALSE(layer.UseDefault);
    EXPECT_TRUE(layer.EnableWob);
    EXPECT_DOUBLE_EQ(layer.RedSpeed, 1500);
    EXPECT_EQ(layer.m_DefaultStr01, QStringLiteral("tail"));
    EXPECT_EQ(layer.EditPower_ListLine[19], QPointF(2.5, 33.3333));
    EXPECT_EQ(layer.EditPower_ListLine[11], QPointF(10, 30));
    EXPECT_EQ(layer.EditPower_ListPoint[3], QPointF(20, 0));
    // Not part of the block: the reading table keeps its own.
    EXPECT_EQ(layer.m_DefaultInt01, 41);
    EXPECT_DOUBLE_EQ(layer.m_DefaultDB02, 4.5);

    const LayerData& last = table.m_LayerData[19];
    EXPECT_EQ(last.Workcount, 3);
    EXPECT_DOUBLE_EQ(last.JumpVel, 6000);
    EXPECT_EQ(last.m_DefaultInt04, -7);
    EXPECT_DOUBLE_EQ(last.m_DefaultDB04, 0.125);
    EXPECT_EQ(last.MoveCrd04, 9);
    EXPECT_EQ(table.m_QCWWave[0].LaserMode, 1);
    EXPECT_DOUBLE_EQ(table.m_QCWWave[0].MeanPower, 75.5);
    EXPECT_DOUBLE_EQ(table.m_QCWWave[15].EyeDelay, 12.75);
    EXPECT_DOUBLE_EQ(table.m_QCWWave[15].PWM, 33);

    // And the table writes the same block again.
    EXPECT_EQ(Saved(table), Fixture("layer_block_v4.txt"));
}

// What the layer panel and its dialogs take with more digits than the 6 a
// text stream writes (speeds up to 100000 and frequencies up to 10,000,000
// with 2 decimals, a jump length with 3) reads back as typed, from the
// document's block and from the default layer file alike.
TEST_F(LayerParamTest, NumbersOfMoreThanSixDigitsReadBackAsTyped)
{
    // Each row pairs the exact text Save must write with a double member of LayerData, reached
    // through a member pointer, and the value typed into it.
    struct Row {
        const char* line;
        double LayerData::*field;
        double value;
    };
    const Row rows[] = {
        {"12345.67", &LayerData::Vel, 12345.67},
        {"99999.99", &LayerData::RedSpeed, 99999.99},
        {"65432.1", &LayerData::JumpVel, 65432.1},
        {"1234567.89", &LayerData::MarkHz, 1234567.89},
        {"9999999.99", &LayerData::QpulseWidth, 9999999.99},
        {"1234.567", &LayerData::dbJumpDelayMaxLen, 1234.567},
        {"0.001234567", &LayerData::WobSpace, 0.001234567},
    };
    LayerData typed;
    for (const Row& row : rows)
        typed.*row.field = row.value;
    typed.EditPower_ListLine[4] = QPointF(12.3456789, 33.33);
    LayerParamEx table;
    table.SetLayerData(3, typed);
    table.m_QCWWave[2].PWMFRE = 123456.78;

    const QByteArray block = Saved(table);
    const QList<QByteArray> lines = block.split('\n');
    // The written line must equal the typed text exactly, with no rounding to six digits and no
    // trailing zeros.
    for (const Row& row : rows)
        EXPECT_TRUE(lines.contains(row.line)) << row.line;
    EXPECT_TRUE(lines.contains("12.3456789"));
    EXPECT_TRUE(lines.contains("123456.78"));

    LayerParamEx reread;
    QString text = BlockText(block);
    reread.Read(text);
    for (const Row& row : rows)
        EXPECT_EQ(reread.m_LayerData[3].*row.field, row.value) << row.line;
    EXPECT_EQ(reread.m_LayerData[3].EditPower_ListLine[4], QPointF(12.3456789, 33.33));
    EXPECT_EQ(reread.m_QCWWave[2].PWMFRE, 123456.78);

    // The same values go through the default-layer file: they are written by SetDefaultLatyerData
    // and reloaded by InitLayerData.
    ASSERT_TRUE(LayerData::SetDefaultLatyerData(typed));
    LayerData::InitLayerData();
    for (const Row& row : rows)
        EXPECT_EQ(LayerData::GetDefaultLayerData()->*row.field, row.value) << row.line;
}

// Blocks of older versions, each with distinct values per layer.
class OldLayerBlockTest : public LayerParamTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(OldLayerBlockTest, ReadsEveryLayerInItsVersionsLayout)
{
    const int version = GetParam();
    QString text = BlockText(Fixture(QStringLiteral("layer_block_v%1.txt").arg(version)));
    LayerParamEx table;
    // Sentinel values are set in each waveform before Read. Fields that an old layout does not
    // contain must keep them, which shows Read does not overwrite them.
    for (LYQCWWave& wave : table.m_QCWWave) {
        wave.PowerUsed = -1;
        wave.PWMFRE = -2;
        wave.LaserMode = 7;
    }
    table.Read(text);

    for (int i = 0; i < LayerParamEx::LayerCount; ++i) {
        SCOPED_TRACE(i);
        const LayerData& layer = table.m_LayerData[i];
        EXPECT_EQ(layer.ColorR, i);
        EXPECT_EQ(layer.ColorG, 100 + i);
        EXPECT_EQ(layer.Name, QStringLiteral("v%1 L%2").arg(version).arg(i));
        EXPECT_EQ(layer.Workcount, i + 1);
        EXPECT_DOUBLE_EQ(layer.Vel, 100.25 + i);
        EXPECT_EQ(layer.Waveform, i % 16);
        EXPECT_EQ(layer.EditPower_ListLine[12], QPointF(5, 0));
        EXPECT_EQ(layer.m_DefaultStr01, QStringLiteral("end%1").arg(i));
        EXPECT_DOUBLE_EQ(layer.RedSpeed, i == 2 ? layer.Vel : 300 + i);
        EXPECT_EQ(layer.Acc, 500);
        EXPECT_EQ(layer.UseDefault, i == 5);
    }

    for (int w = 0; w < LayerParamEx::WaveCount; ++w) {
        SCOPED_TRACE(w);
        const LYQCWWave& wave = table.m_QCWWave[w];
        // Waveform lines exist from version 2 on. Before that, mean power, peck and pulse width
        // come out as 60, 500 and 2. PowerUsed is read only from version 3.
        EXPECT_DOUBLE_EQ(wave.MeanPower, version >= 2 ? 10 + w : 60);
        EXPECT_DOUBLE_EQ(wave.Peck, version >= 2 ? 600 + w : 500);
        EXPECT_DOUBLE_EQ(wave.PulseWidth, version >= 2 ? 3 + w * 0.5 : 2);
        EXPECT_DOUBLE_EQ(wave.PowerUsed, version >= 3 ? 80 + w : -1);
        // PWMFRE and LaserMode are in none of the versions 0 to 3, so the sentinels survive in all
        // four.
        EXPECT_DOUBLE_EQ(wave.PWMFRE, -2);
        EXPECT_EQ(wave.LaserMode, 7);
    }
}

// Runs the test once per old layout, loading layer_block_v0.txt to layer_block_v3.txt.
INSTANTIATE_TEST_SUITE_P(Versions, OldLayerBlockTest, ::testing::Values(0, 1, 2, 3));

TEST_F(LayerParamTest, DamagedBlockReadsAsZerosWithoutFailing)
{
    QString text = BlockText(Fixture("layer_block_v4.txt"));
    QStringList lines = text.split('\n');
    const int layer0 = 1 + 16 * 10;  // behind the version line and the waveform records
    lines[layer0 + 5] = QStringLiteral("fast");  // Vel
    lines[layer0 + 4] = QStringLiteral("2.5");   // Workcount: not an integer
    // Keeps 161 + 1240 + 4 lines: the header, layers 0 to 9 at 124 lines each, and the first four
    // lines of layer 10, ending with its Name.
    text = lines.mid(0, layer0 + 124 * 10 + 4).join('\n');  // cut behind layer 10's Name
    LayerParamEx table;
    table.Read(text);

    // An unparseable Vel and a non-integer Workcount read as 0. The neighbouring Powers line still
    // reads correctly.
    EXPECT_DOUBLE_EQ(table.m_LayerData[0].Vel, 0);
    EXPECT_EQ(table.m_LayerData[0].Workcount, 0);
    EXPECT_DOUBLE_EQ(table.m_LayerData[0].Powers, 50);
    EXPECT_EQ(table.m_LayerData[9].Name, QString::fromUtf8("层参数"));
    EXPECT_EQ(table.m_LayerData[10].Name, QString::fromUtf8("层参数"));
    EXPECT_EQ(table.m_LayerData[10].Workcount, 0);
    // Layer 19 has no lines at all. Read leaves it with an empty name, zero numbers and UseDefault
    // false, not with the built-in default values.
    const LayerData& gone = table.m_LayerData[19];
    EXPECT_EQ(gone.Name, QString());
    EXPECT_DOUBLE_EQ(gone.Vel, 0);
    EXPECT_DOUBLE_EQ(gone.RedSpeed, 0);
    EXPECT_FALSE(gone.UseDefault);
}

TEST_F(LayerParamTest, NewTableEqualsTheGlobalDefaultExceptItsColours)
{
    LayerData standard;
    standard.Vel = 777;
    standard.Name = QStringLiteral("std");
    standard.UseDefault = false;
    ASSERT_TRUE(LayerData::SetDefaultLatyerData(standard));

    // The default is replaced before construction, so each layer copies Vel, Name and UseDefault
    // from it. Only the colour is then taken per index from GetDefultColor.
    const LayerParamEx table;
    const int grey[] = {7, 15, 16, 17, 18, 19};
    for (int i = 0; i < LayerParamEx::LayerCount; ++i) {
        SCOPED_TRACE(i);
        const LayerData& layer = table.m_LayerData[i];
        EXPECT_DOUBLE_EQ(layer.Vel, 777);
        EXPECT_EQ(layer.Name, QStringLiteral("std"));
        EXPECT_FALSE(layer.UseDefault);
        const QColor expected = LayerParamEx::GetDefultColor(i);
        EXPECT_EQ(QColor(layer.ColorR, layer.ColorG, layer.ColorB), expected);
        // Indices 7 and 15 to 19 get the grey colour (50, 50, 50).
        if (std::find(std::begin(grey), std::end(grey), i) != std::end(grey)) {
            EXPECT_EQ(expected, QColor(50, 50, 50));
        }
    }
    EXPECT_EQ(LayerParamEx::GetDefultColor(1), QColor(0, 255, 128));
    // Indices outside 0 to 19 also give grey.
    EXPECT_EQ(LayerParamEx::GetDefultColor(-1), QColor(50, 50, 50));
    EXPECT_EQ(LayerParamEx::GetDefultColor(20), QColor(50, 50, 50));
}

TEST_F(LayerParamTest, BuiltInLayerBeforeAnyDefault)
{
    // With the default pointer cleared, the constructor uses its built-in values. The pointer is
    // restored straight after building, so later code and tests see the default again.
    LayerData* saved = LayerData::m_pLayerDataDefault;
    LayerData::m_pLayerDataDefault = nullptr;
    const LayerData layer;
    LayerData::m_pLayerDataDefault = saved;

    EXPECT_EQ(layer.Name, QString::fromUtf8("层参数"));
    EXPECT_DOUBLE_EQ(layer.QpulseWidth, 0.001);
    EXPECT_EQ(layer.OpenDelay, -200);
    EXPECT_EQ(layer.SetPointTime, 10000);
    EXPECT_TRUE(layer.UseDefault);
    EXPECT_EQ(layer.EditPower_ListPoint[1], QPointF(10, 60));
    EXPECT_EQ(layer.EditPower_ListPoint[4], QPointF(0, 0));
    EXPECT_EQ(layer.EditPower_ListLine[2], QPointF(20, 50));
    EXPECT_EQ(layer.EditPower_ListLine[10], QPointF(0, 50));
}

TEST_F(LayerParamTest, LayerNumbersOutsideTheTableReadLayerZeroAndWriteNothing)
{
    LayerParamEx table;
    table.m_LayerData[0].Name = QStringLiteral("zero");
    LayerData incoming;
    incoming.Name = QStringLiteral("stray");

    // For -1, 20 and 1000, every GetLayerData overload returns layer 0 (a copy, or layer 0's
    // address), and SetLayerData changes nothing.
    for (int n : {-1, 20, 1000}) {
        SCOPED_TRACE(n);
        LayerData copy;
        table.GetLayerData(n, copy);
        EXPECT_EQ(copy.Name, QStringLiteral("zero"));
        const LayerParamEx& constTable = table;
        constTable.GetLayerData(n, copy);
        EXPECT_EQ(copy.Name, QStringLiteral("zero"));
        LayerData* inPlace = nullptr;
        table.GetLayerData(n, inPlace);
        EXPECT_EQ(inPlace, &table.m_LayerData[0]);
        table.SetLayerData(n, incoming);
    }
    for (const LayerData& layer : table.m_LayerData)
        EXPECT_NE(layer.Name, QStringLiteral("stray"));
    // 19 is the last valid index, so this write takes effect.
    table.SetLayerData(19, incoming);
    EXPECT_EQ(table.m_LayerData[19].Name, QStringLiteral("stray"));
}

TEST_F(LayerParamTest, DefaultLayerFileIsWrittenInLayerLineOrderAndReadBack)
{
    LayerData layer;
    layer.Name = QString::fromUtf8("默认");
    layer.Vel = 321.5;
    layer.RedSpeed = 2500;
    layer.Acc = 600;
    layer.EditPower_ListPoint[0] = QPointF(1.5, 2.25);
    // Setting the default writes the file, which must match the fixture byte for byte.
    ASSERT_TRUE(LayerData::SetDefaultLatyerData(layer));
    EXPECT_EQ(ReadFile("ini/DefaultLayerParam.ini"), Fixture("DefaultLayerParam.ini"));

    LayerData* standard = LayerData::GetDefaultLayerData();
    // Reloading fills the same object instead of replacing it, so pointers taken earlier from
    // GetDefaultLayerData stay valid and see the new values.
    LayerData::InitLayerData();
    EXPECT_EQ(LayerData::GetDefaultLayerData(), standard) << "the default keeps its address";
    EXPECT_EQ(standard->Name, QString::fromUtf8("默认"));
    EXPECT_DOUBLE_EQ(standard->Vel, 321.5);
    EXPECT_DOUBLE_EQ(standard->RedSpeed, 2500);
    EXPECT_EQ(standard->Acc, 600);
    EXPECT_EQ(standard->EditPower_ListPoint[0], QPointF(1.5, 2.25));
    EXPECT_TRUE(ErrorLogLines().isEmpty());
}

TEST_F(LayerParamTest, ShortDefaultLayerFileReadsZerosAndIsNoted)
{
    // The five lines fill ColorR, ColorG, ColorB, Name and Workcount. Every later field reads as 0
    // or false, except RedSpeed, which comes out as 2000.
    ASSERT_TRUE(WriteFile("ini/DefaultLayerParam.ini", "10\n20\n30\nshort\n5\n"));
    LayerData::InitLayerData();
    const LayerData* standard = LayerData::GetDefaultLayerData();
    EXPECT_EQ(standard->ColorB, 30);
    EXPECT_EQ(standard->Name, QStringLiteral("short"));
    EXPECT_EQ(standard->Workcount, 5);
    EXPECT_DOUBLE_EQ(standard->Vel, 0);
    EXPECT_EQ(standard->EditPower_ListPoint[0], QPointF(0, 0));
    EXPECT_FALSE(standard->UseDefault);
    EXPECT_DOUBLE_EQ(standard->RedSpeed, 2000);
    const QStringList errors = ErrorLogLines();
    ASSERT_EQ(errors.size(), 1);
    // One log line names the file, and 119 is 124 minus the five lines present.
    EXPECT_TRUE(errors[0].contains(QStringLiteral("DefaultLayerParam.ini is short: 119 of 124")))
        << errors[0].toStdString();
}

TEST_F(LayerParamTest, MissingDefaultLayerFileKeepsTheBuiltInValues)
{
    // The fresh directory has no default file, so the built-in values stay, with Vel 200.
    EXPECT_FALSE(QFile::exists(dir.filePath("ini/DefaultLayerParam.ini")));
    const LayerData* standard = LayerData::GetDefaultLayerData();
    ASSERT_NE(standard, nullptr);
    EXPECT_DOUBLE_EQ(standard->Vel, 200);
    EXPECT_EQ(standard->EditPower_ListPoint[0], QPointF(10, 50));
}

// Marking threads copy the default (into new layers and into the tables a
// card receives) while the GUI thread replaces it: every copy is one whole
// default, never a mix of two.
TEST_F(LayerParamTest, CopiesOfTheDefaultTakenWhileItIsReplacedAreWhole)
{
    QByteArray files[2];
    // Two complete default files are built, A and B. Each uses a 200-character name stored in two
    // fields, so a copy mixing both shows up as a Vel, Name or m_DefaultStr01 that does not match.
    for (int i = 0; i < 2; ++i) {
        LayerData layer;
        layer.Name = QString(200, QLatin1Char(i ? 'B' : 'A'));
        layer.Vel = i ? 200 : 100;
        layer.m_DefaultStr01 = layer.Name;
        QTextStream out(&files[i]);
        out.setCodec("UTF-8");
        layer.WriteLines(out);
    }

    // B is loaded before the threads start, so every copy the reader takes, even the first, should
    // be a whole A or a whole B.
    ASSERT_TRUE(WriteFile("ini/DefaultLayerParam.ini", files[1]));
    LayerData::ReadDefaultLayerData();

    std::atomic<bool> done{false};
    std::atomic<int> copies{0};
    std::atomic<int> torn{0};
    // One worker reloads the file 1000 times, alternating between B and A. The other builds a
    // LayerData, which copies the default, until done is set, and counts copies that mix both
    // files.
    RunInWorkers({
        [&] {
            for (int i = 0; i < 1000; ++i) {
                ASSERT_TRUE(WriteFile("ini/DefaultLayerParam.ini", files[i % 2]));
                LayerData::ReadDefaultLayerData();
            }
            done = true;
        },
        [&] {
            while (!done) {
                const LayerData copy;
                const bool whole = (copy.Vel == 100 && copy.Name == QString(200, QLatin1Char('A')))
                    || (copy.Vel == 200 && copy.Name == QString(200, QLatin1Char('B')));
                if (!whole || copy.m_DefaultStr01 != copy.Name)
                    ++torn;
                ++copies;
            }
        },
    });
    // At least one copy must have been taken while the reloads ran, or the zero count of torn
    // copies would prove nothing.
    EXPECT_GT(copies.load(), 0);
    EXPECT_EQ(torn.load(), 0) << "of " << copies.load() << " copies";
}

TEST_F(LayerParamTest, UnwritableDefaultLayerFileIsReportedAndTheDefaultStillChanges)
{
    // With the ini folder removed the file cannot be written. SetDefaultLatyerData returns false,
    // yet the in-memory default still takes Vel 55.
    ASSERT_TRUE(QDir(dir.filePath("ini")).removeRecursively());
    LayerData layer;
    layer.Vel = 55;
    EXPECT_FALSE(LayerData::SetDefaultLatyerData(layer));
    EXPECT_DOUBLE_EQ(LayerData::GetDefaultLayerData()->Vel, 55);
}
