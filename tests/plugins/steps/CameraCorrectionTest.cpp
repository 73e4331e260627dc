// What a correction record does to the document and the card list, and the
// camera step's other work modes.
#include "StepsTestSupport.h"

#include "MarkToolCCD.h"
#include "SystemParam.h"

#include <cmath>

namespace {
// Each test starts with the step working on the fixture's document and a run already begun, so the
// step's calls reach doc and the card.
class CameraCorrectionTest : public StepFixture
{
protected:
    void SetUp() override
    {
        StepFixture::SetUp();
        step.setMarkShapeContainer(&doc);
        BeginRun();
    }

    static CCDBufdata Offset(double dx, double dy, double angle, double cx, double cy)
    {
        CCDBufdata record;
        record.m_nKind = CCDBufdata::Offset;
        record.m_dbOffsetX = dx;
        record.m_dbOffsetY = dy;
        record.m_dbAngle = angle;
        record.m_dbCenterX = cx;
        record.m_dbCenterY = cy;
        return record;
    }
    static CCDBufdata Shapes(const QVector<CCDData>& shapes)
    {
        CCDBufdata record;
        record.m_nKind = CCDBufdata::Shapes;
        record.m_vShapes = shapes;
        return record;
    }
    // A circle is a value-point shape, with the centre as its one point and the radius as its one
    // value; its layer is -1 unless given.
    static CCDData Circle(QPointF centre, double radius, int layer = -1)
    {
        CCDData shape;
        shape.m_nKind = CCDData::ValuePoints;
        shape.m_nNumber = layer;
        shape.m_vValuePoints = {centre};
        shape.m_vValues = {radius};
        return shape;
    }
    static CCDData Dots(const QVector<QPointF>& points, int layer = -1)
    {
        CCDData shape;
        shape.m_nKind = CCDData::Points;
        shape.m_nNumber = layer;
        shape.m_vPoints = points;
        return shape;
    }

    // The points of each polyline queued, from the card's record.
    QVector<QStringList> Polylines() const
    {
        // Takes each AddListSub call's text after the first colon, less its last character, and
        // splits it at semicolons into one "x y" string per point.
        QVector<QStringList> lines;
        for (const QString& call : card.Calls())
            if (call.startsWith("AddListSub"))
                lines.append(call.section(':', 1).chopped(1).split(';'));
        return lines;
    }

    MarkToolCCD step;
};
}

TEST_F(CameraCorrectionTest, AnOffsetActsOnTheSystemsTheStepNames)
{
    struct Row {
        bool galvo, motion;
    };
    for (const Row& row : {Row{false, false}, Row{true, false}, Row{false, true}, Row{true, true}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(row.galvo).arg(row.motion).toStdString());
        // Cleared for each row so that the mirror and motion left by the previous row cannot
        // satisfy this row's checks.
        doc.ClearCCD();
        step.m_MainSystem = row.galvo;
        step.m_MotionSystem = row.motion;
        CCDBufdata record = Offset(1, 2, 0, 0, 0);
        record.m_dbOffsetX2 = 5;
        record.m_dbOffsetY2 = 6;
        // The record's own flags do not decide.
        record.m_bGalvo = !row.galvo;
        record.m_bMotion = !row.motion;
        step.CCDMarkData(record, &layers);
        EXPECT_EQ(doc.IsCCDMirrorOn(), row.galvo);
        EXPECT_EQ(doc.IsCCDMotionOn(), row.motion);
        if (row.motion) {
            // The platform moves by the platform offsets alone.
            const double* m = doc.GetCCDMotion();
            // An identity rotation with the translation 5, 6 from the second offset pair; the
            // first pair 1, 2 does not appear.
            EXPECT_EQ(QVector<double>(m, m + 6), QVector<double>({1, 0, 5, 0, 1, 6}));
        }
        EXPECT_TRUE(card.Calls().isEmpty());
    }
    // The first note containing the word is that word alone.
    EXPECT_EQ(Notes().filter(QString::fromUtf8("偏移量")).first(), QString::fromUtf8("偏移量"));
}

TEST_F(CameraCorrectionTest, CirclesBecomePolygonsOfTheCircleResolution)
{
    struct Row {
        int dpi;
        int points;
    };
    // With 72, the last of 73 points lies 72 steps of turn/72 on, a full turn. With 36, the 36
    // points end one step short of it. With 0 and -5 there are two points, the last at a full
    // turn.
    for (const Row& row : {Row{72, 73}, Row{36, 36}, Row{0, 2}, Row{-5, 2}}) {
        SCOPED_TRACE(row.dpi);
        SystemParam::Instance()->SetCCDCircleDPI(row.dpi);
        card.ClearCalls();
        step.CCDMarkData(Shapes({Circle(QPointF(0, 0), 1)}), &layers);
        const QVector<QStringList> lines = Polylines();
        ASSERT_EQ(lines.size(), 1);
        ASSERT_EQ(lines[0].size(), row.points);
        // Angle 0 on a unit circle about the origin.
        EXPECT_EQ(lines[0].first(), "1 0");
        const QStringList last = lines[0].last().split(' ');
        // Within about 1e-7 of 2π, which the 1e-6 tolerance absorbs.
        const double turn = 6.2831852;
        const double lastAngle = row.dpi > 0 ? (row.points - 1) * (turn / row.dpi) : turn;
        EXPECT_NEAR(last[0].toDouble(), std::cos(lastAngle), 1e-6);
        EXPECT_NEAR(last[1].toDouble(), std::sin(lastAngle), 1e-6);
    }
}

TEST_F(CameraCorrectionTest, ShapesUseTheirOwnLayerAndTheStepsPassCount)
{
    SystemParam::Instance()->SetCCDCircleDPI(4);
    // Only layer 0's count of 2 should show. Layer 3's 5 must not, though the shapes are on layer
    // 3.
    layers.m_LayerData[0].Workcount = 2;
    layers.m_LayerData[3].Workcount = 5;
    CCDData lines;
    lines.m_nKind = CCDData::Polylines;
    lines.m_vPolylines = {{QPointF(0, 0), QPointF(1, 1)}};
    step.CCDMarkData(Shapes({Dots({QPointF(1, 2), QPointF(3, 4), QPointF(5, 6)}, 3), Circle(QPointF(0, 0), 1, 3),
                             lines}),
                     &layers);
    const QStringList calls = card.Calls();
    // Dots once each with the layer's own dot time; circles and polylines as
    // often as the step's layer 0 says, in the element's layer.
    EXPECT_EQ(calls.filter("AddMarkPointSub"),
              QStringList({"AddMarkPointSub(3,1,2,0)", "AddMarkPointSub(3,3,4,0)", "AddMarkPointSub(3,5,6,0)"}));
    // The circle lands on layer 3 and the polyline, which sets no layer, on layer 0, each queued
    // twice from layer 0's Workcount.
    EXPECT_EQ(calls.filter("AddListSub(3,").size(), 2);
    EXPECT_EQ(calls.filter("AddListSub(0,").size(), 2);
    // The step keeps the three shapes of this absolute record.
    EXPECT_EQ(step.CCDDatas().size(), 3);

    // An offset, an unknown record kind and a step that takes no part: the
    // shapes of the last absolute record go.
    step.CCDMarkData(Offset(0, 0, 0, 0, 0), &layers);
    EXPECT_TRUE(step.CCDDatas().isEmpty());
}

TEST_F(CameraCorrectionTest, TheOtherModesClearOrTakeAndTheFailureChoiceIsNoted)
{
    doc.SetCCDMirror(1, 1, 0, 0, 0);
    step.m_WorkMode = MarkToolCCD::ClearOffset;
    // ClearOffset turns off the mirror set just above.
    EXPECT_EQ(Outcome(Mark(step)), "0,1,0");
    EXPECT_FALSE(doc.IsCCDMirrorOn());

    MarkShapeContainer::AddCCDBuf(Offset(7, 0, 0, 0, 0));
    step.m_WorkMode = MarkToolCCD::ClearBuffer;
    step.m_FailMode = MarkToolCCD::FailJumps;
    step.m_CursorNum = 4;
    // From here on the third field reads 4, the cursor number, whatever the fail mode.
    EXPECT_EQ(Outcome(Mark(step)), "0,0,4");
    step.m_WorkMode = MarkToolCCD::TakeBuffered;
    EXPECT_EQ(Outcome(Mark(step)), "1,0,4");
    // A mode number the step does not name gives 0,2,4 with FailGoesOn.
    step.m_WorkMode = 9;
    step.m_FailMode = MarkToolCCD::FailGoesOn;
    EXPECT_EQ(Outcome(Mark(step)), "0,2,4");
    // None of these touches the card list.
    EXPECT_TRUE(card.Calls().isEmpty());
    // A stopped run ends whatever the step did.
    card.SetMarkStaus(MarkStatus_Stop);
    EXPECT_EQ(Outcome(Mark(step)), "1,1,4");

    const QStringList notes = Notes();
    // All six notes are checked by content, not by order.
    for (const char* note : {"清除CCD偏移量", "清除缓存列表", "取缓存列表数据", "失败后终止流程", "失败后跳转游标",
                             "失败后无补偿执行"})
        EXPECT_TRUE(notes.contains(QString::fromUtf8(note))) << note;
}
