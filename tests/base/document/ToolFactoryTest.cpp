// The built-in factory and the plug-in loader, on plug-ins built for these tests.
#include "DocumentTestSupport.h"
#include "MarkToolPoint.h"
#include "ModalAnswers.h"
#include "ModalSeam.h"
#include "ToolFactory.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The fixture installs its ModalAnswers through ModalSeam, so every message box the loader raises
// is recorded and answered instead of blocking. TearDown frees the loaded modules before it
// removes the seam and before the base fixture tears down, so each test starts with no modules
// loaded.
class ToolFactoryTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The seam keeps only a pointer to answers. TearDown installs nullptr again before the
        // member is destroyed.
        ModalSeam::Install(&answers);
    }
    void TearDown() override
    {
        // This runs even when a test has already freed the modules; the unloading test shows that
        // a second call writes no more events.
        FreeExternModules();
        ModalSeam::Install(nullptr);
        DocumentFixture::TearDown();
    }

    // Copies a test plug-in into the program directory's tool folder under a name.
    void InstallPlugin(const QString& built, const QString& as)
    {
        // The MarkTools folder under the fixture's program directory is the one
        // LoadExternToolModules scans. QFile::copy does not overwrite an existing target, so each
        // target name can be used only once per test. A failed ASSERT here returns only from this
        // helper.
        const QString target = dir.filePath("MarkTools/" + as);
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORBISK_TEST_PLUGIN_DIR) + "/" + built, target))
            << built.toStdString();
    }

    QStringList ModuleNames() const
    {
        QStringList names;
        // The list comes back in load order, so tests compare it directly with the expected order.
        for (ExternToolModule* module : GetExternModules())
            names << module->m_strName;
        return names;
    }

    QStringList Events() const
    {
        // Each plug-in call appends one "Module:Event" line. SkipEmptyParts drops the empty piece
        // after the last newline, so N events give a list of N.
        return QString::fromUtf8(ReadFile("plugin-events.txt")).split('\n', Qt::SkipEmptyParts);
    }

    ModalAnswers answers;
};

// Class names are matched exactly: a lowercase first letter, a trailing space, an unknown shape or
// an empty name all give nullptr. The module name is also case-sensitive, so "cordane" finds
// nothing.
TEST_F(ToolFactoryTest, BuiltInClassesAreMatchedExactly)
{
    struct Case {
        const char* className;
        bool known;
    };
    const Case cases[] = {{"MarkToolPoint", true},     {"MarkToolLine", true},
                          {"MarkToolCircle", true},    {"MarkToolRectangle", true},
                          {"markToolPoint", false},    {"MarkToolLemniscate", false},
                          {"MarkToolPoint ", false},   {"", false}};
    for (const Case& c : cases) {
        // The factory returns a new tool owned by the caller, or nullptr for an unknown class.
        std::unique_ptr<IMarkToolBase> tool(CreateToolInstanceClass("Cordane", c.className));
        EXPECT_EQ(tool != nullptr, c.known) << c.className;
        if (tool) {
            EXPECT_EQ(tool->GetToolClassName(), c.className);
            EXPECT_FALSE(tool->GetMarkToolImg().isNull()) << c.className;
            EXPECT_EQ(tool->GetToolModuleName(), "Cordane");
        }
    }
    EXPECT_EQ(CreateToolInstanceClass("cordane", "MarkToolPoint"), nullptr);
    EXPECT_FALSE(MarkShapeContainer().GetSelectImage().isNull());
    // A null module name gives no tool, even when the class name is a built-in one.
    EXPECT_EQ(CreateToolInstance(nullptr, "MarkToolPoint"), nullptr);
}

TEST_F(ToolFactoryTest, LoadsGoodPluginsInNameOrderAndCreatesTheirTools)
{
    // Beta is copied in before Alpha, so the expected order ToolAlpha, ToolBeta shows that modules
    // load by file name, not by the order the files were written.
    InstallPlugin("libToolBeta.so", "libToolBeta.so");
    InstallPlugin("libToolAlpha.so", "libToolAlpha.so");
    LoadExternToolModules();

    EXPECT_EQ(ModuleNames(), (QStringList{"ToolAlpha", "ToolBeta"}));
    EXPECT_EQ(Events(), (QStringList{"ToolAlpha:Load", "ToolBeta:Load"}));
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
    // first() is ToolAlpha because of the name order. Its info list holds the single entry that
    // the plug-in's GetToolBaseInfo returns, and m_strPath is the full path of the installed file.
    ExternToolModule* alpha = GetExternModules().first();
    ASSERT_EQ(alpha->m_vToolBaseInfo.size(), 1);
    EXPECT_EQ(alpha->m_vToolBaseInfo[0]->GetToolClassName(), "PluginTool");
    EXPECT_EQ(alpha->m_strPath, dir.filePath("MarkTools/libToolAlpha.so"));

    // The tool comes from the loaded plug-in's CreateTool. An unknown class in a loaded module, or
    // any class in a module that is not loaded, gives nullptr.
    std::unique_ptr<IMarkToolBase> tool(CreateToolInstanceClass("ToolBeta", "PluginTool"));
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->GetToolModuleName(), "ToolBeta");
    EXPECT_EQ(CreateToolInstanceClass("ToolBeta", "Other"), nullptr);
    EXPECT_EQ(CreateToolInstanceClass("ToolGamma", "PluginTool"), nullptr);
}

// Modules are freed in the order they were loaded (Alpha, then Beta), and the list is emptied. The
// second call then finds nothing to free, so the log stays at four lines.
TEST_F(ToolFactoryTest, UnloadingFreesEveryModuleInLoadOrder)
{
    InstallPlugin("libToolAlpha.so", "libToolAlpha.so");
    InstallPlugin("libToolBeta.so", "libToolBeta.so");
    LoadExternToolModules();
    FreeExternModules();
    EXPECT_EQ(Events(), (QStringList{"ToolAlpha:Load", "ToolBeta:Load", "ToolAlpha:Free",
                                     "ToolBeta:Free"}));
    EXPECT_TRUE(GetExternModules().isEmpty());
    FreeExternModules();
    EXPECT_EQ(Events().size(), 4);
}

// The file name decides the module name: the first three characters are dropped whatever they are
// (xyzDef.so gives Def), and the .so ending is matched without regard to case (libAbc.SO gives
// Abc). Files that do not end in .so, such as libGhi.so.1 and readme.txt, are never opened.
TEST_F(ToolFactoryTest, ModuleNamesComeFromTheFileName)
{
    InstallPlugin("libToolAlpha.so", "libAbc.SO");
    InstallPlugin("libToolBeta.so", "xyzDef.so");
    // Not tried at all: these would raise a message box if they were.
    ASSERT_TRUE(WriteFile("MarkTools/libGhi.so.1", "not a library"));
    ASSERT_TRUE(WriteFile("MarkTools/readme.txt", "not a library"));
    LoadExternToolModules();
    EXPECT_EQ(ModuleNames(), (QStringList{"Abc", "Def"}));
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
}

// A file that fails to load raises exactly one Information box naming the file. Loading then
// carries on with the next file, so ToolAlpha still loads. AnswerNextBox queues the Ok answer for
// that box.
TEST_F(ToolFactoryTest, AFileThatCannotBeLoadedIsReportedAndSkipped)
{
    ASSERT_TRUE(WriteFile("MarkTools/libBroken.so", "this is not an ELF file"));
    InstallPlugin("libToolAlpha.so", "libToolAlpha.so");
    answers.AnswerNextBox(QMessageBox::Ok);
    LoadExternToolModules();

    const auto asked = answers.AskedBoxes();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].request.title, "asd");
    EXPECT_EQ(asked[0].request.icon, QMessageBox::Information);
    EXPECT_TRUE(asked[0].request.text.contains("libBroken.so")) << asked[0].request.text.toStdString();
    EXPECT_EQ(ModuleNames(), QStringList{"ToolAlpha"});
}

// libToolNoFree is built without FreeExternLib. The loader drops it with no message, and before
// calling its LoadExternLib, so the exports are checked first.
TEST_F(ToolFactoryTest, APluginMissingAnExportIsSkippedSilently)
{
    InstallPlugin("libToolNoFree.so", "libToolNoFree.so");
    InstallPlugin("libToolBeta.so", "libToolBeta.so");
    LoadExternToolModules();
    EXPECT_EQ(ModuleNames(), QStringList{"ToolBeta"});
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
    // Its LoadExternLib was never called.
    EXPECT_EQ(Events(), QStringList{"ToolBeta:Load"});
}

// With the folder missing, loading ends with no modules and no message.
TEST_F(ToolFactoryTest, NoFolderMeansNoModulesAndPluginRecordsAreDropped)
{
    ASSERT_TRUE(QDir(dir.filePath("MarkTools")).removeRecursively());
    LoadExternToolModules();
    EXPECT_TRUE(GetExternModules().isEmpty());

    MarkShapeContainer doc;
    // The text holds two records. The first names ToolAlpha, which is not loaded, so Read drops it
    // and picks up again at the next TOOL_BEG. Only the built-in point survives, so the size is 1.
    QString text = Lines({"TOOL_BEG", "PluginTool", "ToolAlpha", "0", "3", "TOOL_END", "TOOL_BEG",
                          "MarkToolPoint", "Cordane", "0", "3", "0", "0", "1", "0", "0", "p", "1",
                          "1", "4", "5", "0", "TOOL_END"});
    doc.Read(text, 0, 0);
    ASSERT_EQ(doc.Size(), 1);
    EXPECT_EQ(doc[0]->GetTool()->GetToolClassName(), "MarkToolPoint");
}

TEST_F(ToolFactoryTest, PluginToolsLiveInDocumentsAndComeBackFromTheirRecords)
{
    InstallPlugin("libToolAlpha.so", "libToolAlpha.so");
    LoadExternToolModules();
    QString section;
    {
        MarkShapeContainer doc;
        doc.AddMarkTool(new MarkTool(CreateToolInstanceClass("ToolAlpha", "PluginTool")));
        doc[0]->GetTool()->SetLayerNumber(3);
        section = SaveSection(doc);
    }
    MarkShapeContainer doc;
    // Read takes the section without its first and last 13 characters.
    QString body = section.mid(13, section.size() - 26);
    doc.Read(body, 0, 0);
    ASSERT_EQ(doc.Size(), 1);
    EXPECT_EQ(doc[0]->GetTool()->GetToolModuleName(), "ToolAlpha");
    EXPECT_EQ(doc[0]->GetTool()->GetLayerNumber(), 3);
    // This releases the document's data while the plug-in module that created the tool is still
    // loaded; FreeExternModules runs only in TearDown.
    doc.ReleaseData();
}

} // namespace
