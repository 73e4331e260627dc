/*
 * Checks UIConfig::Init, which loads the main and ruler font names and sizes, the millimetre ruler
 * size and the frameless-window flag from ini/uisetting.ini into UIConfig's static fields. Without
 * the file the statics keep their values and no file is created. With the file, each key present
 * is taken as stored and each missing key takes its default and is written back. Keys in other
 * sections are left in the file. SetUp puts the statics back to the built-in values before every
 * test, so results do not depend on test order.
 */
#include "IniText.h"
#include "ProgramDirFixture.h"
#include "UIConfig.h"

#include <QFile>

namespace {
class UIConfigTest : public ProgramDirFixture
{
protected:
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        // The statics outlive each test; start every test from the built-in values.
        UIConfig::g_fontNameMain = "simhei";
        UIConfig::g_fontSzMain = 9;
        UIConfig::g_fontRuler = "simhei";
        UIConfig::g_fontSzRuler = 9;
        UIConfig::g_fontSzMM = 10;
        UIConfig::g_FrameLessWnd = false;
    }
};
}

TEST_F(UIConfigTest, WithoutTheFileNothingChangesAndNoFileIsCreated)
{
    UIConfig::Init();
    EXPECT_EQ(UIConfig::g_fontSzMain, 9);
    EXPECT_FALSE(UIConfig::g_FrameLessWnd);
    // Init must not create the file when it is absent.
    EXPECT_FALSE(QFile::exists(dir.filePath("ini/uisetting.ini")));
}

TEST_F(UIConfigTest, MissingKeysTakeTheirDefaultsAndAreWrittenToTheFile)
{
    // Only FrameLess is present; every other key must be filled in from the defaults.
    ASSERT_TRUE(WriteFile("ini/uisetting.ini", "FrameLess=1\n"));
    UIConfig::Init();
    EXPECT_EQ(UIConfig::g_fontSzMain, 8);  // 8 with a file, 9 without
    EXPECT_TRUE(UIConfig::g_FrameLessWnd);
    EXPECT_EQ(UIConfig::g_fontNameMain, "simhei");
    EXPECT_EQ(UIConfig::g_fontSzRuler, 9);
    EXPECT_EQ(UIConfig::g_fontSzMM, 10);

    // Keys written without a section header belong to [General], so they are looked up under
    // General/.
    const auto disk = ParseIniText(ReadFile("ini/uisetting.ini"));
    EXPECT_EQ(disk.value("General/MainFont"), "simhei");
    EXPECT_EQ(disk.value("General/MainFontSZ"), "8");
    EXPECT_EQ(disk.value("General/RulerFont"), "simhei");
    EXPECT_EQ(disk.value("General/RulerFontSz"), "9");
    EXPECT_EQ(disk.value("General/RulerFontMMSz"), "10");
    EXPECT_EQ(disk.value("General/FrameLess"), "1");
}

TEST_F(UIConfigTest, StoredValuesAreReadAndLeftAsTheyAre)
{
    // FrameLess=2 counts as true. The [Canvas] section is none of UIConfig's keys and must still
    // be in the file after Init.
    const QByteArray content = "MainFont=Sans\nMainFontSZ=12\nRulerFont=Mono\nRulerFontSz=7\n"
                               "RulerFontMMSz=6\nFrameLess=2\n\n[Canvas]\nWIDTH=80\n";
    ASSERT_TRUE(WriteFile("ini/uisetting.ini", content));
    UIConfig::Init();
    EXPECT_EQ(UIConfig::g_fontNameMain, "Sans");
    EXPECT_EQ(UIConfig::g_fontSzMain, 12);
    EXPECT_EQ(UIConfig::g_fontRuler, "Mono");
    EXPECT_EQ(UIConfig::g_fontSzRuler, 7);
    EXPECT_EQ(UIConfig::g_fontSzMM, 6);
    EXPECT_TRUE(UIConfig::g_FrameLessWnd);
    EXPECT_EQ(ParseIniText(ReadFile("ini/uisetting.ini")).value("Canvas/WIDTH"), "80");
}
