/*
 * Checks how the IO settings in ini/IOUsed.ini are read and saved by two singletons. IOOutputSet
 * keeps the OUTPUT group: lights, end signal, protect gas, red pointer and ready output.
 * IOCheckedSys keeps a table of 17 named functions, each stored under a group of its own name.
 * Tests either write the file directly or through QSettings, then call Read or ReadList and
 * compare the getters. Save tests parse the written file back into a key map. Both objects are
 * process-wide instances, so a test reloads them from its own file before it checks anything.
 */
#include "IOCheckedSys.h"
#include "IOOutputSet.h"
#include "IniText.h"
#include "ProgramDirFixture.h"
#include "SystemParam.h"

#include <QDir>
#include <QSettings>

namespace {
class IOConfigTest : public ProgramDirFixture
{
protected:
    // Parses the file the code under test wrote into a map keyed "GROUP/KEY", as in the expected
    // maps below. Comparing whole maps fails on a missing key, a wrong value, or any extra key.
    QMap<QString, QString> Ini() const { return ParseIniText(ReadFile("ini/IOUsed.ini")); }
};
}

TEST_F(IOConfigTest, EmptyFileGivesTheOutputDefaults)
{
    // With an empty file every key is absent, so each value below is the fallback that Read uses
    // for a missing key.
    ASSERT_TRUE(WriteFile("ini/IOUsed.ini", ""));
    IOOutputSet* out = IOOutputSet::Instance();
    out->Read();
    int red = 0, green = 0, yellow = 0, buzzer = 0;
    out->GetLight(red, green, yellow, buzzer);
    EXPECT_EQ(red, -1);
    EXPECT_EQ(green, -1);
    EXPECT_EQ(yellow, -1);
    EXPECT_EQ(buzzer, -1);
    // The locals start at values other than the expected defaults (enable and selfCheck true,
    // level 1, timeout 0). A passing check therefore shows that the getter wrote every output
    // argument.
    bool enable = true, selfCheck = true;
    int output = 0, level = 1, clearType = 1, time = 1, input = 1, replyLevel = 1, timeout = 0;
    out->GetEndSignal(enable, output, level, clearType, time, input, replyLevel, timeout, selfCheck);
    EXPECT_FALSE(enable);
    EXPECT_EQ(output, 100);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(clearType, 0);
    EXPECT_EQ(time, 0);
    EXPECT_EQ(input, 0);
    EXPECT_EQ(replyLevel, 0);
    EXPECT_EQ(timeout, 1000);
    EXPECT_FALSE(selfCheck);
    EXPECT_TRUE(out->m_bStopTrigerHasEnd);
    EXPECT_FALSE(out->IsOutputInv());
    EXPECT_FALSE(out->EnableReadyOut());
    EXPECT_EQ(out->GetReadyOut(), 8);
    int bit = 0;
    double delay = 0;
    QString caption;
    out->GetProtectGas(bit, delay, caption);
    EXPECT_EQ(bit, -1);
    EXPECT_DOUBLE_EQ(delay, 20);
    EXPECT_EQ(caption, QString::fromUtf8("保护吹气"));
    out->GetRedLight(bit, caption);
    EXPECT_EQ(bit, -1);
    EXPECT_EQ(caption, QString::fromUtf8("指示红光"));
}

TEST_F(IOConfigTest, OutputSettingsSaveEveryKeyAndReadBack)
{
    IOOutputSet* out = IOOutputSet::Instance();
    out->Read();
    // Every setting is given a non-default value, so each key in the saved file can be traced to
    // one setter. m_bStopTrigerHasEnd is a public field and is set directly.
    out->SetLight(1, 2, 3, 4);
    out->SetEndSignal(true, 5, 1, 2, 300, 6, 1, 1500, true);
    int bit = 9;
    double delay = 12.5;
    out->SetProtectGas(bit, delay, QString::fromUtf8("吹气"));
    bit = 10;
    out->SetRedLight(bit, QStringLiteral("Red pointer"));
    out->SetOutputInv(true);
    out->SetEnableReadyOut(true);
    out->SetReadyOut(11);
    out->m_bStopTrigerHasEnd = false;
    ASSERT_TRUE(out->Save());

    // Save must write exactly these 22 keys: 14 for lights, end signal, self check and invert,
    // then texts, bits, delay, stop flag and ready output. Booleans are written as "1" and "0",
    // and the delay as "12.5".
    const QMap<QString, QString> expected = {
        {"OUTPUT/LIGHT_RED", "1"},        {"OUTPUT/LIGHT_GREEN", "2"},      {"OUTPUT/LIGHT_YELLOW", "3"},
        {"OUTPUT/LIGHT_SPEAKER", "4"},    {"OUTPUT/ENABLE_END_SIGNAL", "1"}, {"OUTPUT/END_OUTPUT", "5"},
        {"OUTPUT/END_VALID_LEVEL", "1"},  {"OUTPUT/CLEAR_END_TYPE", "2"},   {"OUTPUT/END_TIME", "300"},
        {"OUTPUT/RECV_INPUT", "6"},       {"OUTPUT/RECV_LEVEL", "1"},       {"OUTPUT/RECV_TIMEOUT", "1500"},
        {"OUTPUT/SELF_CHECK", "1"},       {"OUTPUT/INVERT", "1"},
        {"OUTPUT/TEXT_RED_LIGHT", "Red pointer"},
        {"OUTPUT/TEXT_PROTECT_GAS", QString::fromUtf8("吹气")},
        {"OUTPUT/RED_LIGHT_BIT", "10"},   {"OUTPUT/PROTECT_BIT", "9"},      {"OUTPUT/PROTECT_DELAY", "12.5"},
        {"OUTPUT/STOPTRIGERHASEND", "0"}, {"OUTPUT/m_EnableReadyOut", "1"}, {"OUTPUT/m_ReadyOut", "11"},
    };
    EXPECT_EQ(Ini(), expected);

    // Memory is overwritten with other values before the re-read. The buzzer returning as 4, the
    // delay as 12.5 and the flag as false then shows they came from the file, not from values left
    // in memory.
    out->SetLight(-1, -1, -1, -1);
    out->m_ProtectDelay = 0;
    out->m_bStopTrigerHasEnd = true;
    out->Read();
    int red = 0, green = 0, yellow = 0, buzzer = 0;
    out->GetLight(red, green, yellow, buzzer);
    EXPECT_EQ(buzzer, 4);
    EXPECT_DOUBLE_EQ(out->m_ProtectDelay, 12.5);
    EXPECT_FALSE(out->m_bStopTrigerHasEnd);
    EXPECT_TRUE(out->IsOutputInv());
}

TEST_F(IOConfigTest, FunctionTableReadsTheSeventeenGroupsOfAMachineFile)
{
    // As the program's settings backend stores them (group names escaped), with
    // values a hand edit may leave.
    {
        QSettings file(dir.filePath("ini/IOUsed.ini"), QSettings::IniFormat);
        file.setIniCodec("utf-8");
        const QString door = QString::fromUtf8("机台安全门2/");
        const QString stop = QString::fromUtf8("终止/");
        file.setValue("OUTPUT/LIGHT_RED", "3");
        file.setValue(door + "BINPUT", "1");
        // 4294967295 is the largest 32-bit unsigned value, so the mask must be parsed as unsigned
        // to come back unchanged.
        file.setValue(door + "INPUTMASK", "4294967295");
        file.setValue(door + "INPUTVALUE", "12");
        file.setValue(door + "BOUTPUT", "1");
        file.setValue(door + "OUTPUTMASK", "6");
        file.setValue(door + "OUTPUTVALUE", "2");
        file.setValue(door + "BDELAY", "1");
        file.setValue(door + "DELAYTIME", "250");
        file.setValue(stop + "BINPUT", "1");
        // Surrounding spaces are tolerated and the mask reads as 8. Text that is not a number
        // reads as 0, as the expectation further down states.
        file.setValue(stop + "INPUTMASK", "  8 ");
        file.setValue(stop + "INPUTVALUE", "eight");
        // sync flushes the settings to disk before the block closes, so ReadList sees every value
        // written above.
        file.sync();
    }
    IOCheckedSys* io = IOCheckedSys::Instance();
    io->ReadList();
    const QVector<IOFuncList> list = io->GetIOFunctions();
    // The table always has all 17 functions in the order of FunctionNames, whether or not a group
    // for them exists in the file.
    ASSERT_EQ(list.size(), 17);
    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].m_strName, IOCheckedSys::FunctionNames()[i]);
    EXPECT_EQ(list[0].m_strName, QString::fromUtf8("机台就绪"));
    EXPECT_EQ(list[16].m_strName, QString::fromUtf8("自动"));

    const IOFuncList* door = io->GetFunObject(QString::fromUtf8("机台安全门2"));
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->m_bInput);
    EXPECT_EQ(door->m_InputMask, 4294967295u);
    EXPECT_EQ(door->m_InputValue, 12u);
    EXPECT_TRUE(door->m_bOutput);
    EXPECT_EQ(door->m_OutputMask, 6u);
    EXPECT_EQ(door->m_OutputValue, 2u);
    EXPECT_TRUE(door->m_bDelay);
    EXPECT_EQ(door->m_DelayTime, 250);

    const IOFuncList* stop = io->GetFunObject(QString::fromUtf8("终止"));
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->m_InputMask, 8u);
    EXPECT_EQ(stop->m_InputValue, 0u) << "text that is no number reads as 0";
    EXPECT_EQ(stop->m_DelayTime, 0) << "a group without DELAYTIME has no delay";

    const IOFuncList* ready = io->GetFunObject(QString::fromUtf8("机台就绪"));
    ASSERT_NE(ready, nullptr);
    EXPECT_FALSE(ready->m_bInput);
    // This function has no keys in the file, so it reads as disabled with no delay.
    EXPECT_EQ(ready->m_DelayTime, 0);

    // GetFunObject matches names exactly: a leading or trailing space, or a name in another
    // language, finds nothing.
    EXPECT_EQ(io->GetFunObject(QString::fromUtf8(" 终止")), nullptr);
    EXPECT_EQ(io->GetFunObject(QString::fromUtf8("终止 ")), nullptr);
    EXPECT_EQ(io->GetFunObject(QStringLiteral("Stop")), nullptr);
}

TEST_F(IOConfigTest, FunctionTableSavesEveryFunctionAndReadsItBack)
{
    IOCheckedSys* io = IOCheckedSys::Instance();
    io->ReadList();
    QVector<IOFuncList> list = io->GetIOFunctions();
    // Only functions 6 and 11 are changed. Function 12 is left untouched to check that
    // unconfigured entries save as off with a zero delay.
    list[6].m_bInput = true;
    list[6].m_InputMask = 0x80000001u;
    list[6].m_InputValue = 1;
    list[6].m_bDelay = true;
    list[6].m_DelayTime = 40;
    list[11].m_bOutput = true;
    list[11].m_OutputMask = 3;
    list[11].m_OutputValue = 2;
    io->SetIOFunctions(list);
    ASSERT_TRUE(io->SaveFile());

    // Emptying the in-memory table makes the lookup return nullptr. The values checked after
    // ReadList can therefore only come from the saved file.
    io->SetIOFunctions(QVector<IOFuncList>());
    EXPECT_EQ(io->GetFunObject(QString::fromUtf8("运行")), nullptr);
    io->ReadList();
    const QVector<IOFuncList> back = io->GetIOFunctions();
    ASSERT_EQ(back.size(), 17);
    EXPECT_TRUE(back[6].m_bInput);
    EXPECT_EQ(back[6].m_InputMask, 0x80000001u);
    EXPECT_TRUE(back[6].m_bDelay);
    EXPECT_EQ(back[6].m_DelayTime, 40);
    EXPECT_TRUE(back[11].m_bOutput);
    EXPECT_EQ(back[11].m_OutputValue, 2u);
    EXPECT_FALSE(back[12].m_bOutput);
    EXPECT_EQ(back[12].m_DelayTime, 0) << "saved delays of unconfigured functions are 0";
}

TEST_F(IOConfigTest, SavingWhereNoFileCanBeFailsAndIsNotedAndMemoryStays)
{
    // The settings file turns on the error log, and SystemParam::Init loads it, so failed saves
    // leave lines that ErrorLog() returns.
    ASSERT_TRUE(WriteFile("ini/uisetting.ini", "[LOG]\nErrorLog=1\n"));
    SystemParam::Init();
    IOOutputSet* out = IOOutputSet::Instance();
    out->Read();
    out->SetReadyOut(12);
    // A file where the folder should be: nothing can create the folder.
    ASSERT_TRUE(QDir(dir.filePath("ini")).removeRecursively());
    ASSERT_TRUE(WriteFile("ini", "in the way"));
    // Both savers report failure by returning false instead of throwing. The ready output set
    // before the save stays in memory afterwards.
    EXPECT_FALSE(out->Save());
    EXPECT_FALSE(IOCheckedSys::Instance()->SaveFile());
    EXPECT_EQ(out->GetReadyOut(), 12);
    const QString errors = ErrorLog();
    // Each failed Save adds one log line naming the file: one from IOOutputSet and one from
    // IOCheckedSys, so the count is 2.
    EXPECT_EQ(errors.count("IOUsed.ini cannot be written"), 2) << errors.toStdString();
}
