// Turning tools into generated path objects: which path types each tool
// takes, what is made, on which layer, and what a refusing generator leaves.
#include "DocumentTestSupport.h"
#include "MarkToolImportVectorFile.h"
#include "MarkToolLine.h"
#include "MarkToolLineSpiral.h"
#include "MarkToolPoint.h"
#include "MarkToolPointArraySpiral.h"
#include "MarkToolPointSpiral.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class DissimilationTest : public DocumentFixture {};

// Each case builds a fresh source on layer 7 and applies one parameter choice. It then checks four
// things: the return value, that the source's saved record is unchanged, that the generated object
// is of the expected class and name, and that the object sits on layer 7.
TEST_F(DissimilationTest, EachPathTypeMakesItsObjectOnTheSourcesLayer)
{
    // The result field is what Dissimilation returns. A null className means no object may be
    // made, even when the result is true, as in the failing-dots case.
    struct Case {
        const char* label;
        std::function<IMarkToolBase*()> source;
        std::function<void(DissimilationParam&)> choose;
        bool result;
        const char* className; // null: nothing made
        const char* name;
        int lineType;
    };
    // The line source is an open three-point polyline. The point source sits at (2, 3), which the
    // point spiral's centre is later compared with.
    const auto line = [] { return new MarkToolLine({QPointF(0, 0), QPointF(4, 0), QPointF(4, 3)}); };
    const auto point = [] { return new MarkToolPoint(2, 3); };
    // type() sets only the pattern number. continued() also asks for the generated spiral to be
    // turned into a point array at the given spacing; a spacing of 0 is the case where that second
    // step yields nothing.
    const auto type = [](int t) { return [t](DissimilationParam& p) { p.m_nType = t; }; };
    const auto continued = [](int t, double distance) {
        return [t, distance](DissimilationParam& p) {
            p.m_nType = t;
            p.m_LineSpiralParam.m_bToPointArray = true;
            p.m_LineSpiralParam.m_ToPointArrayParam.m_dbDistance = distance;
        };
    };
    // Lines refuse patterns 0, 4 and unknown 9. They turn 1, 3 and 5 into line spirals of tool
    // type 0, 1 and 3, and 2 into a point array. Points accept only pattern 0 and refuse pattern
    // 1.
    const Case cases[] = {
        {"line, point spiral", line, type(0), false, nullptr, "", 0},
        {"line, horizontal eight", line, type(4), false, nullptr, "", 0},
        {"line, unknown type", line, type(9), false, nullptr, "", 0},
        {"line, spiral", line, type(1), true, "MarkToolLineSpiral", "螺旋线", 0},
        {"line, eight", line, type(3), true, "MarkToolLineSpiral", "8字螺旋", 1},
        {"line, sine", line, type(5), true, "MarkToolLineSpiral", "二次曲线", 3},
        {"line, dots", line, type(2), true, "MarkToolPointArraySpiral", "异化点列", 0},
        {"line, spiral into dots", line, continued(1, 0.5), true, "MarkToolPointArraySpiral",
         "异化点列", 0},
        {"line, failing dots", line, continued(1, 0), true, nullptr, "", 0},
        {"point, spiral", point, type(0), true, "MarkToolPointSpiral", "螺旋点", 0},
        {"point, spiral into dots", point, continued(0, 0.5), true, "MarkToolPointArraySpiral",
         "异化点列", 0},
        {"point, line spiral", point, type(1), false, nullptr, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Owning the source here frees it on every path, including when the ASSERT below ends the
        // test early.
        std::unique_ptr<IMarkToolBase> source(c.source());
        source->SetLayerNumber(7);
        // The record is taken before and after to show that generating never alters the source
        // object.
        const QString before = SaveRecord(*source);
        DissimilationParam param;
        c.choose(param);
        // Starting from null lets EXPECT_FALSE(made) prove a refusing generator wrote nothing.
        IMarkToolBase* made = nullptr;
        EXPECT_EQ(source->Dissimilation(&made, param), c.result);
        // The generated object belongs to the test from here on; wrapping a null pointer is
        // harmless.
        std::unique_ptr<IMarkToolBase> owned(made);
        EXPECT_EQ(SaveRecord(*source), before);
        if (!c.className) {
            EXPECT_FALSE(made);
            continue;
        }
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetToolClassName(), c.className);
        EXPECT_EQ(made->GetMarkToolName(), QString::fromUtf8(c.name));
        EXPECT_EQ(made->GetLayerNumber(), 7);
        // At most one of these casts matches, so each branch checks only the class that was made.
        // A line spiral must take the source's edges as its contours and hold exactly one path.
        if (auto* spiral = dynamic_cast<MarkToolLineSpiral*>(made)) {
            EXPECT_EQ(spiral->GetToolType(), c.lineType);
            EXPECT_EQ(spiral->GetContours(), source->GetEdges());
            EXPECT_EQ(spiral->GetPaths().size(), 1);
        }
        if (auto* spiral = dynamic_cast<MarkToolPointSpiral*>(made)) {
            EXPECT_EQ(spiral->GetCenter(), QPointF(2, 3));
            EXPECT_FALSE(spiral->GetPoints().isEmpty());
        }
        if (auto* array = dynamic_cast<MarkToolPointArraySpiral*>(made)) {
            EXPECT_FALSE(array->GetRotPoints().isEmpty());
        }
    }
}

TEST_F(DissimilationTest, AGeneratorRefusingOnePolylineMakesNothing)
{
    // A single point is no path for the line patterns; it carries one dot.
    const Polyline segment{QPointF(0, 0), QPointF(2, 0)};
    // The drawing holds three polylines: a two-point segment, a single point and the segment
    // again. The second list gives one entry for each of them.
    MarkToolImportVectorFile drawing({segment, {QPointF(5, 5)}, segment}, {0, 0, 0});
    // Spiral, eight and sine patterns fail for the whole drawing because of the one-point
    // polyline, and leave made untouched.
    for (int type : {1, 3, 5}) {
        DissimilationParam param;
        param.m_nType = type;
        IMarkToolBase* made = nullptr;
        EXPECT_FALSE(drawing.DissimilationEdges(&made, param)) << type;
        EXPECT_FALSE(made) << type;
    }
    DissimilationParam dots;
    dots.m_nType = 2;
    IMarkToolBase* made = nullptr;
    EXPECT_TRUE(drawing.DissimilationEdges(&made, dots));
    std::unique_ptr<IMarkToolBase> owned(made);
    auto* array = dynamic_cast<MarkToolPointArraySpiral*>(made);
    ASSERT_TRUE(array);
    // The dot pattern accepts all three polylines, the lone point included.
    EXPECT_EQ(array->GetSrcEdges().size(), 3);
    // Whatever the base would make of it, the drawing itself takes no part.
    IMarkToolBase* none = nullptr;
    // The drawing's own Dissimilation refuses the same dot parameters that DissimilationEdges
    // accepted.
    EXPECT_FALSE(drawing.Dissimilation(&none, dots));
}

} // namespace
