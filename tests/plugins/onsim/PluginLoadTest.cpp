// The shipped tool plug-ins in the program's "MarkTools" folder, loaded and
// unloaded by the host's loader as the program does at start and end.
#include "CardOnSimFixture.h"

#include "Class_CardPara.h"
#include "IMarkToolBase.h"
#include "MarkToolBaseInfo.h"
#include "ModalSeam.h"
#include "QStringPrinter.h"
#include "ToolFactory.h"

#include <QDir>
#include <QFile>
#include <memory>

// Decoys under the plug-ins' own names, exported by this program: a plug-in
// must fill its own list, never one the process offers under that name.
Q_DECL_EXPORT QVector<MarkToolBaseInfo*> g_ToolBaseInfo;
// Load test 1 expects both exported lists still empty after loading, which shows each plug-in
// filled its own list.
Q_DECL_EXPORT QVector<MarkToolBaseInfo*> g_ToolBaseInfoFlyMark;

namespace {
// SetUp copies the three built plug-ins into the test environment's MarkTools folder. TearDown
// frees the loaded modules before it deletes that folder, then recreates the folder empty for the
// next test.
class PluginLoadTest : public CardOnSimFixture
{
protected:
    void SetUp() override
    {
        CardOnSimFixture::SetUp();
        // Message boxes raised while loading are recorded by answers instead of blocking; the
        // first test checks that none was asked.
        ModalSeam::Install(&answers);
        for (const char* built : {ORBISK_STEPPEL_PLUGIN, ORBISK_CONVEYRA_PLUGIN, ORBISK_LETTERINE_PLUGIN}) {
            const QString file = QString::fromLocal8Bit(built);
            const QString target = Env().Path("MarkTools/" + QFileInfo(file).fileName());
            // QFile::copy does not overwrite an existing file, so any earlier copy is removed
            // first.
            QFile::remove(target);
            ASSERT_TRUE(QFile::copy(file, target)) << built;
        }
        Configure(0, 1, 1, true);
    }
    void TearDown() override
    {
        FreeExternModules();
        QDir(Env().Path("MarkTools")).removeRecursively();
        QDir().mkpath(Env().Path("MarkTools"));
        ModalSeam::Install(nullptr);
        CardOnSimFixture::TearDown();
    }

    // Sets the four settings the loader reads when it builds the palettes. They take effect only
    // at the next LoadExternToolModules, which is why Reload frees the modules and loads them
    // again.
    static void Configure(int workMode, int cameraSwitch, int flySwitch, bool motion)
    {
        SystemParam::Instance()->SetWorkMode(workMode);
        SystemParam::Instance()->SetEnableCcdTool(cameraSwitch);
        SystemParam::Instance()->SetEnableFlyMarkTool(flySwitch);
        Class_CardPara::Instance()->m_EnableMove = motion;
    }

    // Searches linearly by module name and returns null when no loaded module has that name.
    static ExternToolModule* Module(const QString& name)
    {
        for (ExternToolModule* module : GetExternModules())
            if (module->m_strName == name)
                return module;
        return nullptr;
    }

    // The palette of a module as the loader kept it at start-up.
    static QStringList Palette(const QString& name)
    {
        // Lists class names in the module's own order. The list is empty when the module is
        // missing or offers nothing, as Letterine does.
        QStringList classes;
        if (ExternToolModule* module = Module(name))
            for (MarkToolBaseInfo* entry : module->m_vToolBaseInfo)
                classes << entry->GetToolClassName();
        return classes;
    }

    static QStringList Reload()
    {
        FreeExternModules();
        LoadExternToolModules();
        // Steppel's classes come first, then Conveyra's, which is the order the expected rows use.
        return Palette("Steppel") + Palette("Conveyra");
    }
};
}

TEST_F(PluginLoadTest, TheShippedPlugInsLoadSideBySide)
{
    LoadExternToolModules();
    QStringList names;
    for (ExternToolModule* module : GetExternModules())
        names << module->m_strName;
    names.sort();
    EXPECT_EQ(names, QStringList({"Conveyra", "Letterine", "Steppel"}));
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
    EXPECT_EQ(Palette("Steppel").size(), 8);
    EXPECT_EQ(Palette("Conveyra"), QStringList({"Conveyra"}));
    EXPECT_TRUE(Palette("Letterine").isEmpty());
    EXPECT_TRUE(g_ToolBaseInfo.isEmpty());
    EXPECT_TRUE(g_ToolBaseInfoFlyMark.isEmpty());
    // The palette lists are the plug-ins' own, shared with the host.
    EXPECT_EQ(Module("Steppel")->m_pGetToolBaseInfo(), Module("Steppel")->m_vToolBaseInfo);

    // Steps are made from their record names through the loader, whatever
    // the palette offers.
    for (const char* name : {"MarkToolOutput", "MarkToolInput", "MarkToolDelay", "MarkToolCCD", "MarkToolCursor",
                             "MarkToolJumpCursor", "MarkToolMotion", "MarkToolSetMotionPos"}) {
        std::unique_ptr<IMarkToolBase> step(CreateToolInstanceClass("Steppel", name));
        ASSERT_TRUE(step) << name;
        EXPECT_EQ(step->GetToolClassName(), name);
        EXPECT_EQ(step->GetToolModuleName(), "Steppel");
    }
    std::unique_ptr<IMarkToolBase> fly(CreateToolInstanceClass("Conveyra", "Conveyra"));
    ASSERT_TRUE(fly);
    EXPECT_EQ(fly->GetMarkToolName(), "FlyMark");
    EXPECT_FALSE(fly->GetMarkToolImg().isNull());
    // Lookups match the class and module names exactly: a misspelling, a different letter case or
    // the wrong module all give null.
    EXPECT_EQ(CreateToolInstanceClass("Steppel", "MarkToolJumCursor"), nullptr);
    EXPECT_EQ(CreateToolInstanceClass("Steppel", "markToolOutput"), nullptr);
    EXPECT_EQ(CreateToolInstanceClass("Conveyra", "conveyra"), nullptr);
    EXPECT_EQ(CreateToolInstanceClass("Steppel", "Conveyra"), nullptr);
}

TEST_F(PluginLoadTest, PalettesFollowTheSettingsReadAtStart)
{
    const QStringList all = {"MarkToolOutput", "MarkToolInput",      "MarkToolDelay",  "MarkToolCCD",
                             "MarkToolCursor", "MarkToolJumpCursor", "MarkToolMotion", "MarkToolSetMotionPos"};
    const QStringList smallest = {"MarkToolOutput", "MarkToolInput", "MarkToolDelay", "MarkToolCursor",
                                  "MarkToolJumpCursor"};
    QStringList noCamera = all;
    noCamera.removeAll("MarkToolCCD");
    struct Row {
        int mode, camera, fly;
        bool motion;
        QStringList expected;
    };
    // In these rows mode 0 offers everything whatever the switches say. Mode 1 offers neither the
    // camera step nor the fly step. Modes 2 and 3 follow the camera and fly switches. With motion
    // off, the two motion steps go, and in mode 3 the camera step sits between Delay and Cursor.
    const Row rows[] = {
        {0, 0, 0, true, all + QStringList{"Conveyra"}},
        {1, 1, 1, false, smallest},
        {1, 1, 1, true, noCamera},
        {2, 1, 1, true, all + QStringList{"Conveyra"}},
        {2, 0, 0, true, noCamera},
        {3, 0, 1, true, noCamera + QStringList{"Conveyra"}},
        {3, 1, 0, false, QStringList(smallest).mid(0, 3) + QStringList{"MarkToolCCD"} + smallest.mid(3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("mode %1 camera %2 fly %3 motion %4")
                         .arg(row.mode).arg(row.camera).arg(row.fly).arg(row.motion).toStdString());
        Configure(row.mode, row.camera, row.fly, row.motion);
        EXPECT_EQ(Reload(), row.expected);
    }
}

// Run under the address checker: the entries and the libraries all go, and
// a second start finds the palettes as the first did.
TEST_F(PluginLoadTest, UnloadingLeavesNothingBehind)
{
    LoadExternToolModules();
    EXPECT_EQ(GetExternModules().size(), 3);
    FreeExternModules();
    EXPECT_TRUE(GetExternModules().isEmpty());
    // A second load after a full free must give the same palette sizes as the first.
    LoadExternToolModules();
    EXPECT_EQ(Palette("Steppel").size(), 8);
    EXPECT_EQ(Palette("Conveyra").size(), 1);
    FreeExternModules();
    EXPECT_TRUE(GetExternModules().isEmpty());
}
