// Every window of the machine settings as the operator and the program end
// it, and Enter in each of its fields. Each way a window can end leaves the
// card as its close does, and its close puts back what the window switched;
// Enter presses the window's OK where it has one and nothing where it has
// none (so it never switches an output, writes a file or opens a window).

#include "MachineFixture.h"

#include "AdminPassWord.h"
#include "BackUpName.h"
#include "DialogRules.h"
#include "WindowChecks.h"
#include "IOOutputSet.h"
#include "IOSetting.h"
#include "MachineDialogRules.h"
#include "MarkingMParam_TQ.h"
#include "MotionSet.h"
#include "MotionWidget.h"
#include "ProgramDir.h"
#include "ResolutionSet.h"
#include "SetTime.h"
#include "SystemSet.h"
#include "UpdateArm.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <memory>

using DialogRules::WindowEnd;

namespace {

struct WindowRow {
    const char* name;
    std::function<QWidget*(QWidget* owner)> make;
    // The button Enter in a field presses: the window's OK, or none.
    const char* ok;
    // Switches what the window can switch on the card; none for a window
    // that switches nothing.
    std::function<void(QWidget& window)> begin;
};

void PrintTo(const WindowRow& row, std::ostream* out)
{
    *out << row.name;
}

// The IO dialog's three tests: output 6, the red pointer (output 28 of a YAG
// laser) and waveform number 5 (outputs 23 to 27).
void SwitchEveryTest(QWidget& window)
{
    window.findChild<QCheckBox*>("checkBoxTestOutput")->setChecked(true);
    window.findChild<QPushButton*>("labelOut6")->click();
    window.findChild<QPushButton*>("pushButtonRedCtrl")->click();
    IOSetting::nWave = 5;
    window.findChild<QPushButton*>("pushButton")->click();
}

const std::vector<WindowRow>& Windows()
{
    static const std::vector<WindowRow> rows = {
        {"IOSetting", [](QWidget* owner) { return IOSetting::Instance(owner); }, nullptr, SwitchEveryTest},
        {"SystemSet", [](QWidget* owner) { return new SystemSet(owner); }, "pushButtonOK", {}},
        {"MotionSet", [](QWidget* owner) { return new MotionSet(owner); }, "pushButtonSave", {}},
        {"AdminPassWord", [](QWidget* owner) { return new AdminPassWord(owner); }, "pushButtonOK", {}},
        {"SetTime", [](QWidget* owner) { return new SetTime(owner); }, "pushButtonCancel", {}},
        {"BackUpName", [](QWidget* owner) { return new BackUpName({"a", "b"}, owner, false); }, "pushButtonOK", {}},
        {"UpdateArm", [](QWidget* owner) { return new UpdateArm(owner); }, "pushButtonOK", {}},
        {"ResolutionSet", [](QWidget* owner) { return new ResolutionSet(owner); }, "pushButtonOK", {}},
        {"MotionWidget", [](QWidget* owner) { return new MotionWidget(owner); }, nullptr, {}},
    };
    return rows;
}

class WindowRules : public MachineFixture, public ::testing::WithParamInterface<WindowRow>
{
protected:
    void SetUp() override
    {
        MachineFixture::SetUp();
        // A YAG laser: its waveform number has outputs of its own.
        Env().SetKey("LASER", "LASER_TYPE", 0);
        Env().SetKey("LASER", "AutoSetCardType", 0);
        MarkingMParam_TQ::Instance()->InitParaData();
        OpenMarkCard();
        IOOutputSet::Instance()->SetOutputInv(false);
    }
    void TearDown() override
    {
        m_window.reset();
        MachineFixture::TearDown();
    }

    // The window of the row, shown and active; owned by owner when given (a
    // panel shows in its shown owner).
    QWidget* Open(QWidget* owner = nullptr)
    {
        if (owner)
            owner->show();
        QWidget* window = GetParam().make(owner);
        if (!owner)
            m_window.reset(window);
        EXPECT_TRUE(Activate(*window));
        return window;
    }

    // What the card's outputs and the window's live view are.
    QString State()
    {
        QString state = QString::number(Sim().Outputs(), 16);
        if (IOSetting* io = IOSetting::m_pIOSettingInstance)
            state += io->ViewTimerId() == -1 ? QStringLiteral(" view off") : QStringLiteral(" view on");
        return state;
    }

    std::unique_ptr<QWidget> m_window;
};

TEST_P(WindowRules, EveryEndLeavesTheCardAsTheClose)
{
    // Outputs 2 and 24 on: the waveform test switches 24 off.
    const uint32_t before = (1u << 2) | (1u << 24);
    Sim().SetOutputs(before);
    QString closed;
    for (WindowEnd way : DialogRules::EveryWindowEnd()) {
        SCOPED_TRACE(DialogRules::EndName(way));
        QWidget* window = Open();
        if (GetParam().begin) {
            GetParam().begin(*window);
            ASSERT_NE(Sim().Outputs(), before) << "the tests switched outputs";
        }
        DialogRules::End(*window, way);
        if (window->isVisible()) {
            EXPECT_EQ(way, WindowEnd::Escape) << "only Esc leaves a window that is no dialog";
        } else if (way == WindowEnd::Close) {
            closed = State();
            EXPECT_EQ(Sim().Outputs(), before) << "the close puts the outputs back";
        } else {
            EXPECT_EQ(State(), closed);
        }
        m_window.reset();
        Sim().SetOutputs(before);
    }
}

// The main window takes its windows with it as it ends.
TEST_P(WindowRules, TheOwnerEndingLeavesTheCardAsTheClose)
{
    const uint32_t before = (1u << 2) | (1u << 24);
    Sim().SetOutputs(before);
    auto* owner = new QWidget;
    QPointer<QWidget> window = Open(owner);
    if (GetParam().begin)
        GetParam().begin(*window);
    delete owner;
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(Sim().Outputs(), before);
}

TEST_P(WindowRules, EnterInAFieldPressesOnlyTheOK)
{
    QWidget* window = Open();
    const LeftAlone before(ProgramDir::filePath("ini"), Sim());
    // An OK may refuse what the fields hold (no password, no name) and say so.
    if (GetParam().ok)
        answers.AnswerBoxesWith([](const MessageBoxRequest&) { return int(QMessageBox::Ok); });
    ExpectEnterPressesOnly(*window, GetParam().ok);
    if (!GetParam().ok)
        before.Expect(answers);
}

INSTANTIATE_TEST_SUITE_P(MachineWindows, WindowRules, ::testing::ValuesIn(Windows()),
                         [](const ::testing::TestParamInfo<WindowRow>& info) { return std::string(info.param.name); });

}
