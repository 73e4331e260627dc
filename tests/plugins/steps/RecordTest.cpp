// Step bodies in document records: what new steps write, what every step
// reads back, and how older and damaged records read.
#include "StepPalette.h"
#include "StepsTestSupport.h"

#include "MarkToolCCD.h"
#include "MarkToolCursor.h"
#include "MarkToolDelay.h"
#include "MarkToolInput.h"
#include "MarkToolMotion.h"
#include "MarkToolOutput.h"
#include "MarkToolSetMotionPos.h"
#include "QRulerView.h"
#include "ToolFactory.h"

#include <memory>

namespace {
// The document reader finds the steps through the loaded modules; the
// linked step factory stands in for the plug-in under its module name.
class StepModule
{
public:
    // Registers a module named Steppel, whose creator is the linked factory, in the global module
    // list. The document reader looks steps up there.
    StepModule()
    {
        m_module.m_strName = QStringLiteral("Steppel");
        m_module.m_pCreateTool = &CreateStepTool;
        g_externModules.append(&m_module);
    }
    // Unregisters on scope exit, so no later test sees a pointer to this destroyed member.
    ~StepModule() { g_externModules.removeAll(&m_module); }

private:
    ExternToolModule m_module;
};

class RecordTest : public StepFixture
{
protected:
    // Builds the lines after the class and module lines, with the version in place of the first
    // base line, and reads them into a fresh step. The body is read as the record of that version.
    template <class Step>
    std::unique_ptr<Step> Read(const QString& name, int version, const QStringList& body)
    {
        auto step = std::make_unique<Step>();
        ReadAfterModule(*step, RecordAfterModule(name, version, body));
        return step;
    }

    // A document holding one of every step, none with its defaults.
    void FillDocument(MarkShapeContainer& target)
    {
        // Every value here differs from a new step's defaults, so a field dropped on writing or
        // reading shows up as a difference.
        auto* output = new MarkToolOutput;
        output->SetAnchor(QPointF(1.5, -2));
        // The high bit is set, so the mask is written as the unsigned decimal 2147483653 rather
        // than a negative number.
        output->m_OutputMask = 0x80000005u;
        output->m_OutputValue = 1;
        output->m_BufOutput = true;
        auto* input = new MarkToolInput;
        input->m_InputMask = 0x30;
        input->m_InputValue = 0x10;
        input->SetTimeOut(2500);
        input->m_WaitForever = true;
        input->m_WorkType = 1;
        input->m_FailType = 1;
        input->m_CursorIdx = 7;
        input->m_BufInput = true;
        input->m_BufType = 1;
        input->m_Reserved[0] = 4;
        input->m_Reserved[1] = 1;
        input->m_Reserved[3] = -9;
        auto* delay = new MarkToolDelay;
        delay->m_DelayMs = 10000000;
        delay->m_BufDelay = false;
        auto* cursor = new MarkToolCursor;
        cursor->m_CursorIndex = 42;
        auto* jump = new MarkToolJumCursor;
        jump->m_CursorIndex = 43;
        auto* motionStep = new MarkToolMotion(3, 4);
        motionStep->m_MotionType = MotionType(2);
        motionStep->m_DelayTime = 250;
        motionStep->m_Speed = 55.5;
        motionStep->m_Acc = 600;
        motionStep->m_AxisMove[1].m_dbPos = -12.25;
        motionStep->m_AxisMove[6].m_bEnable = false;
        auto* setPos = new MarkToolSetMotionPos;
        setPos->m_AxisEnable[2] = true;
        setPos->m_AxisPos[2] = 12.5;
        setPos->m_AxisPos[7] = -1;
        // The camera lists hold three entries each, against one in a new step.
        auto* camera = new MarkToolCCD;
        camera->m_WorkMode = 2;
        camera->m_CCDCnt = 3;
        camera->m_RetakeDelay = 40;
        camera->m_Exposure = {5, 6, 7};
        camera->m_ModelIndex = {1, 2, 3};
        camera->m_CCDPosIndex = {0, 9, 39};
        camera->m_FailMode = 2;
        camera->m_CursorNum = 4;
        camera->m_MainSystem = false;
        camera->m_OffSetX = 1.5;
        camera->m_OffSetY = -2;
        camera->m_SaveInBuf = true;
        // Each step is wrapped in a MarkTool and added in this order. The file test relies on that
        // order when it takes index 0 as the output step and index 1 as the input step.
        for (IMarkToolBase* step : std::initializer_list<IMarkToolBase*>{output, input, delay, cursor, jump,
                                                                          motionStep, setPos, camera})
            target.AddMarkTool(new MarkTool(step));
    }
};
}

TEST_F(RecordTest, NewStepsWriteTheirDefaults)
{
    // The anchor is 0,0. The speed 20 and acceleration 200 come from the DefaultSpd and DefaultACC
    // that ConfigureAxes writes. Each of eight rows repeats 20, 200, position 0 and enabled 1, and
    // the last two lines are mode 0 and settle 0.
    QStringList motionBody = {"0", "0", "20", "200"};
    for (int row = 0; row < 8; ++row)
        motionBody << "20" << "200" << "0" << "1";
    motionBody << "0" << "0";
    struct Row {
        const char* className;
        int version;
        QStringList body;
    };
    // Only the input and motion steps write version 1. The set-position body is 18 lines: two
    // anchor lines and 16 more for the eight axes.
    const Row rows[] = {
        {"MarkToolOutput", 0, {"0", "0", "0", "0", "0"}},
        {"MarkToolInput", 1, {"0", "0", "0", "0", "0", "0", "0", "0", "0", "1000", "0", "0", "0", "0", "0"}},
        {"MarkToolDelay", 0, {"0", "0", "100", "1"}},
        {"MarkToolCursor", 0, {"0", "0", "0"}},
        {"MarkToolJumpCursor", 0, {"0", "0", "0"}},
        {"MarkToolMotion", 1, motionBody},
        {"MarkToolSetMotionPos", 0, QVector<QString>(18, "0").toList()},
        {"MarkToolCCD", 0, {"0", "1", "10", "1", "-1", "1", "0", "1", "0", "0", "0", "1", "1", "0", "0", "0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.className);
        std::unique_ptr<IMarkToolBase> step(CreateStepTool(row.className));
        const QStringList record = SaveRecord(*step).split('\n');
        EXPECT_EQ(record.value(1), row.className);
        EXPECT_EQ(record.value(2), "Steppel");
        EXPECT_EQ(record.value(3), QString::number(row.version));
        EXPECT_EQ(RecordBody(*step), row.body);
    }
}

TEST_F(RecordTest, EveryStepSurvivesADocumentFile)
{
    // Must exist before ReadDoc, which finds the steps through the registered module.
    StepModule module;
    QRulerView written;
    written.SetFileName("steps");
    FillDocument(*written.GetMarkTools());
    ASSERT_TRUE(written.SaveDoc());
    ASSERT_TRUE(QFile::exists(QRulerView::DocFilePath("steps")));

    QRulerView read;
    read.SetFileName("steps");
    ASSERT_TRUE(read.ReadDoc());
    MarkShapeContainer& doc = *read.GetMarkTools();
    ASSERT_EQ(doc.Size(), 8);
    // The whole section written from the read document must match the section of the one that was
    // saved.
    EXPECT_EQ(SaveSection(doc), SaveSection(*written.GetMarkTools()));
    auto* input = dynamic_cast<MarkToolInput*>(doc[1]->GetTool());
    ASSERT_TRUE(input);
    EXPECT_EQ(input->m_BufType, 1);
    EXPECT_EQ(input->TimeOut(), 2500);
    auto* output = dynamic_cast<MarkToolOutput*>(doc[0]->GetTool());
    ASSERT_TRUE(output);
    EXPECT_EQ(output->m_OutputMask, 0x80000005u);
    EXPECT_EQ(RecordBody(*output).value(2), "2147483653");
}

TEST_F(RecordTest, TheCameraStepKeepsNoAnchor)
{
    MarkToolCCD camera(5, 6);
    camera.m_CCDCnt = 3;
    camera.m_Exposure = {1, 2, 3};
    camera.m_ModelIndex = {4, 5, 6};
    camera.m_CCDPosIndex = {7, 8, 9};
    const QStringList body = RecordBody(camera);
    // A new camera step writes 16 lines, each list taking a count line and one value. Two extra
    // entries in each of three lists make 16 + 6 = 22, and none of these lines is an anchor.
    EXPECT_EQ(body.size(), 22);
    auto read = Read<MarkToolCCD>("CCD", 0, body);
    EXPECT_EQ(read->Anchor(), QPointF(0, 0));
    EXPECT_EQ(RecordBody(*read), body);
}

// Numbers keep the short form where 6 digits hold them and read back
// exactly where they do not.
TEST_F(RecordTest, AnchorsReadBackExactly)
{
    MarkToolDelay delay;
    delay.SetAnchor(QPointF(12.3456789, -0.5));
    const QStringList body = RecordBody(delay);
    // 12.3456789 needs more than six significant digits, so it is written in full; -0.5 keeps the
    // short form.
    EXPECT_EQ(body.mid(0, 2), QStringList({"12.3456789", "-0.5"}));
    EXPECT_EQ(Read<MarkToolDelay>("延时", 0, body)->Anchor(), QPointF(12.3456789, -0.5));
}

TEST_F(RecordTest, OlderRecordsLeaveOutTheLinesAddedLater)
{
    // A version-0 input record ends after the cursor line; the line after
    // it belongs to whatever follows and must not be taken as the edge type.
    const QStringList input = {"1", "2", "3", "1", "1", "0", "1", "0", "0", "500", "0", "0", "0", "0", "1"};
    auto old = Read<MarkToolInput>("输入", 0, input);
    EXPECT_EQ(old->m_BufType, 0);
    EXPECT_EQ(old->m_CursorIdx, 0);
    EXPECT_EQ(old->TimeOut(), 500);
    EXPECT_TRUE(old->m_BufInput);
    // The same lines read as version 1 take the last "1" as the edge type.
    EXPECT_EQ(Read<MarkToolInput>("输入", 1, input)->m_BufType, 1);

    // Speed 30, acceleration 300 and row positions 0 to 7, then a mode of 2 and a settle of 250.
    // Version 0 leaves out those last two lines, so its reader keeps mode 0 and settle 0. Version
    // 1 reads 2 and 250.
    QStringList motionBody = {"0", "0", "30", "300"};
    for (int row = 0; row < 8; ++row)
        motionBody << "30" << "300" << QString::number(row) << "1";
    motionBody << "2" << "250";
    auto oldMotion = Read<MarkToolMotion>("平台运动", 0, motionBody);
    EXPECT_EQ(int(oldMotion->m_MotionType), 0);
    EXPECT_EQ(oldMotion->m_DelayTime, 0);
    EXPECT_EQ(oldMotion->m_AxisMove[7].m_dbPos, 7);
    auto newMotion = Read<MarkToolMotion>("平台运动", 1, motionBody);
    EXPECT_EQ(int(newMotion->m_MotionType), 2);
    EXPECT_EQ(newMotion->m_DelayTime, 250);
}

TEST_F(RecordTest, LinesThatAreNoNumbersReadAsZero)
{
    // "x" reads as 0. "-1" is no unsigned number and 4294967296 (2^32) overflows 32 bits, so both
    // masks read 0. A buffer line of "2" reads as true.
    auto output = Read<MarkToolOutput>("输出", 0, {"x", "1.5", "-1", "4294967296", "2"});
    EXPECT_EQ(output->Anchor(), QPointF(0, 1.5));
    EXPECT_EQ(output->m_OutputMask, 0u);
    EXPECT_EQ(output->m_OutputValue, 0u);
    EXPECT_TRUE(output->m_BufOutput);

    QStringList setBody = QVector<QString>(18, "1").toList();
    setBody[3] = "yes";
    // The single non-number line clears axis 0's enable, while axis 1, read from a "1", stays
    // enabled.
    auto setPos = Read<MarkToolSetMotionPos>("设轴位置", 0, setBody);
    EXPECT_FALSE(setPos->m_AxisEnable[0]);
    EXPECT_TRUE(setPos->m_AxisEnable[1]);

    // "ten" reads as a delay of 0, and the buffer line "0" as false.
    auto delay = Read<MarkToolDelay>("延时", 0, {"0", "0", "ten", "0"});
    EXPECT_EQ(delay->m_DelayMs, 0);
    EXPECT_FALSE(delay->m_BufDelay);
}

TEST_F(RecordTest, ACameraListCountOfZeroOrLessReadsEmpty)
{
    // The exposure count is 0 and the position count is -1, so both lists read empty. The model
    // count of 2 takes the values 3 and 4. The fields after the lists are still read from the
    // right lines.
    auto camera = Read<MarkToolCCD>("CCD", 0, {"0", "2", "15.5", "0", "2", "3", "4", "-1", "1", "0", "0", "1",
                                               "0.5", "x", "1"});
    EXPECT_TRUE(camera->m_Exposure.isEmpty());
    EXPECT_EQ(camera->m_ModelIndex, QVector<int>({3, 4}));
    EXPECT_TRUE(camera->m_CCDPosIndex.isEmpty());
    // Whole milliseconds only: a fraction reads as 0.
    EXPECT_EQ(camera->m_RetakeDelay, 0);
    EXPECT_EQ(camera->m_FailMode, 1);
    EXPECT_FALSE(camera->m_MainSystem);
    EXPECT_TRUE(camera->m_MotionSystem);
    EXPECT_EQ(camera->m_OffSetX, 0.5);
    EXPECT_EQ(camera->m_OffSetY, 0);
    EXPECT_TRUE(camera->m_SaveInBuf);

    // A count far beyond the record reads no further than the text goes.
    auto damaged = Read<MarkToolCCD>("CCD", 0, {"0", "1", "10", "2000000000", "1", "2"});
    // Only two value lines follow the count of 2000000000, so two entries are read.
    EXPECT_EQ(damaged->m_Exposure.size(), 2);
}
