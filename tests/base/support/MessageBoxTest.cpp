/*
 * Checks the message box functions and the modal seam. msgBox::show picks a box by a numeric type,
 * ModalSeam offers yes/no and information helpers, and the card functions MessageBox and
 * MessageBoxCallback follow the work mode. Most tests queue answers with ModalAnswers, which
 * records each request (title, text, icon, buttons, thread) without showing it. The tests then
 * compare those requests and the returned codes. BoxCloser covers real boxes by polling for the
 * active modal widget and clicking a chosen button. Calls from workers go through RunInWorker, and
 * the box is expected on the GUI thread while the worker waits for its answer.
 */
#include "LanguageManager.h"
#include "MessageBox.h"
#include "ModalAnswers.h"
#include "ModalSeam.h"
#include "ProgramDirFixture.h"
#include "SystemParam.h"
#include "WorkerThreads.h"
#include "msgBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace {
const int kYes = QMessageBox::Yes;  // 16384
const int kNo = QMessageBox::No;    // 65536

class MessageBoxTest : public ProgramDirFixture
{
protected:
    void SetUp() override
    {
        // The language table and settings are rebuilt from the fresh folder, and the alarm message
        // is cleared because the card message tests read it back.
        ProgramDirFixture::SetUp();
        LanguageManager::InitLanInstance();
        SystemParam::Init();
        msgBox::SetAlarmMsg(QString());
    }
};

// Presses a button of the next real message box once it is up.
class BoxCloser : public QObject
{
public:
    // The 5 ms timer runs in the event loop of the modal box once that box is up. The closer must
    // therefore exist before the call that shows the box.
    explicit BoxCloser(std::function<QAbstractButton*(QMessageBox&)> choose) : m_choose(std::move(choose))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }
    QStringList buttonTexts;
    bool onGuiThread = false;

private:
    void Poll()
    {
        // Does nothing until a QMessageBox is the active modal widget; other modal widgets are
        // ignored.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopping first means the closer acts on one box only.
        m_timer.stop();
        onGuiThread = box->thread() == qApp->thread();
        for (QAbstractButton* button : box->buttons())
            buttonTexts << button->text();
        m_choose(*box)->click();
    }
    QTimer m_timer;
    std::function<QAbstractButton*(QMessageBox&)> m_choose;
};
}

TEST_F(MessageBoxTest, BoxFromAWorkerIsShownOnTheGuiThreadAndItsAnswerReturns)
{
    struct Case
    {
        int type;
        int answer;
        QMessageBox::Icon icon;
        QStringList buttonTexts;
        QMessageBox::StandardButtons buttons;
    };
    // Types 1 and 2 give information and critical boxes with a single custom ok button and no
    // standard buttons. Type 3 is a question with standard Yes and No, and the answer given comes
    // back unchanged.
    const Case cases[] = {
        {1, 0, QMessageBox::Information, {"ok"}, QMessageBox::NoButton},
        {2, 0, QMessageBox::Critical, {"ok"}, QMessageBox::NoButton},
        {3, kYes, QMessageBox::Question, {}, QMessageBox::Yes | QMessageBox::No},
        {3, kNo, QMessageBox::Question, {}, QMessageBox::Yes | QMessageBox::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ModalAnswers answers;
        answers.AnswerNextBox(c.answer);
        int result = -1;
        // The worker blocks in show until the answer arrives, and the request must be recorded as
        // made on the GUI thread.
        RunInWorker([&] { result = msgBox::show("title", "text", c.type); });
        EXPECT_EQ(result, c.answer);
        const auto asked = answers.AskedBoxes();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].onGuiThread);
        EXPECT_EQ(asked[0].request.icon, c.icon);
        EXPECT_EQ(asked[0].request.title, "title");
        EXPECT_EQ(asked[0].request.text, "text");
        EXPECT_EQ(asked[0].request.buttonTexts, c.buttonTexts);
        EXPECT_EQ(asked[0].request.buttons, c.buttons);
    }
}

TEST_F(MessageBoxTest, UnknownTypeShowsNothingAndReturnsZero)
{
    ModalAnswers answers;
    int result = -1;
    // Type 7 from a worker and type 0 on the GUI thread both return 0 without making any request.
    RunInWorker([&] { result = msgBox::show("t", "x", 7); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(msgBox::show("t", "x", 0), 0);
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
}

TEST_F(MessageBoxTest, BoxFromTheGuiThreadReturnsWithoutDeadlock)
{
    ModalAnswers answers;
    answers.AnswerNextBox(kNo);
    // Called on the GUI thread itself, show must return the answer without waiting on its own
    // thread.
    EXPECT_EQ(msgBox::show("t", "question", 3), kNo);
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    EXPECT_TRUE(answers.AskedBoxes()[0].onGuiThread);
}

TEST_F(MessageBoxTest, SeveralWaitingThreadsEachGetTheirOwnAnswer)
{
    ModalAnswers answers;
    // The answer is derived from the text, so thread t asks with text t+1 and must get (t+1)*10.
    // For example, thread 2 asks "3" and gets 30, which shows the answers are not crossed between
    // waiting threads.
    answers.AnswerBoxesWith([](const MessageBoxRequest& r) { return r.text.toInt() * 10; });
    const int kThreads = 6;
    std::vector<int> results(kThreads, -1);
    std::vector<std::function<void()>> work;
    for (int t = 0; t < kThreads; ++t)
        work.push_back([&results, t] { results[t] = msgBox::show("t", QString::number(t + 1), 3); });
    RunInWorkers(work);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(results[t], (t + 1) * 10);
    EXPECT_EQ(answers.AskedBoxes().size(), kThreads);
}

TEST_F(MessageBoxTest, RealBoxesHaveTheirButtonsAndReturnCodes)
{
    {
        BoxCloser closer([](QMessageBox& box) { return box.buttons().first(); });
        // Pressing the only button of a real information box returns 0.
        EXPECT_EQ(msgBox::show("t", "information", 1), 0);
        EXPECT_EQ(closer.buttonTexts, QStringList{"ok"});
    }
    {
        BoxCloser closer([](QMessageBox& box) { return box.button(QMessageBox::No); });
        int result = -1;
        // From a worker, the real box must still be created on the GUI thread, and its No click
        // must come back as QMessageBox::No.
        RunInWorker([&] { result = msgBox::show("t", "question", 3); });
        EXPECT_EQ(result, kNo);
        EXPECT_TRUE(closer.onGuiThread);
        EXPECT_EQ(closer.buttonTexts.size(), 2);
    }
    {
        BoxCloser closer([](QMessageBox& box) { return box.button(QMessageBox::Yes); });
        int result = -1;
        RunInWorker([&] { result = msgBox::show("t", "question", 3); });
        EXPECT_EQ(result, kYes);
    }
    {
        // With English current, the critical box's single button is still expected to read ok.
        LanguageManager::SetCurrentLan("English");
        BoxCloser closer([](QMessageBox& box) { return box.buttons().first(); });
        int result = -1;
        RunInWorker([&] { result = msgBox::show("t", "critical", 2); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(closer.buttonTexts, QStringList{"ok"});
    }
}

// The one yes/no question: what the answerer is asked, and true for Yes only,
// on the answerer and on the real box with its default button.
TEST_F(MessageBoxTest, TheYesNoQuestionIsTrueOnlyForYes)
{
    struct Case
    {
        int answer;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::Icon icon;
        bool yes;
    };
    // Yes gives true, while No and Cancel give false, whatever default button and icon were asked
    // for. NoButton as the default is passed through as it is.
    const Case cases[] = {
        {kYes, QMessageBox::NoButton, QMessageBox::Question, true},
        {kNo, QMessageBox::Yes, QMessageBox::Information, false},
        {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Question, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ModalAnswers answers;
        answers.AnswerNextBox(c.answer);
        EXPECT_EQ(ModalSeam::AskYesNo("title", "question", nullptr, c.defaultButton, c.icon), c.yes);
        const auto asked = answers.AskedBoxes();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].request.title, "title");
        EXPECT_EQ(asked[0].request.text, "question");
        EXPECT_EQ(asked[0].request.buttons, QMessageBox::Yes | QMessageBox::No);
        // An empty buttonTexts means the standard Yes and No buttons are used, not custom texts.
        EXPECT_TRUE(asked[0].request.buttonTexts.isEmpty());
        EXPECT_EQ(asked[0].request.defaultButton, c.defaultButton);
        EXPECT_EQ(asked[0].request.icon, c.icon);
    }

    // The real box: Enter presses its default button.
    for (QMessageBox::StandardButton defaultButton : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(defaultButton);
        // Clicking the default button must return true only when Yes was the default.
        BoxCloser closer([](QMessageBox& box) { return box.defaultButton(); });
        EXPECT_EQ(ModalSeam::AskYesNo("t", "question", nullptr, defaultButton), defaultButton == QMessageBox::Yes);
        EXPECT_EQ(closer.buttonTexts.size(), 2);
    }
}

TEST_F(MessageBoxTest, TheInformationBoxHasOneOkButtonAndTheIconAsked)
{
    for (QMessageBox::Icon icon : {QMessageBox::Information, QMessageBox::Warning, QMessageBox::Critical}) {
        SCOPED_TRACE(icon);
        ModalAnswers answers;
        answers.AnswerNextBox(QMessageBox::Ok);
        // Inform returns nothing, so only the recorded request is checked: one standard Ok button
        // and the icon asked for.
        ModalSeam::Inform("title", "told", nullptr, icon);
        const auto asked = answers.AskedBoxes();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].request.title, "title");
        EXPECT_EQ(asked[0].request.text, "told");
        EXPECT_EQ(asked[0].request.buttons, QMessageBox::Ok);
        EXPECT_TRUE(asked[0].request.buttonTexts.isEmpty());
        EXPECT_EQ(asked[0].request.icon, icon);
    }

    // The real box: one button, which closes it.
    BoxCloser closer([](QMessageBox& box) { return box.buttons().first(); });
    ModalSeam::Inform("t", "told");
    EXPECT_EQ(closer.buttonTexts.size(), 1);
}

// The operator counts as editing while a box, dialog or menu of the seam is
// open, answered or real, and while the toolkit shows another modal window or
// a popup.
TEST_F(MessageBoxTest, TheOperatorIsEditingWhileSomethingModalIsOpen)
{
    ModalAnswers answers;
    QVector<bool> seen;
    const auto look = [&seen] { seen << ModalSeam::OperatorIsEditing(); };
    // Each answerer records OperatorIsEditing while its box, dialog or menu is being answered. All
    // three must see true, and it must be false again once the calls end.
    answers.AnswerBoxesWith([&](const MessageBoxRequest&) {
        look();
        return kYes;
    });
    answers.AnswerNextDialog([&](QDialog&) {
        look();
        return int(QDialog::Accepted);
    });
    answers.AnswerNextMenu([&](const MenuRequest&) {
        look();
        return -1;
    });
    EXPECT_FALSE(ModalSeam::OperatorIsEditing());
    ModalSeam::AskYesNo("t", "question");
    QDialog dialog;
    ModalSeam::ExecDialog(dialog);
    QMenu menu;
    menu.addAction("entry");
    ModalSeam::ExecMenu(menu, QPoint());
    EXPECT_EQ(seen, QVector<bool>(3, true));
    EXPECT_FALSE(ModalSeam::OperatorIsEditing());

    // Outside the seam, a shown application-modal dialog and a popped-up menu must also count, and
    // hiding them must clear it.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    EXPECT_TRUE(ModalSeam::OperatorIsEditing());
    dialog.hide();
    EXPECT_FALSE(ModalSeam::OperatorIsEditing());
    menu.popup(QPoint());
    EXPECT_TRUE(ModalSeam::OperatorIsEditing());
    menu.hide();
    EXPECT_FALSE(ModalSeam::OperatorIsEditing());
}

TEST_F(MessageBoxTest, CardMessagesFollowTheWorkMode)
{
    struct Case
    {
        int workMode;
        int ask;
        int answer;  // -1: no box expected
        int expected;
        const char* alarmAfter;
    };
    // In mode 0 with ask set, Yes returns 0 and No returns 1; with ask 0 an information box
    // returns 0. Mode 2 asks in the same way. Mode 3 shows no box and returns 0, and a nonzero ask
    // (1 or 5) stores the text as the alarm message, while ask 0 leaves "earlier".
    const Case cases[] = {
        {0, 0, 0, 0, "earlier"},
        {0, 1, kYes, 0, "earlier"},
        {0, 1, kNo, 1, "earlier"},
        {2, 1, kYes, 0, "earlier"},
        {3, 0, -1, 0, "earlier"},
        {3, 1, -1, 0, "卡错误,是否清除?"},
        {3, 5, -1, 0, "卡错误,是否清除?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.workMode << " ask " << c.ask);
        SystemParam::Instance()->SetWorkMode(c.workMode);
        msgBox::SetAlarmMsg("earlier");
        ModalAnswers answers;
        if (c.answer >= 0)
            answers.AnswerNextBox(c.answer);

        int result = -1;
        RunInWorker([&] { result = MessageBox("卡错误,是否清除?", c.ask); });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(msgBox::GetAlarmMsg(), QString::fromUtf8(c.alarmAfter));
        const auto asked = answers.AskedBoxes();
        ASSERT_EQ(asked.size(), c.answer >= 0 ? 1 : 0);
        if (asked.isEmpty())
            continue;
        EXPECT_EQ(asked[0].request.title, QString::fromUtf8("提示"));
        EXPECT_EQ(asked[0].request.text, QString::fromUtf8("卡错误,是否清除?"));
        // The icon is Question when ask is nonzero and Information otherwise.
        EXPECT_EQ(asked[0].request.icon, c.ask ? QMessageBox::Question : QMessageBox::Information);
    }
}

TEST_F(MessageBoxTest, CardCallbackWithThreeArgumentsAsksAndTranslates)
{
    // The English table translates the title and the first text, and it is made current before the
    // callbacks run.
    ASSERT_TRUE(WriteFile("Language/English.lan", "提示=Notice\n卡未连接=Card is not connected\n"));
    LanguageManager::InitLanInstance();
    LanguageManager::SetCurrentLan("English");
    ModalAnswers answers;
    answers.AnswerNextBox(kNo);
    answers.AnswerNextBox(0);

    int question = -1;
    int notice = -1;
    RunInWorker([&] {
        // With 1 as the last argument, the question answered No returns 1; the notice with ask 0,
        // answered 0, returns 0.
        question = MessageBoxCallback("卡未连接", 1, 1);
        notice = MessageBoxCallback("未翻译", 0, 1);
    });
    EXPECT_EQ(question, 1);
    EXPECT_EQ(notice, 0);
    const auto asked = answers.AskedBoxes();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].request.title, "Notice");
    EXPECT_EQ(asked[0].request.text, "Card is not connected");
    EXPECT_EQ(asked[0].request.icon, QMessageBox::Question);
    // An untranslated text is shown as its source text.
    EXPECT_EQ(asked[1].request.text, QString::fromUtf8("未翻译"));
    EXPECT_EQ(asked[1].request.icon, QMessageBox::Information);
}
