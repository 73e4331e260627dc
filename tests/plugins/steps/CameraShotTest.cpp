// The camera step's shot with a camera on loopback: the request, the reply
// gathered from pieces, the answer, and what each outcome leaves behind.
#include "CameraClient.h"
#include "DialogChildren.h"
#include "PluginDialogRules.h"
#include "StepsTestSupport.h"

#include "CCDServer.h"
#include "MarkToolCCD.h"
#include "ModalAnswers.h"
#include "ModalSeam.h"
#include "SystemParam.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTest>
#include <cerrno>
#include <cmath>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {
const char* const kOffsetReply = "TQCMDS;TrigerCCD;0;1;1.5,-2,0.01,10,20;TQCMDE\r\n";
const char* const kNg = "TQCMDS;NG;TQCMDE";
const char* const kOk = "TQCMDS;OK;TQCMDE";

QByteArray Reply(int kind, int flag, const QByteArray& data)
{
    return "TQCMDS;TrigerCCD;" + QByteArray::number(kind) + ";" + QByteArray::number(flag) + ";" + data
        + ";TQCMDE\r\n";
}

class CameraShotTest : public StepFixture
{
protected:
    void SetUp() override
    {
        StepFixture::SetUp();
        CCDServer::InitCCDServer();
        ASSERT_NE(CCDServer::Instance(), nullptr);
        SystemParam::Instance()->SetCCDTimeOut(kTimeOutMs);
        QVector<QPointF> positions(40, QPointF(0, 0));
        positions[0] = QPointF(1, 2);
        positions[5] = QPointF(-3, 4);
        SystemParam::Instance()->SetCCDPos(positions);
        camera = std::make_unique<CameraClient>();
        ASSERT_TRUE(camera->Connect());
        BeginRun();
    }
    void TearDown() override
    {
        camera.reset();
        CCDServer::DeleteCCDServer();
        StepFixture::TearDown();
    }

    static MarkToolCCD Shot(int attempts, int failMode = MarkToolCCD::FailEnds)
    {
        MarkToolCCD step;
        step.m_CCDCnt = attempts;
        step.m_Exposure = QVector<int>(attempts, -1);
        step.m_ModelIndex = QVector<int>(attempts, 2);
        step.m_CCDPosIndex = QVector<int>(attempts, 0);
        step.m_FailMode = failMode;
        step.m_CursorNum = 4;
        return step;
    }

    // The card list's flush and reopening among the card calls.
    QStringList ListCalls() const
    {
        QStringList calls;
        for (const QString& call : card.Calls())
            if (call.startsWith("StartMark") || call.startsWith("InitList"))
                calls << call;
        return calls;
    }

    // Fills what the camera's connection can hold, from the server's side,
    // so the next frame the step writes cannot go within the server's wait.
    // The buffers are kept small, and the filling goes on until it stays full
    // for longer than the server waits.
    static void FillCameraConnection()
    {
        const int fd = CCDServer::Instance()->GetClientFD();
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        const QByteArray junk(4096, 'x');
        for (int round = 0; round < 100; ++round) {
            int sent = 0;
            while (::send(fd, junk.constData(), junk.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0)
                ++sent;
            if (sent == 0 && round > 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * CCDServer::kWriteWaitMs));
        }
    }

    // Bytes that have reached the server's side and wait to be read.
    static bool ServerHolds(int bytes)
    {
        int waiting = 0;
        return ::ioctl(CCDServer::Instance()->GetClientFD(), FIONREAD, &waiting) == 0 && waiting >= bytes;
    }

    static const int kTimeOutMs = 150;
    std::unique_ptr<CameraClient> camera;
};
}

TEST_F(CameraShotTest, TheRequestNamesTemplateAndExposureAndAReplyInPiecesIsJoined)
{
    // Split inside both markers and inside the data.
    camera->script = [](const QByteArray&, int) {
        return QList<QByteArray>{"TQC", "MDS;TrigerCCD;0;1;1.5,-2,0.0", "1,10,20;TQ", "CMD", "E\r", "\n"};
    };
    MarkToolCCD step = Shot(1);
    EXPECT_EQ(Outcome(MarkInWorker(step)), "0,1,4");
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera->Received().size() == 2; }, 2000));
    EXPECT_EQ(camera->Received(), QStringList({"TQCMDS;TrigerCCD;2;-1;TQCMDE", kOk}));
    EXPECT_EQ(card.Calls(), QStringList({"StartMark(1)", "MoveMirrorPosSub(1,2,1000,0)", "InitList(0,1)"}));

    // The offset record corrects the galvo and the platform of the document.
    EXPECT_TRUE(doc.IsCCDMirrorOn());
    EXPECT_TRUE(doc.IsCCDMotionOn());
    EXPECT_NEAR(doc.GetCCDMirror()[2], 10 - std::cos(0.01) * 10 + std::sin(0.01) * 20 + 1.5, 1e-12);
    EXPECT_TRUE(Notes().contains(QString::fromUtf8("偏移量原始数据:1.5,-2,0.01,10,20")));
    EXPECT_TRUE(DebugWindowLines().contains("CCDData:1.500,-2.000,0.010,10.000,20.000"));
    const QStringList notes = Notes();
    EXPECT_TRUE(notes.contains(QString::fromUtf8("CCD拍照校正")));
    EXPECT_TRUE(notes.contains("CCDSend OK:TQCMDS;TrigerCCD;2;-1;TQCMDE\r"));
    EXPECT_TRUE(notes.contains(QString::fromUtf8("失败后终止流程")));
}

TEST_F(CameraShotTest, EachOutcomeGivesItsAnswerAndItsResult)
{
    const QByteArray good = kOffsetReply;
    struct Row {
        const char* what;
        int attempts;
        int failMode;
        CameraClient::Script script;
        std::function<void(FakeMarkCard&)> onRequest;
        int requests;
        int ngs;
        int oks;
        const char* outcome;
    };
    auto silent = [](const QByteArray&, int) { return QList<QByteArray>(); };
    const Row rows[] = {
        {"good reply", 1, 2, [&](const QByteArray&, int) { return QList<QByteArray>{good}; }, nullptr, 1, 0, 1,
         "0,0,4"},
        {"camera NG on every attempt", 3, 0, [](const QByteArray&, int) { return QList<QByteArray>{Reply(0, 0, "")}; },
         nullptr, 3, 3, 0, "1,1,4"},
        {"NG, then good", 2, 0,
         [&](const QByteArray&, int n) { return QList<QByteArray>{n == 1 ? Reply(0, 0, "") : good}; }, nullptr, 2, 1,
         1, "0,1,4"},
        {"silence twice", 2, 2, silent, nullptr, 2, 1, 0, "1,0,4"},
        {"silence, then good", 2, 1,
         [&](const QByteArray&, int n) { return n == 1 ? QList<QByteArray>() : QList<QByteArray>{good}; }, nullptr, 2,
         0, 1, "0,2,4"},
        {"seven fields", 3, 1, [](const QByteArray&, int) { return QList<QByteArray>{Reply(0, 1, "1;2")}; }, nullptr,
         1, 1, 0, "1,2,4"},
        {"four numbers", 3, 2, [](const QByteArray&, int) { return QList<QByteArray>{Reply(0, 1, "1,2,3,4")}; },
         nullptr, 1, 1, 0, "1,0,4"},
        {"stray end before the reply", 1, 2,
         [](const QByteArray&, int) { return QList<QByteArray>{"TQCMDE\r\n", Reply(0, 1, "1,2,3,4,5")}; }, nullptr, 1,
         1, 0, "1,0,4"},
        {"end marker without CR LF", 1, 2,
         [](const QByteArray&, int) { return QList<QByteArray>{"TQCMDS;TrigerCCD;0;1;1,2,3,4,5;TQCMDE"}; }, nullptr, 1,
         1, 0, "1,0,4"},
        {"a number that is not finite", 3, 1,
         [](const QByteArray&, int) { return QList<QByteArray>{Reply(0, 1, "nan,0,0,0,0")}; }, nullptr, 1, 1, 0,
         "1,2,4"},
        {"an absolute point at infinity", 3, 2,
         [](const QByteArray&, int) { return QList<QByteArray>{Reply(1, 1, "0,1,inf,1")}; }, nullptr, 1, 1, 0,
         "1,0,4"},
        {"run stopped while waiting", 2, 1, silent,
         [](FakeMarkCard& card) { card.SetMarkStaus(MarkStatus_Stop); }, 1, 1, 0, "1,1,4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        camera = std::make_unique<CameraClient>();
        ASSERT_TRUE(camera->Connect());
        camera->script = row.script;
        camera->onRequest = [this, &row](int) {
            if (row.onRequest)
                row.onRequest(card);
        };
        BeginRun();
        doc.ClearCCD();
        MarkToolCCD step = Shot(row.attempts, row.failMode);
        EXPECT_EQ(Outcome(MarkInWorker(step)), row.outcome);
        (void)QTest::qWaitFor([&] { return camera->Answers(kNg) == row.ngs && camera->Answers(kOk) == row.oks; },
                              2000);
        EXPECT_EQ(camera->Requests().size(), row.requests);
        EXPECT_EQ(camera->Answers(kNg), row.ngs);
        EXPECT_EQ(camera->Answers(kOk), row.oks);
        EXPECT_EQ(doc.IsCCDMirrorOn(), row.oks == 1);
        // However it went, the list was flushed once and reopened.
        EXPECT_EQ(ListCalls(), QStringList({"StartMark(1)", "InitList(0,1)"}));
    }
}

TEST_F(CameraShotTest, ACameraThatLeavesOrCannotTakeAFrameFailsTheShot)
{
    // Gone while the step waits: nothing to answer to. The time-out is long
    // enough for the server's link watch to notice.
    SystemParam::Instance()->SetCCDTimeOut(3000);
    camera->onRequest = [this](int) { camera->Close(); };
    MarkToolCCD leaving = Shot(2, MarkToolCCD::FailGoesOn);
    EXPECT_EQ(Outcome(MarkInWorker(leaving)), "1,2,4");
    EXPECT_TRUE(Notes().contains("CCDRecv Failed:"));
    EXPECT_EQ(ListCalls(), QStringList({"StartMark(1)", "InitList(0,1)"}));

    // A camera that takes nothing more: the request cannot be written.
    camera = std::make_unique<CameraClient>();
    ASSERT_TRUE(camera->Connect());
    camera->Stall();
    FillCameraConnection();
    BeginRun();
    MarkToolCCD stalled = Shot(3, MarkToolCCD::FailJumps);
    EXPECT_EQ(Outcome(MarkInWorker(stalled)), "1,0,4");
    EXPECT_TRUE(Notes().contains("CCDSend Failed:TQCMDS;TrigerCCD;2;-1;TQCMDE\r"));

    // A camera that stalls after its reply: the OK cannot be written, and
    // the correction is not applied.
    camera = std::make_unique<CameraClient>();
    ASSERT_TRUE(camera->Connect());
    camera->onRequest = [this](int) {
        camera->Stall();
        FillCameraConnection();
        camera->Send(kOffsetReply);
    };
    BeginRun();
    doc.ClearCCD();
    MarkToolCCD unanswered = Shot(1, MarkToolCCD::FailEnds);
    EXPECT_EQ(Outcome(MarkInWorker(unanswered)), "1,1,4");
    EXPECT_FALSE(doc.IsCCDMirrorOn());
    EXPECT_TRUE(Notes().contains(QStringLiteral("CCDSend Failed:") + kOk + "\r"));
}

TEST_F(CameraShotTest, WithoutAttemptsOrCameraTheShotFails)
{
    MarkToolCCD none = Shot(0, MarkToolCCD::FailJumps);
    EXPECT_EQ(Outcome(MarkInWorker(none)), "1,0,4");
    EXPECT_EQ(ListCalls(), QStringList({"StartMark(1)", "InitList(0,1)"}));
    EXPECT_TRUE(camera->Requests().isEmpty());

    // Lists shorter than the count: the attempts end with the shortest.
    BeginRun();
    MarkToolCCD shortLists = Shot(3, MarkToolCCD::FailJumps);
    shortLists.m_ModelIndex = {7};
    camera->script = [](const QByteArray&, int) { return QList<QByteArray>{Reply(0, 0, "")}; };
    EXPECT_EQ(Outcome(MarkInWorker(shortLists)), "1,0,4");
    QTest::qWait(50);
    EXPECT_EQ(camera->Requests(), QStringList({"TQCMDS;TrigerCCD;7;-1;TQCMDE"}));

    // No camera: the list is left alone.
    camera.reset();
    ASSERT_TRUE(QTest::qWaitFor([] { return !CCDServer::Instance()->HasClient(); }, 3000));
    BeginRun();
    MarkToolCCD alone = Shot(1, MarkToolCCD::FailEnds);
    EXPECT_EQ(Outcome(MarkInWorker(alone)), "1,1,4");
    EXPECT_TRUE(card.Calls().isEmpty());
}

TEST_F(CameraShotTest, StaleBytesAreDroppedAndNotedBeforeEveryRequest)
{
    camera->Send("early bird");
    ASSERT_TRUE(QTest::qWaitFor([] { return ServerHolds(10); }, 2000));
    // The NG reply comes with a tail in the same segment: the line reader
    // keeps the tail in its read-ahead, and the next attempt drops it.
    camera->script = [](const QByteArray&, int n) {
        return QList<QByteArray>{n == 1 ? Reply(0, 0, "") + "left over" : QByteArray(kOffsetReply)};
    };
    MarkToolCCD step = Shot(2);
    EXPECT_EQ(Outcome(MarkInWorker(step)), "0,1,4");
    const QStringList dropped = Notes().filter(QString::fromUtf8("清空缓冲区数据长度:"));
    EXPECT_EQ(dropped, QStringList({QString::fromUtf8("清空缓冲区数据长度:10;内容:early bird"),
                                    QString::fromUtf8("清空缓冲区数据长度:9;内容:left over")}));
}

TEST_F(CameraShotTest, BytesThatArriveDuringTheGalvoMoveAreDroppedBeforeTheRequest)
{
    // A late reply of an earlier shot reaches the step while the galvo moves
    // to the photo position: taken for this request's reply, it would apply
    // a correction the camera never measured for this part.
    const QByteArray late = Reply(0, 1, "9,9,0,0,0");
    card.onMirrorMove = [this, &late] {
        QMetaObject::invokeMethod(camera.get(), [this, &late] { camera->Send(late); },
                                  Qt::BlockingQueuedConnection);
        while (!ServerHolds(late.size()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    camera->script = [](const QByteArray&, int) { return QList<QByteArray>{kOffsetReply}; };
    MarkToolCCD step = Shot(1);
    EXPECT_EQ(Outcome(MarkInWorker(step)), "0,1,4");
    ASSERT_TRUE(doc.IsCCDMirrorOn());
    EXPECT_NEAR(doc.GetCCDMirror()[2], 10 - std::cos(0.01) * 10 + std::sin(0.01) * 20 + 1.5, 1e-12);
    const QStringList dropped = Notes().filter(QString::fromUtf8("清空缓冲区数据长度:"));
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_TRUE(dropped[0].startsWith(QString::fromUtf8("清空缓冲区数据长度:%1;内容:TQCMDS;TrigerCCD;0;1;9,9")
                                          .arg(late.size())));
}

TEST_F(CameraShotTest, AReplyPastOneMebibyteIsRefused)
{
    // Every read is noted in the operation log: time enough for 1 MiB.
    SystemParam::Instance()->SetCCDTimeOut(10000);
    camera->script = [](const QByteArray&, int) {
        QByteArray endless = "TQCMDS;TrigerCCD;1;1;";
        while (endless.size() < MarkToolCCD::MaxReplyBytes + 100000)
            endless += "0,1,1,1|";
        return QList<QByteArray>{endless};
    };
    MarkToolCCD step = Shot(3, MarkToolCCD::FailGoesOn);
    EXPECT_EQ(Outcome(MarkInWorker(step)), "1,2,4");
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera->Answers(kNg) == 1; }, 2000));
    EXPECT_EQ(camera->Requests().size(), 1);
    const QStringList refused = Notes().filter(QString::fromUtf8("CCDData：RecvData Format Failed"));
    ASSERT_EQ(refused.size(), 1);
    const int length = refused[0].section(':', -1).toInt();
    EXPECT_GT(length, MarkToolCCD::MaxReplyBytes);
    EXPECT_LE(length, MarkToolCCD::MaxReplyBytes + 2047);
}

TEST_F(CameraShotTest, AbsoluteShapesAreMarkedIntoTheReopenedList)
{
    camera->script = [](const QByteArray&, int) { return QList<QByteArray>{Reply(1, 1, "0,2,1,1,2,2")}; };
    MarkToolCCD step = Shot(1);
    EXPECT_EQ(Outcome(MarkInWorker(step)), "0,1,4");
    EXPECT_EQ(card.Calls(), QStringList({"StartMark(1)", "MoveMirrorPosSub(1,2,1000,0)", "InitList(0,1)",
                                         "AddMarkPointSub(0,1,1,0)", "AddMarkPointSub(0,2,2,0)"}));
    EXPECT_EQ(step.CCDDatas().size(), 1);
}

TEST_F(CameraShotTest, BufferedResultsWaitForALaterStep)
{
    camera->script = [](const QByteArray&, int) { return QList<QByteArray>{Reply(0, 1, "1,2,0,0,0#6,7,0,0,0")}; };
    MarkToolCCD shot = Shot(1);
    shot.m_SaveInBuf = true;
    EXPECT_EQ(Outcome(MarkInWorker(shot)), "0,1,4");
    EXPECT_FALSE(doc.IsCCDMirrorOn());
    // Both records were shown, both stored.
    EXPECT_EQ(DebugWindowLines().filter("CCDData:").size(), 2);

    MarkToolCCD take;
    take.m_WorkMode = MarkToolCCD::TakeBuffered;
    take.m_MotionSystem = false;
    EXPECT_EQ(Outcome(Mark(take)), "0,1,0");
    ASSERT_TRUE(doc.IsCCDMirrorOn());
    EXPECT_EQ(doc.GetCCDMirror()[2], 1);
    EXPECT_EQ(doc.GetCCDMirror()[5], 2);
    EXPECT_EQ(Outcome(Mark(take)), "0,1,0");
    EXPECT_EQ(doc.GetCCDMirror()[2], 6);
    // Empty now: the step fails.
    EXPECT_EQ(Outcome(Mark(take)), "1,1,0");
    EXPECT_TRUE(Notes().contains(QString::fromUtf8("缓存列表数据个数:0")));
}

// A step read from a document with an attempt count of 0 shows one attempt
// (the count box starts at 1). What the operator types there, the count
// retyped as shown or the attempt's exposure, makes it the step's one
// attempt: stored, shown again, and taken by the next shot.
TEST_F(CameraShotTest, TheAttemptAStepOfNoneShowsIsTheOneTheOperatorEdits)
{
    using DialogRules::TypeAndLeave;
    struct Case {
        const char* what;
        std::function<void(QDialog&)> type;
        int exposure;
    };
    auto count = [](QDialog& d) {
        DialogRules::Activate(d);
        TypeAndLeave(Child<QSpinBox>(d, "spinBoxCCDCnt"), "1", Child<QWidget>(d, "spinBoxDelay"));
    };
    auto exposure = [](QDialog& d) {
        DialogRules::Activate(d);
        TypeAndLeave(Child<QSpinBox>(d, "spinBoxExposure"), "500", Child<QWidget>(d, "spinBoxDelay"));
    };
    const Case cases[] = {
        {"the count typed as it is shown", count, -1},
        {"the exposure typed", exposure, 500},
        {"both", [&](QDialog& d) { count(d); exposure(d); }, 500},
    };
    ModalAnswers answers;
    ModalSeam::Install(&answers);
    camera->script = [](const QByteArray&, int) { return QList<QByteArray>{kOffsetReply}; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarkToolCCD step = Shot(0);
        answers.AnswerNextDialog([&](QDialog& d) {
            EXPECT_EQ(Child<QSpinBox>(d, "spinBoxCCDCnt")->value(), 1);
            EXPECT_EQ(Child<QComboBox>(d, "comboBoxCCDIndex")->count(), 1);
            c.type(d);
            Click(d, "pushButtonOK");
            return d.result();
        });
        if (!step.Set(QPointF(), false, 0, &doc)) {
            ADD_FAILURE() << "not accepted";
            continue;
        }
        EXPECT_EQ(step.m_CCDCnt, 1);
        EXPECT_EQ(step.m_Exposure, QVector<int>{c.exposure});

        // Read back from its record, and shown so when opened again.
        const QStringList lines = SaveRecord(step).split('\n');
        MarkToolCCD read;
        ReadAfterModule(read, lines.mid(3, lines.size() - 5));
        EXPECT_EQ(SaveRecord(read), SaveRecord(step));
        answers.AnswerNextDialog([&](QDialog& d) {
            EXPECT_EQ(Child<QSpinBox>(d, "spinBoxExposure")->value(), c.exposure);
            d.reject();
            return d.result();
        });
        EXPECT_FALSE(step.Set(QPointF(), false, 0, &doc));

        // The shot asks the camera once, with the exposure typed.
        const int asked = camera->Requests().size();
        BeginRun();
        EXPECT_EQ(Outcome(MarkInWorker(step)), "0,1,4");
        EXPECT_EQ(camera->Requests().size(), asked + 1);
        EXPECT_EQ(camera->Requests().value(asked),
                  QStringLiteral("TQCMDS;TrigerCCD;0;%1;TQCMDE").arg(c.exposure));
    }

    // Left alone, the count stays as the document has it.
    MarkToolCCD untouched = Shot(0);
    const QString before = SaveRecord(untouched);
    answers.AnswerNextDialog([](QDialog& d) {
        Click(d, "pushButtonOK");
        return d.result();
    });
    EXPECT_TRUE(untouched.Set(QPointF(), false, 0, &doc));
    EXPECT_EQ(SaveRecord(untouched), before);
    ModalSeam::Install(nullptr);
}
