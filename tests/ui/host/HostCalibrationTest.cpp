// The host's box-calibration commands: the standard record with its scale
// keys and test figure, the splice offsets with their square, the strict
// reading of their numbers, the busy flags, and the parameter lists the
// calibration dialogs hand to a host.

#include "HostFixture.h"

#include "../calibration/CalibrationDialogRules.h"
#include "../calibration/HeldPool.h"
#include "FullDisk.h"

#include "../../support/FakeMarkCard.h"
#include "../mainwindow/CardStrokes.h"
#include "../mainwindow/PlatformGridRun.h"
#include "../mainwindow/SlowCardStop.h"

#include "BoxRunStatus.h"
#include "BoxSpliceParam.h"
#include "CalibrationHandOff.h"
#include "CalibrationMarking.h"
#include "Form_ShowImportInfo.h"
#include "ManualHighCarlibrationData.h"
#include "StandardCalibParam.h"

#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <atomic>
#include <climits>
#include <cmath>

namespace {

// The test figure of size 20 stroke by stroke, worked out by hand: the
// square, its two axes, a "Y" above and an "X" right of the centre
// (h = 10, d = 1, t = 2/3).
QVector<QVector<QPointF>> FigureOf20()
{
    const double t = 2.0 / 3.0;
    return {
        {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}, {-10, -10}},
        {{0, -10}, {0, 10}},
        {{10, 0}, {-10, 0}},
        {{1 - t, 10}, {1, 9}, {1 + t, 10}},
        {{1, 9}, {1, 8}},
        {{9 - t, 0}, {9 + t, 2}},
        {{9 - t, 2}, {9 + t, 0}},
    };
}

class HostCalibrationTest : public HostFixture
{
protected:
    void TearDown() override
    {
        *BoxRunStatus::Instance() = BoxRunStatus();
        HostFixture::TearDown();
    }

    // Sub-command 0 with field 100, a test rectangle of 20, red light, layer 3.
    static QStringList Standard()
    {
        return {"0", "100", "0", "0", "0", "1", "0", "0", "0", "0", "1", "1", "1",
                "1", "0", "0", "0", "0", "0", "0", "20", "0", "3", "500", "2000"};
    }
    // Sub-command 0: splice on at (1.5, -2) turned 0.5, laser mode, layer 3, size.
    static QStringList Splice(const char* laserMode, const char* size)
    {
        return {"0", "1", "1.5", "-2", "0.5", laserMode, "3", "500", "2000", size};
    }
    double CardSettingsKey(const char* key)
    {
        return QSettings(Env().Path("ini/REDuroRiza.cfg"), QSettings::IniFormat)
            .value(QStringLiteral("Calibration/") + key)
            .toDouble();
    }
    QByteArray Bytes(const char* file) { return Env().Dir().readFile(file); }
};

TEST_F(HostCalibrationTest, TheStandardCommandStoresTheRecordAndScaleKeysMarksTheFigureThenReplies)
{
    StartHost();
    QFile::remove(Env().Path("ini/StandardBoxCalib.ini"));
    const int tasks = Sim().TaskCount();
    EXPECT_EQ(host.Ask("StandrdBoxCalib", Standard()), U("0,BOX校正成功"));
    EXPECT_GT(Sim().TaskCount(), tasks) << "the figure reached the card before the reply";
    EXPECT_NEAR(CardSettingsKey("TQU1000_NO0_CaliKx"), 5368627.2, 1e-6);
    EXPECT_NEAR(CardSettingsKey("TQU1000_NO0_CaliKy"), 5368627.2, 1e-6);
    EXPECT_TRUE(Bytes("ini/StandardBoxCalib.ini").startsWith("100"));
    EXPECT_EQ(Card()->GetStabtadrCalibParam()->BoxSize, 20);
    ASSERT_TRUE(WaitHostIdle());
    EXPECT_FALSE(BoxRunStatus::Instance()->m_bCalibBusy);
    EXPECT_TRUE(MainWindow::Instance()->menuBar()->isEnabled());

    QStringList short24 = Standard();
    short24.removeLast();
    EXPECT_EQ(host.Ask("StandrdBoxCalib", short24), U("1,接收消息列表个数错误"));
    EXPECT_EQ(host.Ask("StandrdBoxCalib", {"1"}), U("0,激光终止成功"));
    EXPECT_EQ(host.Ask("ManualBoxCalib", {"2"}), U("0,激光终止成功"));
}

TEST_F(HostCalibrationTest, BadNumbersAreRefusedAndLeaveEveryFileByteForByte)
{
    StartHost();
    ASSERT_EQ(host.Ask("StandrdBoxCalib", Standard()), U("0,BOX校正成功"));
    ASSERT_TRUE(WaitHostIdle());
    ASSERT_TRUE(host.AskExpectingNoReply("ManualBoxCalib", Splice("0", "10")));
    const QByteArray settings = Bytes("ini/REDuroRiza.cfg");
    const QByteArray record = Bytes("ini/StandardBoxCalib.ini");
    const QByteArray splice = Bytes("ini/BoxSpliceCalib.ini");
    ASSERT_FALSE(record.isEmpty());
    ASSERT_FALSE(splice.isEmpty());
    const int tasks = Sim().TaskCount();

    struct Case {
        const char* command;
        int index;
        const char* text;
    };
    const Case cases[] = {
        {"StandrdBoxCalib", 2, "left"},  {"StandrdBoxCalib", 1, "1e999"}, {"StandrdBoxCalib", 12, "nan"},
        {"StandrdBoxCalib", 20, "5x"},   {"StandrdBoxCalib", 1, "0"},     {"StandrdBoxCalib", 22, "20"},
        {"StandrdBoxCalib", 23, "0"},    {"StandrdBoxCalib", 24, "-5"},   {"StandrdBoxCalib", 5, "1.5"},
        {"StandrdBoxCalib", 0, "a"},     {"ManualBoxCalib", 2, "inf"},    {"ManualBoxCalib", 6, "-1"},
        {"ManualBoxCalib", 7, "0"},      {"ManualBoxCalib", 1, "one"},    {"ManualBoxCalib", 0, "0x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.command).arg(c.index).arg(c.text).toStdString());
        QStringList params = QString(c.command) == "StandrdBoxCalib" ? Standard() : Splice("1", "10");
        params[c.index] = c.text;
        EXPECT_EQ(host.Ask(c.command, params), U("1,数据格式错误"));
    }
    EXPECT_EQ(Bytes("ini/REDuroRiza.cfg"), settings);
    EXPECT_EQ(Bytes("ini/StandardBoxCalib.ini"), record);
    EXPECT_EQ(Bytes("ini/BoxSpliceCalib.ini"), splice);
    EXPECT_EQ(Sim().TaskCount(), tasks);
    EXPECT_EQ(CardStatus(), MarkStatus_Stop);
}

TEST_F(HostCalibrationTest, TheSpliceCommandSavesMarksItsSquareAndLeavesTheCardIdleForTheNextRun)
{
    StartHost();
    // Laser mode 0: saved, nothing marked, no reply.
    const int tasks = Sim().TaskCount();
    EXPECT_TRUE(host.AskExpectingNoReply("ManualBoxCalib", Splice("0", "10")));
    EXPECT_EQ(BoxSpliceParam::m_EnableSplice, 1);
    EXPECT_EQ(BoxSpliceParam::m_OffsetX, 1.5);
    EXPECT_EQ(BoxSpliceParam::m_OffsetY, -2);
    EXPECT_EQ(BoxSpliceParam::m_OffsetA, 0.5);
    const QSettings saved(Env().Path("ini/BoxSpliceCalib.ini"), QSettings::IniFormat);
    EXPECT_EQ(saved.value("System/m_OffsetX").toDouble(), 1.5);
    EXPECT_EQ(Sim().TaskCount(), tasks);

    EXPECT_EQ(host.Ask("ManualBoxCalib", Splice("1", "0")), U("1,测试矩形大小错误"));
    EXPECT_EQ(Sim().TaskCount(), tasks);
    EXPECT_EQ(host.Ask("ManualBoxCalib", Splice("1", "10")), U("0,手动补偿校正成功"));
    EXPECT_GT(Sim().TaskCount(), tasks);
    ASSERT_TRUE(WaitHostIdle());
    EXPECT_FALSE(BoxRunStatus::Instance()->m_bSpliceRunning);

    OpenDoc("P");
    EXPECT_EQ(host.Ask("RunManualStart", {"0", "0"}), U("0,文档执行成功"));
}

TEST_F(HostCalibrationTest, EachCommandIsRefusedWhileItsDialogIsOpenOrItsFigureRuns)
{
    StartHost();
    BoxRunStatus* status = BoxRunStatus::Instance();
    struct Case {
        bool BoxRunStatus::*flag;
        const char* command;
        const char* reply;
    };
    const Case cases[] = {
        {&BoxRunStatus::m_bStandardOpen, "StandrdBoxCalib", "1,Box正在运行,请先关闭对应窗口"},
        {&BoxRunStatus::m_bCalibBusy, "StandrdBoxCalib", "1,Box正在运行,请先关闭对应窗口"},
        {&BoxRunStatus::m_bSpliceOpen, "ManualBoxCalib", "1,手动补偿校正正在运行,请先关闭对应窗口"},
        {&BoxRunStatus::m_bSpliceRunning, "ManualBoxCalib", "1,手动补偿校正正在运行,请先关闭对应窗口"},
    };
    const QByteArray record = Bytes("ini/StandardBoxCalib.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        status->*c.flag = true;
        const QStringList params = QString(c.command) == "StandrdBoxCalib" ? Standard() : Splice("1", "10");
        EXPECT_EQ(host.Ask(c.command, params), U(c.reply));
        EXPECT_EQ(host.Ask(c.command, {"1"}), U(c.reply));
        status->*c.flag = false;
    }
    EXPECT_EQ(Bytes("ini/StandardBoxCalib.ini"), record);
}

TEST_F(HostCalibrationTest, AHeldFigureIsEndedByAHostStopAndStillReplies)
{
    StartHost();
    HoldRuns();
    host.Send("ManualBoxCalib", Splice("1", "10"));
    ASSERT_TRUE(WaitRunOnCard());
    EXPECT_TRUE(BoxRunStatus::Instance()->m_bSpliceRunning);
    EXPECT_EQ(host.Ask("RunManualStart", {"0", "0"}), U("1,文档正在运行中"));
    GapWatch watch;
    EXPECT_EQ(host.Ask("RunManualStop", {""}), U("0,终止运行成功"));
    EXPECT_EQ(host.Reply(), U("0,手动补偿校正成功"));
    EXPECT_LT(watch.LongestGapMs(), kGuiGapLimitMs);
    ASSERT_TRUE(WaitHostIdle());
}

// Sub-command 1 for a 3 x 3 grid: the grid index, the range, 18 values.
QStringList ResetList(const char* grid, const char* range, int count, int values)
{
    QStringList params{"1", grid, range, QString::number(count)};
    for (int n = 0; n < values; ++n)
        params << QString::number(n * 0.5 - 4);
    return params;
}

// Sub-command 3 for the 3 x 3 grid: its 18 point values 0 to 17, then every
// table pair, record r (r % 100 / 1000, -(r % 7) / 100).
QStringList HostTable()
{
    const int records = ManualHighCarlibrationData::TableRecords;
    QStringList table{"3", "0", QString::number(18 + 2 * records)};
    for (int n = 0; n < 18; ++n)
        table << QString::number(n);
    for (int r = 0; r < records; ++r)
        table << QString::number((r % 100) * 0.001) << QString::number(-(r % 7) * 0.01);
    return table;
}

TEST_F(HostCalibrationTest, HighPrecisionCommandsSwitchStoreTheGridListLoadAWholeTableAndStop)
{
    StartHost();
    ManualHighCarlibrationData::ResetInstance();
    ManualHighCarlibrationData* store = ManualHighCarlibrationData::Instance();
    EXPECT_EQ(host.Ask("ManualHighBoxCalib", {"0", "0"}), U("0,设置是否启用高精度成功"));
    EXPECT_EQ(QSettings(Env().Path("ini/REDuroRiza.cfg"), QSettings::IniFormat).value("HARDWARE/bHighPrecisionCali"),
              0);
    EXPECT_FALSE(store->m_CarlibEnable);
    EXPECT_EQ(host.Ask("ManualHighBoxCalib", ResetList("0", "50.5", 18, 18)), U("1,未启用手动高精度"));

    // Switching on has the card library reload its tables; the store's own
    // tests cover that. Here the list and the table.
    store->m_CarlibEnable = true;
    EXPECT_EQ(host.Ask("ManualHighBoxCalib", ResetList("0", "50.5", 18, 18)), U("0,手动高精度重置校正列表成功"));
    EXPECT_EQ(store->m_Point, 0);
    EXPECT_EQ(store->m_RealArange, 50.5);
    const QVector<QPointF> list = store->ReadText(0, true);
    ASSERT_EQ(list.size(), 9);
    EXPECT_EQ(list[0], QPointF(-4, -3.5));
    EXPECT_EQ(list[8], QPointF(4, 4.5));

    struct Case {
        const char* what;
        QStringList params;
        const char* reply;
    };
    QStringList nan = ResetList("0", "50", 18, 18);
    nan[7] = "nan";
    const Case refused[] = {
        {"grid index 9", ResetList("9", "50", 18, 18), "1,数据格式错误"},
        {"range below 1", ResetList("0", "0.5", 18, 18), "1,校正范围错误"},
        {"range 1000", ResetList("0", "1000", 18, 18), "1,校正范围错误"},
        {"50 announced, 30 sent", ResetList("1", "50", 50, 30), "1,接收消息列表个数错误"},
        {"a value short", ResetList("0", "50", 18, 17), "1,接收消息列表个数错误"},
        {"not the grid's count", ResetList("0", "50", 50, 50), "1,接收消息列表个数错误"},
        {"nan among the values", nan, "1,数据格式错误"},
        {"figure 3", {"2", "3", "5", "0", "50", "0", "0", "500", "2000"}, "1,数据格式错误"},
        {"cross longer than the range", {"2", "0", "60", "0", "50", "0", "0", "500", "2000"}, "1,数据格式错误"},
        {"layer 20", {"2", "0", "5", "0", "50", "0", "20", "500", "2000"}, "1,数据格式错误"},
        {"table count", {"3", "0", "18", "1"}, "1,接收消息列表个数错误"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host.Ask("ManualHighBoxCalib", c.params), U(c.reply));
    }
    EXPECT_EQ(store->ReadText(0, true), list);

    // Sub-command 3: the grid's points, then all 66,049 table pairs.
    const int records = ManualHighCarlibrationData::TableRecords;
    const QStringList table = HostTable();
    QStringList outside = table;
    outside[3 + 18 + 5] = "1e6";
    const QByteArray before = Bytes("ini/HighPrecisionCali.cl");
    EXPECT_EQ(host.Ask("ManualHighBoxCalib", outside), U("1,数据格式错误"));
    EXPECT_EQ(Bytes("ini/HighPrecisionCali.cl"), before);
    EXPECT_EQ(host.Ask("ManualHighBoxCalib", table, 20000), U("0,手动高精度校正成功"));
    const QByteArray file = Bytes("ini/HighPrecisionCali.cl");
    ASSERT_EQ(file.size(), qint64(ManualHighCarlibrationData::TableBytes));
    std::vector<double> values(size_t(2 * records));
    memcpy(values.data(), file.constData(), size_t(file.size()));
    for (int r : {0, 1, 99, 12345, records - 1}) {
        EXPECT_DOUBLE_EQ(values[size_t(2 * r)], (r % 100) * 0.001) << r;
        EXPECT_DOUBLE_EQ(values[size_t(2 * r + 1)], -(r % 7) * 0.01) << r;
    }
    EXPECT_EQ(store->ReadText(0, true)[1], QPointF(2, 3));

    BoxRunStatus::Instance()->m_bHighPreOpen = true;
    EXPECT_EQ(host.Ask("ManualHighBoxCalib", {"7"}), U("1,手动高精度正在运行中,请先关闭对应窗口"));
    BoxRunStatus::Instance()->m_bHighPreOpen = false;
    EXPECT_EQ(host.Ask("ManualHighBoxCalib", {"7"}), U("0,手动高精度校正成功"));
    EXPECT_EQ(CardStatus(), MarkStatus_Stop);
    ManualHighCarlibrationData::ResetInstance();
}

// A table whose point file cannot be written is not taken into use: the
// host is told, and the table file, the store's table and the card library's
// tables stay as they were. Once both can be written, both take effect.
TEST_F(HostCalibrationTest, ATableWhosePointsCannotBeWrittenLeavesTheOldTableInForce)
{
    StartHost();
    ManualHighCarlibrationData::ResetInstance();
    ManualHighCarlibrationData* store = ManualHighCarlibrationData::Instance();
    ASSERT_EQ(store->m_Point, 0);
    // Switched on, a table taken into use has the card library reload.
    store->m_CarlibEnable = true;
    const QStringList table = HostTable();
    const QByteArray file = Bytes("ini/HighPrecisionCali.cl");
    const std::vector<CaliOffset> inUse = store->m_Table;
    const QString points = QDir::current().filePath("ini/ManualCarlib/ManualCarlib3.txt");
    const int commands = Sim().CommandCount();
    {
        CalibrationDialogRules::UnwritableFile failing(points);
        EXPECT_EQ(host.Ask("ManualHighBoxCalib", table, 20000), U("1,手动高精度校正失败"));
        ASSERT_TRUE(WaitHostIdle());
    }
    EXPECT_EQ(Bytes("ini/HighPrecisionCali.cl"), file);
    ASSERT_EQ(store->m_Table.size(), inUse.size());
    EXPECT_EQ(memcmp(store->m_Table.data(), inUse.data(), inUse.size() * sizeof(CaliOffset)), 0);
    for (const SimCardCommand& command : Sim().commands(commands))
        EXPECT_LT(command.number, 0x100u) << "the card library reloaded its tables";

    EXPECT_EQ(host.Ask("ManualHighBoxCalib", table, 20000), U("0,手动高精度校正成功"));
    ASSERT_TRUE(WaitHostIdle());
    EXPECT_NE(Bytes("ini/HighPrecisionCali.cl"), file);
    EXPECT_DOUBLE_EQ(store->m_Table[99].dx, 0.099);
    EXPECT_EQ(store->ReadText(0, true).value(1), QPointF(2, 3));
    ManualHighCarlibrationData::ResetInstance();
}

// The import report is a window of its own beside the documents: while it
// stays open the host still switches and synchronises them; closed, it goes.
TEST_F(HostCalibrationTest, AnOpenImportReportKeepsNoDocumentRequestOut)
{
    StartHost();
    OpenDoc("a");
    QPointer<Form_ShowImportInfo> report(Form_ShowImportInfo::Open(ImportReport()));
    ASSERT_TRUE(report->isVisible());
    EXPECT_EQ(host.Ask("SetCurDoc", {"a"}), U("0,文档切换成功"));
    EXPECT_EQ(host.Ask("SyncFile", {"", "c"}), U("0,文档同步成功"));
    EXPECT_EQ(OpenNames(), QStringList{"c"});
    report->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(report.isNull());
}

// A command whose file cannot be written replies "1" and says which, and
// leaves the values in use, the files and the card as they were; nothing is
// marked. Without a figure the splice command has no reply, failed or not.
TEST_F(HostCalibrationTest, CommandsWhoseFilesCannotBeWrittenSaySoAndChangeNothing)
{
    StartHost();
    ASSERT_EQ(host.Ask("StandrdBoxCalib", Standard()), U("0,BOX校正成功"));
    ASSERT_TRUE(WaitHostIdle());
    ManualHighCarlibrationData::ResetInstance();
    ManualHighCarlibrationData* store = ManualHighCarlibrationData::Instance();
    const QString highSettings = QDir(Env().Dir().path()).relativeFilePath(store->m_IniPath);
    // Switched off, so switching on has both files to write; and a figure
    // other than the one asked for below, whatever an earlier test left in
    // the program folder, so the figure has its settings to write.
    ASSERT_EQ(host.Ask("ManualHighBoxCalib", {"0", "0"}), U("0,设置是否启用高精度成功"));
    store->m_Graph = 0;
    store->m_CrossLength = 1;
    ASSERT_TRUE(store->SavePara());
    // The values each command would change, as in use.
    const auto inUse = [store] {
        const StandardCalibParam* record = Card()->GetStabtadrCalibParam();
        return QVector<double>{record->MaxArea, record->OffsetX, double(BoxSpliceParam::m_EnableSplice),
                               BoxSpliceParam::m_OffsetX, double(store->m_CarlibEnable), double(store->m_Graph),
                               store->m_CrossLength};
    };
    QStringList standard = Standard();
    standard[1] = "120";
    standard[2] = "1.5";
    const QStringList figure{"2", "1", "2.5", "0", "40", "0", "3", "500", "2000"};
    const struct {
        const char* command;
        QStringList params;
        // The first file that cannot be written.
        QString unwritable;
        bool diskFull;
        // Empty: no reply.
        QString reply;
    } cases[] = {
        {"StandrdBoxCalib", standard, "ini/StandardBoxCalib.ini", false, U("1,保存失败:StandardBoxCalib.ini")},
        {"StandrdBoxCalib", standard, "ini/StandardBoxCalib.ini", true, U("1,保存失败:StandardBoxCalib.ini")},
        {"StandrdBoxCalib", standard, "ini/REDuroRiza.cfg", false, U("1,保存失败:REDuroRiza.cfg")},
        {"ManualBoxCalib", Splice("1", "10"), "ini/BoxSpliceCalib.ini", false, U("1,保存失败:BoxSpliceCalib.ini")},
        {"ManualBoxCalib", Splice("1", "10"), "ini/BoxSpliceCalib.ini", true, U("1,保存失败:BoxSpliceCalib.ini")},
        {"ManualBoxCalib", Splice("0", "10"), "ini/BoxSpliceCalib.ini", false, QString()},
        {"ManualHighBoxCalib", {"0", "1"}, highSettings, false, U("1,保存失败:ManualCarlib.ini")},
        {"ManualHighBoxCalib", {"0", "1"}, highSettings, true, U("1,保存失败:ManualCarlib.ini")},
        {"ManualHighBoxCalib", {"0", "1"}, "ini/REDuroRiza.cfg", false, U("1,保存失败:REDuroRiza.cfg")},
        {"ManualHighBoxCalib", figure, highSettings, false, U("1,保存失败:ManualCarlib.ini")},
        {"ManualHighBoxCalib", figure, highSettings, true, U("1,保存失败:ManualCarlib.ini")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2 with %3%4")
                         .arg(c.command, c.params.value(0), c.unwritable, c.diskFull ? " on a full disk" : "")
                         .toStdString());
        const QVector<double> before = inUse();
        SBoxPara cardRecord{};
        ASSERT_EQ(TQ_GetCaliPara(&cardRecord), 0);
        const int commands = Sim().CommandCount();
        const int tasks = Sim().TaskCount();
        const QMap<QString, QByteArray> files = CalibrationDialogRules::Files(Env().Path("ini"));
        {
            // The file alone, or its whole folder on a full disk.
            std::unique_ptr<CalibrationDialogRules::UnwritableFile> file;
            std::unique_ptr<FullDisk> disk;
            if (c.diskFull)
                disk = std::make_unique<FullDisk>(QFileInfo(Env().Path(c.unwritable)).path());
            else
                file = std::make_unique<CalibrationDialogRules::UnwritableFile>(Env().Path(c.unwritable));
            if (c.reply.isEmpty())
                EXPECT_TRUE(host.AskExpectingNoReply(c.command, c.params));
            else
                EXPECT_EQ(host.Ask(c.command, c.params), c.reply);
            ASSERT_TRUE(WaitHostIdle());
        }
        EXPECT_EQ(inUse(), before);
        EXPECT_EQ(CalibrationDialogRules::Changed(files, CalibrationDialogRules::Files(Env().Path("ini"))),
                  QStringList());
        SBoxPara cardNow{};
        ASSERT_EQ(TQ_GetCaliPara(&cardNow), 0);
        EXPECT_EQ(memcmp(&cardNow, &cardRecord, sizeof cardNow), 0) << "the card took another record";
        for (const SimCardCommand& command : Sim().commands(commands))
            EXPECT_LT(command.number, 0x100u) << "the card library reloaded its settings";
        EXPECT_EQ(Sim().TaskCount(), tasks) << "nothing is marked";
    }

    // A new grid list whose settings cannot be written: the list, its grid
    // and range stay, and so does the point file written before them.
    store->m_CarlibEnable = true;
    const QByteArray points = Bytes("ini/ManualCarlib/ManualCarlib3.txt");
    const QVector<BoxManualData> list = store->m_PointList;
    const double range = store->m_RealArange;
    {
        CalibrationDialogRules::UnwritableFile failing(Env().Path(highSettings));
        EXPECT_EQ(host.Ask("ManualHighBoxCalib", ResetList("0", "50.5", 18, 18)), U("1,手动高精度校正失败"));
    }
    EXPECT_EQ(Bytes("ini/ManualCarlib/ManualCarlib3.txt"), points);
    EXPECT_EQ(store->m_RealArange, range);
    ASSERT_EQ(store->m_PointList.size(), list.size());
    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ(store->m_PointList[i].m_MeasuredPoint, list[i].m_MeasuredPoint) << i;
    ManualHighCarlibrationData::ResetInstance();
}

TEST_F(HostCalibrationTest, AHostGridRunStoresItsFigureAndAHostStopEndsItHeld)
{
    StartHost();
    ManualHighCarlibrationData::ResetInstance();
    ManualHighCarlibrationData* store = ManualHighCarlibrationData::Instance();
    HoldRuns();
    host.Send("ManualHighBoxCalib", {"2", "1", "2.5", "0", "40", "0", "3", "500", "2000"});
    ASSERT_TRUE(WaitRunOnCard());
    EXPECT_EQ(store->m_Graph, 1);
    EXPECT_EQ(store->m_CrossLength, 2.5);
    EXPECT_TRUE(BoxRunStatus::Instance()->m_bHighPreRunning);
    const int tasks = Sim().TaskCount();
    EXPECT_EQ(host.Ask("RunManualStop", {""}), U("0,终止运行成功"));
    EXPECT_EQ(host.Reply(), U("0,手动高精度出光成功"));
    ASSERT_TRUE(WaitHostIdle());
    // Nothing more was marked after the stop.
    EXPECT_EQ(Sim().TaskCount(), tasks);
    EXPECT_FALSE(BoxRunStatus::Instance()->m_bHighPreRunning);
    ManualHighCarlibrationData::ResetInstance();
}

// A host's stop that comes after the grid command was taken but before the
// run's worker has started ends the run all the same: nothing is marked.
TEST_F(HostCalibrationTest, AHostStopBeforeTheGridRunsWorkerStartsEndsIt)
{
    StartHost();
    ManualHighCarlibrationData::ResetInstance();
    const int tasks = Sim().TaskCount();
    {
        HeldPool pool;
        ASSERT_TRUE(pool.Held());
        host.Send("ManualHighBoxCalib", {"2", "0", "5", "0", "40", "0", "3", "500", "2000"});
        ASSERT_TRUE(QTest::qWaitFor([] { return BoxRunStatus::Instance()->m_bHighPreRunning; }, 5000));
        EXPECT_EQ(host.Ask("RunManualStop", {""}), U("0,终止运行成功"));
    }
    EXPECT_EQ(host.Reply(), U("0,手动高精度出光成功"));
    ASSERT_TRUE(WaitHostIdle());
    EXPECT_EQ(Sim().TaskCount(), tasks) << "nothing marked";
    EXPECT_FALSE(CalibrationMarking::IsBusy());
    ManualHighCarlibrationData::ResetInstance();
}

// A host's grid run on the platform of the card's own axes, held while the
// card marks the fourth position and ended there by the host's stop over the
// link: no later move or task, no corner, no return to where it started. The
// card's stop releases the run at once, while the rest of the stop comes
// only after the run has gone on or ended: the run must know of the stop
// before the card does.
TEST_F(HostCalibrationTest, AHostStopEndsAHeldPlatformRunWhereItStands)
{
    Sim().SetProfile(0x60);
    Sim().SetInputs(2u << 22); // the fibre laser waits for emission
    ASSERT_TRUE(Env().Dir().writeFile("ini/Card1AxisPara.ini", PlatformGridRun::kTwoAxes));
    StartHost();
    ASSERT_TRUE(MoveCardManager::Instance()->IsCardOpened());
    ManualHighCarlibrationData::ResetInstance();
    const QPointF start = PlatformGridRun::Platform();
    const int kHeldPosition = 4;
    QStringList replies;
    std::atomic<int> nextTask{INT_MAX};
    SlowCardStop slowStop(Sim(), [&] { return Sim().TaskCount() > nextTask || !CalibrationMarking::IsBusy(); });
    PlatformGridRun::HeldPosition held(Sim(), kHeldPosition, [&] {
        nextTask = Sim().TaskCount();
        slowStop.Arm(nextTask - 1);
        host.Send("RunManualStop", {""});
    });
    // A cross of 5 at 17 x 17 positions over 100 mm, by the platform.
    host.Send("ManualHighBoxCalib", {"2", "0", "5", "1", "100", "0", "3", "500", "2000"});
    for (int n = 0; n < 2; ++n)
        replies << host.Reply(10000);
    held.Finish();

    ASSERT_TRUE(held.Stopped()) << replies.join(' ').toStdString() << " tasks " << held.Tasks();
    EXPECT_FALSE(held.ReleasedByTest()) << "the stop did not end the run";
    EXPECT_EQ(replies, (QStringList{U("0,终止运行成功"), U("0,手动高精度出光成功")}));
    ASSERT_TRUE(WaitHostIdle());
    EXPECT_TRUE(slowStop.Waited()) << "the card's stop came first and the run had its time";

    // The first column from start + 50 down in steps of 100 / 16 mm: the
    // fourth position is three steps below its first.
    EXPECT_NEAR(held.HeldAt().x(), start.x() + 50, 0.01);
    EXPECT_NEAR(held.HeldAt().y(), start.y() + 50 - 3 * 6.25, 0.01);
    EXPECT_EQ(held.Tasks(), kHeldPosition) << "nothing marked after the stop";
    for (int k = 0; k + 1 < kHeldPosition; ++k)
        EXPECT_EQ(Sim().taskInfo(held.FirstTask() + k).endReport, 0x0100u) << "position " << k + 1;
    EXPECT_EQ(Sim().taskInfo(held.FirstTask() + kHeldPosition - 1).endReport, 0x0200u);
    EXPECT_EQ(held.MovesX(), uint32_t(kHeldPosition)) << "no corner, no return";
    EXPECT_EQ(held.MovesY(), uint32_t(kHeldPosition)) << "no corner, no return";
    EXPECT_GT(held.StopsX(), 0u) << "the axes are stopped";
    EXPECT_GT(held.StopsY(), 0u) << "the axes are stopped";
    EXPECT_NEAR(PlatformGridRun::AxisAt(0), held.HeldAt().x(), 0.01);
    EXPECT_NEAR(PlatformGridRun::AxisAt(1), held.HeldAt().y(), 0.01);
    EXPECT_EQ(CardStatus(), MarkStatus_Stop);
    EXPECT_FALSE(BoxRunStatus::Instance()->m_bHighPreRunning);
    EXPECT_TRUE(MainWindow::Instance()->menuBar()->isEnabled());
    ManualHighCarlibrationData::ResetInstance();
    QFile::remove(Env().Path("ini/Card1AxisPara.ini"));
}

TEST_F(HostCalibrationTest, TheTestFigureIsQueuedStrokeByStrokeInItsOrder)
{
    FakeMarkCard fake;
    IMarkCardBase* previous = MarkCardInstance::Instance();
    MarkCardInstance::SetMarkCardInstance(&fake);
    QVector<QVector<QPointF>> strokes;
    QVector<int> layers;
    fake.onPolyline = [&](const QVector<QPointF>& points, int layer) {
        strokes << points;
        layers << layer;
    };
    fake.InitList(1);
    ExternalResponse::Instance()->MarkBoxRect(20, 4);
    MarkCardInstance::SetMarkCardInstance(previous);

    const QVector<QVector<QPointF>> expected = FigureOf20();
    ASSERT_EQ(strokes.size(), expected.size());
    for (int s = 0; s < expected.size(); ++s) {
        ASSERT_EQ(strokes[s].size(), expected[s].size()) << "stroke " << s;
        for (int p = 0; p < expected[s].size(); ++p) {
            EXPECT_NEAR(strokes[s][p].x(), expected[s][p].x(), 1e-6) << s << "/" << p;
            EXPECT_NEAR(strokes[s][p].y(), expected[s][p].y(), 1e-6) << s << "/" << p;
        }
    }
    EXPECT_EQ(layers, QVector<int>(7, 4));
    EXPECT_TRUE(fake.Calls().last().startsWith("StartMark")) << fake.Calls().join(' ').toStdString();
}

// The host's figure as the card decodes it: every corner in the figure's
// order on the 100 mm field the command set, lit stroke by stroke only when
// the host asks for the laser.
TEST_F(HostCalibrationTest, TheStandardFigureReachesTheCardInItsOrderLitOnlyWithTheLaser)
{
    Sim().SetProfile(0x60);
    Sim().SetInputs(2u << 22); // the fibre laser waits for emission
    StartHost();
    QVector<QPointF> corners;
    for (const QVector<QPointF>& stroke : FigureOf20())
        corners << stroke;
    struct Case {
        const char* name;
        const char* laser;
        size_t litStrokes;
    };
    for (const Case c : {Case{"red light", "0", 0}, Case{"laser", "1", 7}}) {
        SCOPED_TRACE(c.name);
        QStringList params = Standard();
        params[21] = c.laser;
        const int tasks = Sim().TaskCount();
        ASSERT_EQ(host.Ask("StandrdBoxCalib", params), U("0,BOX校正成功"));
        ASSERT_TRUE(WaitHostIdle());
        ASSERT_EQ(Sim().TaskCount(), tasks + 1);
        EXPECT_EQ(Sim().taskInfo(tasks).endReport, 0x0100u);
        double range = 0;
        TQ_GetBoxRange(&range);
        EXPECT_EQ(range, 100.0);
        EXPECT_TRUE(CardStrokes::VisitsInOrder(CardStrokes::Positions(Sim(), tasks), corners));
        const std::vector<int64_t> on = CardStrokes::TimesOf(Sim(), CardStrokes::kLaserOn, tasks);
        const std::vector<int64_t> off = CardStrokes::TimesOf(Sim(), CardStrokes::kLaserOff, tasks);
        EXPECT_EQ(on.size(), c.litStrokes);
        ASSERT_GE(off.size(), on.size());
        for (size_t i = 0; i < on.size(); ++i)
            EXPECT_LT(on[i], off[i]) << "stroke " << i << " is put out after it is lit";
    }
}

TEST_F(HostCalibrationTest, TheDialogsMessagesBecomeParameterListsInTheCommandsFormat)
{
    StartHost();
    ExternalResponse* executor = ExternalResponse::Instance();
    QVector<QVector<QString>> standard, splice, high;
    // The executor outlives the test: the receivers end with it.
    QObject receivers;
    QObject::connect(executor, QOverload<QVector<QString>>::of(&ExternalResponse::SendStandardBoxCalibMsg), &receivers,
                     [&](const QVector<QString>& list) { standard << list; });
    QObject::connect(executor, QOverload<QVector<QString>>::of(&ExternalResponse::SendManualBoxCalibMsg), &receivers,
                     [&](const QVector<QString>& list) { splice << list; });
    QObject::connect(executor, QOverload<QVector<QString>>::of(&ExternalResponse::SendManualHighBoxCalibMsg),
                     &receivers, [&](const QVector<QString>& list) { high << list; });

    StandardCalibParam* record = Card()->GetStabtadrCalibParam();
    record->MaxArea = 123.25;
    record->BoxSize = 40;
    executor->SendStandardBoxCalibMsg(0, 1, 2, 300.5, 3000);
    executor->SendStandardBoxCalibMsg(1, 0, 0, 200, 2000);
    ASSERT_EQ(standard.size(), 2);
    ASSERT_EQ(standard[0].size(), 25);
    EXPECT_EQ(standard[0][0], "0");
    EXPECT_EQ(standard[0][1], "123.25");
    EXPECT_EQ(standard[0][20], "40");
    EXPECT_EQ(standard[0].mid(21), (QVector<QString>{"1", "2", "300.5", "3000"}));
    EXPECT_EQ(standard[1], QVector<QString>{"1"});

    BoxSpliceParam::m_EnableSplice = 1;
    BoxSpliceParam::m_OffsetX = 0.1234567;
    BoxSpliceParam::m_OffsetY = -2;
    BoxSpliceParam::m_OffsetA = 0;
    executor->SendManualBoxCalibMsg(0, 1, 3, 100, 2000, 20);
    // The dialogs' own hand-offs leave through the executor too.
    CalibrationHandOff::Instance()->SendManualBoxCalibMsg(1, 0, 0, 200, 2000, 50);
    ASSERT_EQ(splice.size(), 2);
    EXPECT_EQ(splice[0], (QVector<QString>{"0", "1", "0.123457", "-2", "0", "1", "3", "100", "2000", "20"}));
    EXPECT_EQ(splice[1], QVector<QString>{"1"});

    executor->SendManualHighBoxCalibMsg(1, 0, 2, 0, {QPointF(1, 2), QPointF(3, 4.5)}, 0, 0, 0);
    ASSERT_EQ(high.size(), 1);
    EXPECT_EQ(high[0], (QVector<QString>{"1", "2", "4", "1", "2", "3", "4.5"}));
}

} // namespace
