// Which steps the palette offers on a machine, and which the factory makes.
#include "StepPalette.h"
#include "StepsTestSupport.h"

#include "MarkToolBaseInfo.h"
#include "SystemParam.h"

#include <memory>

namespace {
class PaletteTest : public StepFixture
{
protected:
    // Sets the work mode and camera switch, then writes four axes with the motion switch. It
    // returns the class names of the palette entries in order. Along the way it checks that each
    // entry's name equals its description and that it has an icon.
    QStringList Palette(int workMode, int cameraSwitch, bool motion)
    {
        SystemParam::Instance()->SetWorkMode(workMode);
        SystemParam::Instance()->SetEnableCcdTool(cameraSwitch);
        ConfigureAxes(4, motion);
        QVector<MarkToolBaseInfo*> entries;
        AppendStepPalette(entries);
        QStringList names;
        for (MarkToolBaseInfo* entry : entries) {
            names << entry->GetToolClassName();
            EXPECT_EQ(entry->GetToolName(), entry->GetToolDesc());
            EXPECT_FALSE(entry->GetIcon().isNull()) << entry->GetToolClassName().toStdString();
        }
        // The entries belong to the caller. They are freed only after their names have been copied
        // out.
        qDeleteAll(entries);
        return names;
    }
};

// The full palette in the order it is offered. The factory test also walks it in step with the
// display names.
const QStringList kAll = {"MarkToolOutput", "MarkToolInput",      "MarkToolDelay",  "MarkToolCCD",
                          "MarkToolCursor", "MarkToolJumpCursor", "MarkToolMotion", "MarkToolSetMotionPos"};

// Takes the list by value and drops every occurrence of each name, so the shared lists are never
// changed.
QStringList Without(QStringList names, const QStringList& left)
{
    for (const QString& name : left)
        names.removeAll(name);
    return names;
}
}

TEST_F(PaletteTest, EntriesFollowTheWorkModeTheCameraSwitchAndMotion)
{
    const QStringList noCamera = Without(kAll, {"MarkToolCCD"});
    const QStringList noMotion = Without(kAll, {"MarkToolMotion", "MarkToolSetMotionPos"});
    const QStringList smallest = Without(noCamera, {"MarkToolMotion", "MarkToolSetMotionPos"});
    struct Row {
        int mode;
        int cameraSwitch;
        bool motion;
        QStringList expected;
    };
    const Row rows[] = {
        {0, 0, true, kAll},      {0, 1, true, kAll},         {1, 1, true, noCamera},  {1, 0, false, smallest},
        {2, 1, true, kAll},      {2, 0, true, noCamera},     {3, 1, true, kAll},      {3, 0, true, noCamera},
        {-1, 1, true, noCamera}, {0, 1, false, noMotion},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("mode %1 camera %2 motion %3").arg(row.mode).arg(row.cameraSwitch).arg(row.motion).toStdString());
        EXPECT_EQ(Palette(row.mode, row.cameraSwitch, row.motion), row.expected);
    }
    // The smallest palette keeps 5 of the 8 steps.
    EXPECT_EQ(smallest.size(), 5);
}

TEST_F(PaletteTest, TheFactoryMakesEveryStepByItsRecordNameOnly)
{
    // Mode 1 with motion off would hide the camera and motion steps from the palette. The factory
    // must still make all eight.
    ConfigureAxes(4, false);
    SystemParam::Instance()->SetWorkMode(1);
    // Display names, index for index with kAll.
    const QStringList names = {"输出", "输入", "延时", "CCD", "游标", "跳转游标", "平台运动", "设轴位置"};
    for (int i = 0; i < kAll.size(); ++i) {
        std::unique_ptr<IMarkToolBase> tool(CreateStepTool(kAll[i]));
        ASSERT_TRUE(tool) << kAll[i].toStdString();
        EXPECT_EQ(tool->GetToolClassName(), kAll[i]);
        EXPECT_EQ(tool->GetToolModuleName(), "Steppel");
        EXPECT_EQ(tool->GetMarkToolName(), names[i]);
        EXPECT_FALSE(tool->GetMarkToolImg().isNull());
        EXPECT_FALSE(tool->HasMarkData());
    }
    // Only the exact record name works. The C++ class spelling, a different case, a trailing
    // space, an empty name and an unknown name each give null.
    for (const char* name : {"MarkToolJumCursor", "markToolOutput", "MarkToolOutput ", "", "Conveyra"})
        EXPECT_EQ(CreateStepTool(name), nullptr) << name;
}
