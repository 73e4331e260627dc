// The camera's reply frame into correction records: offsets, shapes, and
// everything a camera (or a broken one) may send instead.
#include "StepsTestSupport.h"

#include "MarkToolCCD.h"

namespace {
// A fixture around a bare step. Frame wraps kind;flag;data between the header and the end marker's
// letter, so a good frame has six ';' fields.
class CameraParserTest : public StepFixture
{
protected:
    // The stretch the exchange hands over: up to the end marker's first letter.
    static QByteArray Frame(const QByteArray& kindFlagData) { return "TQCMDS;TrigerCCD;" + kindFlagData + ";T"; }

    int Parse(const QByteArray& kindFlagData)
    {
        records.clear();
        // Cleared first so each check sees only this reply's records.
        return step.ParseCCDCmd(Frame(kindFlagData), records);
    }

    MarkToolCCD step;
    QVector<CCDBufdata> records;
};

QString Points(const QVector<QPointF>& points)
{
    // QString::arg prints doubles %g-style, so 1.0 reads 1 and points compare as "(1 1)".
    QStringList text;
    for (const QPointF& p : points)
        text << QStringLiteral("(%1 %2)").arg(p.x()).arg(p.y());
    return text.join(' ');
}
}

TEST_F(CameraParserTest, OffsetRepliesGiveOneRecordPerMeasurement)
{
    // The step's own offsets go to the record's second pair, and its MainSystem to m_bGalvo.
    step.m_OffSetX = 5;
    step.m_OffSetY = 6;
    step.m_MainSystem = false;
    // Mode 0 with flag 1: the five numbers are the x and y offset, the angle, and the centre's x
    // and y.
    ASSERT_EQ(Parse("0;1;1.5,-2,0.01,10,20"), MarkToolCCD::ReplyOk);
    ASSERT_EQ(records.size(), 1);
    const CCDBufdata& r = records[0];
    EXPECT_EQ(r.m_nKind, CCDBufdata::Offset);
    EXPECT_EQ(QVector<double>({r.m_dbOffsetX, r.m_dbOffsetY, r.m_dbAngle, r.m_dbCenterX, r.m_dbCenterY}),
              QVector<double>({1.5, -2, 0.01, 10, 20}));
    EXPECT_EQ(r.m_dbOffsetX2, 5);
    EXPECT_EQ(r.m_dbOffsetY2, 6);
    EXPECT_FALSE(r.m_bGalvo);
    EXPECT_TRUE(r.m_bMotion);
    EXPECT_TRUE(r.m_vShapes.isEmpty());

    // '#' separates measurements, and each gives its own record; the second holds 6 to 10.
    ASSERT_EQ(Parse("0;1;1,2,3,4,5#6,7,8,9,10"), MarkToolCCD::ReplyOk);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[1].m_dbOffsetX, 6);
    EXPECT_EQ(records[1].m_dbCenterY, 10);
    // Text that is no number counts as 0, as does a number too small for a
    // double.
    ASSERT_EQ(Parse("0;1;a,2,3,4,1e-999"), MarkToolCCD::ReplyOk);
    EXPECT_EQ(records[0].m_dbOffsetX, 0);
    EXPECT_EQ(records[0].m_dbCenterY, 0);
}

TEST_F(CameraParserTest, BrokenRepliesAreRefusedWithTheirReason)
{
    struct Row {
        QByteArray frame;  // whole, markers included
        int result;
        QString shown;
    };
    // The number after TrigerCCD is the count of ';' fields: an extra ';' makes seven, missing
    // data makes five, and the lower-case name fails with six. Size errors name the measurement's
    // index and its count of numbers. An empty data field still counts as one number.
    const Row rows[] = {
        {Frame("0;0;1,2,3,4,5"), MarkToolCCD::ReplyNg, ""},
        {Frame("0;x;1,2,3,4,5"), MarkToolCCD::ReplyNg, ""},
        {Frame("0;1;1,2,3,4"), MarkToolCCD::ReplyMalformed, "0# CCDerr size 4"},
        {Frame("0;1;1,2,3,4,5#1,2"), MarkToolCCD::ReplyMalformed, "1# CCDerr size 2"},
        {Frame("0;1;"), MarkToolCCD::ReplyMalformed, "0# CCDerr size 1"},
        {Frame("0;1;1,2;3,4,5"), MarkToolCCD::ReplyMalformed, "CCDerr TrigerCCD 7"},
        {"TQCMDS;trigerCCD;0;1;1,2,3,4,5;T", MarkToolCCD::ReplyMalformed, "CCDerr TrigerCCD 6"},
        {"TQCMDS;TrigerCCD;0;1;T", MarkToolCCD::ReplyMalformed, "CCDerr TrigerCCD 5"},
        {Frame("2;1;1,2,3,4,5"), MarkToolCCD::ReplyMalformed, "CCDerr mode"},
        {Frame("-1;1;1,2,3,4,5"), MarkToolCCD::ReplyMalformed, "CCDerr mode"},
        {Frame("0;1;nan,2,3,4,5"), MarkToolCCD::ReplyMalformed, "CCDerr number"},
        {Frame("0;1;1,2,3,4,5#1,2,-inf,4,5"), MarkToolCCD::ReplyMalformed, "CCDerr number"},
        {Frame("0;1;1,2,3,4,1e999"), MarkToolCCD::ReplyMalformed, "CCDerr number"},
        {Frame("1;1;0,1,1,NaN"), MarkToolCCD::ReplyMalformed, "CCDerr number"},
        {Frame("1;1;1,1,5,5,infinity"), MarkToolCCD::ReplyMalformed, "CCDerr number"},
        {Frame("1;1;0,1,1,1|2,1,1,1,-1e400"), MarkToolCCD::ReplyMalformed, "CCDerr number"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frame.toStdString());
        ClearDebugWindow();
        // A record placed beforehand shows that a refused reply leaves the vector empty, not
        // merely untouched.
        records.append(CCDBufdata());
        EXPECT_EQ(step.ParseCCDCmd(row.frame, records), row.result);
        EXPECT_TRUE(records.isEmpty());
        // A flag other than 1 refuses without a debug line, while each malformed reply writes
        // exactly one.
        EXPECT_EQ(DebugWindowLines(), row.shown.isEmpty() ? QStringList() : QStringList({row.shown}));
    }
}

TEST_F(CameraParserTest, AbsoluteRepliesGiveOneRecordOfTheShapesThatMatchTheirCounts)
{
    // '|' separates shapes, each written as kind, count, data. Kind 0 is points of two
    // coordinates, kind 1 is circles of centre and radius, and kind 2 is polylines with count
    // lengths, then the points. Here lengths 1 and 2 take the last six numbers as (1,1), then
    // (1,2),(2,3).
    ASSERT_EQ(Parse("1;1;0,2,1,1,2,2|1,1,5,5,0.5|2,2,1,2,1,1,1,2,2,3"), MarkToolCCD::ReplyOk);
    ASSERT_EQ(records.size(), 1);
    const CCDBufdata& r = records[0];
    EXPECT_EQ(r.m_nKind, CCDBufdata::Shapes);
    EXPECT_EQ(r.m_dbOffsetX, 0);
    ASSERT_EQ(r.m_vShapes.size(), 3);
    EXPECT_EQ(r.m_vShapes[0].m_nKind, CCDData::Points);
    // The reply names no layer, so the layer is -1.
    EXPECT_EQ(r.m_vShapes[0].m_nNumber, -1);
    EXPECT_EQ(Points(r.m_vShapes[0].m_vPoints), "(1 1) (2 2)");
    EXPECT_EQ(r.m_vShapes[1].m_nKind, CCDData::ValuePoints);
    EXPECT_EQ(Points(r.m_vShapes[1].m_vValuePoints), "(5 5)");
    EXPECT_EQ(r.m_vShapes[1].m_vValues, QVector<double>({0.5}));
    EXPECT_EQ(r.m_vShapes[2].m_nKind, CCDData::Polylines);
    ASSERT_EQ(r.m_vShapes[2].m_vPolylines.size(), 2);
    EXPECT_EQ(Points(r.m_vShapes[2].m_vPolylines[0]), "(1 1)");
    EXPECT_EQ(Points(r.m_vShapes[2].m_vPolylines[1]), "(1 2) (2 3)");
}

TEST_F(CameraParserTest, PiecesWhoseCountsDoNotMatchAreSkipped)
{
    struct Row {
        const char* what;
        QByteArray data;
        int shapes;
    };
    // 1431655766 circles need 4294967298 numbers, which wraps to 2 in 32 bits. Polyline lengths
    // 4294967297 and 0 wrap to 1 point. Each wrap matches the data present, yet neither shape may
    // pass. In the last row only the points piece "0,1,3,4" fits.
    const Row rows[] = {
        {"unknown shape", "7,1,0,0", 0},
        {"one circle short", "1,2,1,1,1", 0},
        {"too few parts", "0,1", 0},
        {"empty piece", "", 0},
        {"negative count", "0,-1,0,0", 0},
        {"a count that wraps in 32 bits", "1,1431655766,0,0", 0},
        {"a huge count", "0,9223372036854775807,1,1", 0},
        {"a count beyond 64 bits", "0,99999999999999999999,1,1", 0},
        {"a negative polyline length", "2,2,-1,3,1,1,2,2", 0},
        {"a polyline length that wraps", "2,2,4294967297,0,1,1", 0},
        {"polyline counts that do not add up", "2,1,2,1,1", 0},
        {"good among bad", "7,1,0,0|0,1,3,4|1,2,1,1,1", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A reply whose pieces fail still parses as Ok with one record; it only has fewer shapes.
        ASSERT_EQ(Parse("1;1;" + row.data), MarkToolCCD::ReplyOk);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].m_vShapes.size(), row.shapes);
    }
}
