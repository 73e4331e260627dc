// Every laser window as the operator and the program end it, and Enter in
// each of its fields, on the card adapter and card library with the simulated
// card. However a window ends, the card hears nothing more from it (its live
// views stop) and its outputs stand as before; Enter presses the window's OK
// where it has one and nothing where it has none.

#include "../../cardadapter/CardOnSimFixture.h"

#include "CardInputsSettled.h"
#include "CardMirrorStatus.h"
#include "DialogRules.h"
#include "../machine/WindowChecks.h"
#include "FormLYLaserWave.h"
#include "HighSpeedSplitLaser.h"
#include "LaserAlarmSet.h"
#include "LaserDialogRules.h"
#include "LaserParamSet.h"
#include "LaserSelect.h"
#include "LaserSettings.h"
#include "LayerParamEx.h"
#include "MarkCardInstance.h"
#include "ProgramDir.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

using DialogRules::WindowEnd;

namespace {

struct WindowRow {
    const char* name;
    std::function<QWidget*()> make;
    // The button Enter in a field presses: the window's OK, or none.
    const char* ok;
};

void PrintTo(const WindowRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::vector<WindowRow>& Windows()
{
    static LayerParamEx layers;
    static const std::vector<WindowRow> rows = {
        {"LaserParamSet", [] { return new LaserParamSet; }, "pushButtonOK"},
        {"LaserSelect", [] { return new LaserSelect; }, "pushButton"},
        {"HighSpeedSplitLaser", [] { return new HighSpeedSplitLaser; }, "pushButtonSave"},
        {"LaserAlarmSet", [] { return new LaserAlarmSet; }, "pushButtonSavePara"},
        {"CardMirrorStatus", [] { return new CardMirrorStatus; }, nullptr},
        {"FormLYLaserWave", [] { return new FormLYLaserWave(layers.m_QCWWave); }, nullptr},
    };
    return rows;
}

class LaserWindowRules : public CardOnSimFixture, public ::testing::WithParamInterface<WindowRow>
{
protected:
    void SetUp() override
    {
        CardOnSimFixture::SetUp();
        // The alarm window watches the laser alarm live only with detection on.
        ASSERT_TRUE(Env().Dir().writeFile("ini/UserINI.ini", "[LaserAlarm]\nm_EnableLaserAlarm=1\n"));
        ForgetLaserSettings();
        ASSERT_TRUE(card->OpenCard());
        ASSERT_TRUE(SettleCardInputs(*card));
        MarkCardInstance::SetMarkCardInstance(card.get());
        RunLaserStart::SetSleeper([](int) {});
    }
    void TearDown() override
    {
        delete m_window.data();
        RunLaserStart::SetSleeper({});
        MarkCardInstance::SetMarkCardInstance(nullptr);
        ForgetLaserSettings();
        CardOnSimFixture::TearDown();
    }

    QWidget* Open()
    {
        m_window = GetParam().make();
        LaserDialogRules::Present(m_window);
        return m_window;
    }

    // The commands this thread sends the card while a timer slower than
    // every live view of these windows (the slowest ticks every 200 ms)
    // comes round twice: a view still running sends some.
    int CommandsWhileViewsWouldTick()
    {
        const int first = Sim().CommandCount();
        bool elapsed = false;
        QTimer::singleShot(450, [&elapsed] { elapsed = true; });
        EXPECT_TRUE(QTest::qWaitFor([&elapsed] { return elapsed; }, 5000));
        return int(MyCommands(first).size());
    }

    // A window deleted on its close is gone once the events ran.
    QPointer<QWidget> m_window;
};

TEST_P(LaserWindowRules, AnEndedWindowSendsTheCardNothingAndLeavesTheOutputs)
{
    for (WindowEnd way : DialogRules::EveryWindowEnd()) {
        SCOPED_TRACE(DialogRules::EndName(way));
        const uint32_t outputs = Sim().Outputs();
        DialogRules::End(*Open(), way);
        if (m_window && m_window->isVisible()) {
            EXPECT_EQ(way, WindowEnd::Escape) << "only Esc leaves a window that is no dialog";
        } else {
            EXPECT_EQ(CommandsWhileViewsWouldTick(), 0);
            EXPECT_EQ(Sim().Outputs(), outputs);
        }
        delete m_window.data();
    }
}

TEST_P(LaserWindowRules, EnterInAFieldPressesOnlyTheOK)
{
    QWidget* window = Open();
    const LeftAlone before(ProgramDir::filePath("ini"), Sim());
    ExpectEnterPressesOnly(*window, GetParam().ok);
    if (!GetParam().ok)
        before.Expect(answers);
}

INSTANTIATE_TEST_SUITE_P(LaserWindows, LaserWindowRules, ::testing::ValuesIn(Windows()),
                         [](const ::testing::TestParamInfo<WindowRow>& info) { return std::string(info.param.name); });

}
