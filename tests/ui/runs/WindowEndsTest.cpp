// The windows of the runs ended every way an operator or the program ends
// them (close, Esc, reject, a hide by the program): each leaves the card's
// outputs, the runs and the main window's run actions as its close leaves
// them. And Enter in their fields presses nothing that acts on the machine:
// where a window has an OK, Enter is OK; elsewhere Enter does nothing.

#include "JobFixture.h"

#include "AddMultiDoc.h"
#include "DialogRules.h"
#include "FlyMarkingSetting.h"
#include "IOOutputSet.h"
#include "RedLoopPreview.h"
#include "SystemParam.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <functional>
#include <memory>
#include <ostream>

namespace {

using DialogRules::WindowEnd;

const int kReadyBit = 8;

// What a window's end may leave behind.
struct After {
    bool ready;
    bool boxRunning;
    bool jobRunning;
    bool redView;
    MarkStatus card;
    // Started after the window ended.
    int tasks;
    bool runActions;
    bool windowUnlocked;

    bool operator==(const After& o) const
    {
        return ready == o.ready && boxRunning == o.boxRunning && jobRunning == o.jobRunning && redView == o.redView
               && card == o.card && tasks == o.tasks && runActions == o.runActions
               && windowUnlocked == o.windowUnlocked;
    }
};

std::ostream& operator<<(std::ostream& out, const After& a)
{
    return out << "ready " << a.ready << ", box running " << a.boxRunning << ", job running " << a.jobRunning
               << ", red view " << a.redView << ", card " << int(a.card) << ", tasks " << a.tasks
               << ", run actions " << a.runActions << ", window unlocked " << a.windowUnlocked;
}

// A window as the operator opens it, and what its end must leave.
struct WindowCase {
    const char* name;
    // Opens the window (and starts what the case runs); returns it.
    std::function<QWidget*()> open;
    // Ends what the case left running, once the window has ended.
    std::function<void()> tidy;
};

class WindowEndsTest : public JobFixture
{
protected:
    void TearDown() override
    {
        // Before their parents go with the main window.
        m_editor.reset();
        m_fly.reset();
        IOOutputSet::Instance()->SetEnableReadyOut(false);
        SystemParam::Instance()->SetMarkDebugMode(false);
        JobFixture::TearDown();
    }

    // The window shown with a current document "a" of one selected point,
    // the job an entry for it on input 0.
    void StartShown()
    {
        StartJob();
        IOOutputSet::Instance()->SetEnableReadyOut(true);
        ASSERT_EQ(IOOutputSet::Instance()->GetReadyOut(), kReadyBit);
        MainWindow::Instance()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(MainWindow::Instance()));
        QRulerView* doc = OpenDoc("a");
        ASSERT_NE(doc, nullptr);
        doc->SelectAllObj();
        doc->EmitSelectChanged();
        AddEntry(MultiDocMark::Instance(), "a", 1, 1);
    }

    // `tasks`: the card's task count when the window ended.
    After Now(int tasks)
    {
        MainWindow* window = MainWindow::Instance();
        return {((Sim().Outputs() >> kReadyBit) & 1u) != 0,
                Form_Marking::Instance()->IsRunning(),
                MultiDocMark::Instance()->IsRunning(),
                window->IsRedView(),
                CardStatus(),
                Sim().TaskCount() - tasks,
                Action("actionMark")->isEnabled() && Action("actionMultiDocMark")->isEnabled(),
                window->findChild<QWidget*>("centralwidget")->isEnabled()};
    }

    // The run box with a pass held on the card.
    QWidget* BoxWithHeldPass()
    {
        Form_Marking* box = Form_Marking::Instance();
        Action("actionMark")->trigger();
        HoldPasses();
        box->StartMark(false);
        EXPECT_TRUE(WaitPassOnCard());
        return box;
    }
    void EndBoxRun()
    {
        Form_Marking::Instance()->StopMark();
        Sim().HoldTask(0);
        EXPECT_TRUE(WaitRunEnded());
    }
    // The entry editor of the job window, adding an entry.
    QWidget* ShownEditor()
    {
        m_editor = std::make_unique<AddMultiDoc>(&m_entry, false, MultiDocMark::Instance());
        m_editor->show();
        return m_editor.get();
    }
    QWidget* ShownFlySettings()
    {
        m_fly = std::make_unique<FlyMarkingSetting>(MainWindow::Instance());
        m_fly->show();
        return m_fly.get();
    }
    // The job window with the job running and waiting.
    QWidget* RunningJob()
    {
        MultiDocMark* job = MultiDocMark::Instance();
        Action("actionMultiDocMark")->trigger();
        job->StartMark();
        EXPECT_TRUE(WaitJobStatus(MultiMark_Waiting));
        return job;
    }
    void EndJob()
    {
        MultiDocMark* job = MultiDocMark::Instance();
        job->findChild<QPushButton*>("pushButtonStop")->click();
        EXPECT_TRUE(WaitJobEnded());
        job->hide();
    }

    TrigerDoc m_entry;
    std::unique_ptr<AddMultiDoc> m_editor;
    std::unique_ptr<FlyMarkingSetting> m_fly;
};

// The red-light preview window that the main window's action opened last.
RedLoopPreview* Preview()
{
    QList<RedLoopPreview*> previews = MainWindow::Instance()->findChildren<RedLoopPreview*>();
    return previews.isEmpty() ? nullptr : previews.last();
}

TEST_F(WindowEndsTest, EveryWayOutOfARunWindowLeavesWhatItsCloseLeaves)
{
    StartShown();
    // The window the main window's action shows.
    const auto byAction = [](const char* action, QWidget* window) {
        return [action, window] {
            Action(action)->trigger();
            return window;
        };
    };
    const WindowCase cases[] = {
        {"the run box", byAction("actionMark", Form_Marking::Instance()), nullptr},
        {"the run box during a run", [&] { return BoxWithHeldPass(); }, [&] { EndBoxRun(); }},
        {"the job window", byAction("actionMultiDocMark", MultiDocMark::Instance()), nullptr},
        {"the job window with the job running", [&] { return RunningJob(); }, [&] { EndJob(); }},
        {"the entry editor", [&] { return ShownEditor(); }, nullptr},
        {"the fly-marking settings", [&] { return ShownFlySettings(); }, nullptr},
        {"the red-light loop preview",
         [&] {
             Action("actionRedLoopPreview")->trigger();
             EXPECT_TRUE(WaitFor([] { return Form_Marking::Instance()->IsRedLoopRun(); }));
             return Preview();
         },
         nullptr},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        After closed{};
        for (WindowEnd way : DialogRules::EveryWindowEnd()) {
            SCOPED_TRACE(DialogRules::EndName(way));
            QWidget* window = c.open();
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(window->isVisible());
            // What an earlier case left does not count here.
            if (window != MultiDocMark::Instance())
                Card()->SetOutputBit(kReadyBit, 0);
            if (window == MultiDocMark::Instance()) {
                ASSERT_TRUE(WaitFor([&] { return Now(0).ready; })) << "the job window shows the machine ready";
            }
            const int tasks = Sim().TaskCount();
            DialogRules::End(*window, way);
            // A run the end stopped has ended and told the window.
            WaitFor([] { return !Form_Marking::Instance()->IsRunning(); }, 300);
            QTest::qWait(50);
            const After now = Now(tasks);
            if (way == WindowEnd::Close)
                closed = now;
            else
                EXPECT_EQ(now, closed);
            // What every close leaves: the machine no longer says it waits
            // for triggers, and no preview goes on.
            EXPECT_FALSE(now.ready);
            EXPECT_FALSE(now.redView);
            if (c.tidy)
                c.tidy();
            for (QWidget* shown : {static_cast<QWidget*>(Form_Marking::Instance()),
                                   static_cast<QWidget*>(MultiDocMark::Instance())})
                shown->hide();
        }
    }
}

// The fly-marking settings follow the encoder while shown; ended any way,
// they ask the card no more.
TEST_F(WindowEndsTest, EndedFlyMarkingSettingsNoLongerFollowTheEncoder)
{
    StartShown();
    for (WindowEnd way : DialogRules::EveryWindowEnd()) {
        SCOPED_TRACE(DialogRules::EndName(way));
        FlyMarkingSetting fly(MainWindow::Instance());
        auto* position = fly.findChild<QLineEdit*>("lineEditEncPos");
        fly.show();
        Sim().SetEncoder(111);
        ASSERT_TRUE(WaitFor([&] { return position->text() == "111"; }));
        DialogRules::End(fly, way);
        Sim().SetEncoder(222);
        // Two refreshes' time: a refresh still running shows the new value.
        QTest::qWait(300);
        EXPECT_EQ(position->text(), "111");
    }
}

TEST_F(WindowEndsTest, EnterInAFieldPressesNothingThatActsOnTheMachine)
{
    StartShown();
    SystemParam::Instance()->SetMarkDebugMode(true);
    Form_Marking::Instance()->ChangeFormSize();
    // OK takes the entry.
    m_entry.file = "a";
    m_entry.level = m_entry.mask = 1;
    struct Case {
        const char* name;
        std::function<QWidget*()> open;
        QStringList allowed;
        std::function<void()> tidy;
    };
    const Case cases[] = {
        {"the run box",
         [] {
             Form_Marking::Instance()->show();
             return Form_Marking::Instance();
         },
         {},
         nullptr},
        {"the job window",
         [] {
             // Shown the first time with the index box in hand, as the
             // operator left it.
             JobChild<QSpinBox>("spinBoxTrigerIndex")->setFocus();
             MainWindow::Instance()->ShowMultDocMarkWindow();
             return MultiDocMark::Instance();
         },
         {},
         nullptr},
        {"the job window with the job running", [&] { return RunningJob(); }, {}, [&] { EndJob(); }},
        {"the entry editor", [&] { return ShownEditor(); }, {"pushButtonOK"}, nullptr},
        {"the fly-marking settings", [&] { return ShownFlySettings(); }, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* window = c.open();
        ASSERT_NE(window, nullptr);
        const QMap<QString, QByteArray> files = DialogRules::Files(Env().Path("ini"));
        // The operator has used the window's buttons: a dialog's button that
        // had the focus stays the one Enter presses, unless told otherwise.
        DialogRules::Activate(*window);
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            button->setFocus(Qt::MouseFocusReason);
            QApplication::processEvents();
        }
        const QList<QWidget*> fields = DialogRules::EnterFields(*window);
        EXPECT_FALSE(fields.isEmpty());
        for (QWidget* field : fields) {
            SCOPED_TRACE(field->objectName().toStdString());
            window->show();
            const uint32_t outputs = Sim().Outputs();
            const int tasks = Sim().TaskCount();
            const QStringList pressed = DialogRules::ButtonsEnterPresses(*window, field);
            for (const QString& button : pressed)
                EXPECT_TRUE(c.allowed.contains(button)) << button.toStdString();
            QTest::qWait(100);
            EXPECT_EQ(Sim().Outputs(), outputs);
            EXPECT_EQ(Sim().TaskCount(), tasks);
            EXPECT_FALSE(Form_Marking::Instance()->IsRunning());
        }
        EXPECT_EQ(DialogRules::Files(Env().Path("ini")), files);
        if (c.tidy)
            c.tidy();
        window->hide();
    }
}

} // namespace
