// The main window's panels as the program shows them, in its interface
// font: the captions their code fills in are shown whole.

#include "MainWindowFixture.h"

#include "TextsFit.h"

namespace {
class TextsFitTest : public MainWindowFixture
{
protected:
    ProgramInterfaceFont font{Env().Dir()};
};
}

TEST_F(TextsFitTest, TheWindowShowsItsPanelsWhole)
{
    ASSERT_TRUE(font.IsLinked());
    MainWindow* window = StartWindow();
    ASSERT_NE(window, nullptr);
    QStringList valueOnly;
    for (const QStringList& boxes : RightColumnValueOnlyBoxes())
        valueOnly += boxes;
    EXPECT_EQ(CutTexts(*window, {}, valueOnly), QStringList());
}
