// The machine dialogs as the program shows them, in its interface font: the
// captions and values their code fills in are shown whole.

#include "MachineFixture.h"

#include "IOSetting.h"
#include "MarkingMParam_TQ.h"
#include "SystemSet.h"
#include "TextsFit.h"

namespace {
class TextsFitTest : public MachineFixture
{
protected:
    ProgramInterfaceFont font{Env().Dir()};
};
}

TEST_F(TextsFitTest, SystemSettingsShowEveryCaptionAndAWholeAddress)
{
    ASSERT_TRUE(font.IsLinked());
    SystemSet dialog;
    EXPECT_EQ(CutTexts(dialog, {{QStringLiteral("lineEditStaticIP"), QStringLiteral("255.255.255.255")}}),
              QStringList());
}

TEST_F(TextsFitTest, TheIODialogShowsThePinCaptionsOfEveryLaserType)
{
    for (MarkCardType type : {MarkCard_FIBER, MarkCard_YLR, MarkCard_YAG, MarkCard_SPI, MarkCard_EP, MarkCard_YLM}) {
        SCOPED_TRACE(type);
        MarkingMParam_TQ::Instance()->SetMarkCardType(type);
        IOSetting* dialog = IOSetting::Instance();
        dialog->ChangeIOTextShow();
        EXPECT_EQ(CutTexts(*dialog), QStringList());
        delete IOSetting::m_pIOSettingInstance;
    }
}
