// The record of marked codes, and marking with it: duplicates refused, a
// record that cannot answer refusing too, the retention, and steps that
// failed made up before the next marking.
#include "CodeRecord.h"
#include "QRulerView.h"
#include "SerialNumberVar.h"
#include "SocketTextVar.h"
#include "SystemParam.h"
#include "TextServer.h"
#include "TextTestSupport.h"
#include "WorkerThreads.h"

#include <QDir>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// A second connection to the record file, as another program would open it.
class RecordFile
{
public:
    explicit RecordFile(const QString& path)
    {
        // A separate SQLite connection from the record's own. Tests use it to seed rows, create
        // triggers and read the table without going through the code under test.
        sqlite3_open(path.toUtf8().constData(), &m_db);
    }
    ~RecordFile() { sqlite3_close(m_db); }

    bool Execute(const QString& sql)
    {
        return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    QStringList Codes()
    {
        QStringList codes;
        sqlite3_stmt* statement = nullptr;
        // Orders by rowid so tests compare codes in the order they were inserted.
        sqlite3_prepare_v2(m_db, "SELECT CODE FROM code_table ORDER BY rowid", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            codes << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return codes;
    }
    // A row recorded that many local calendar days ago.
    bool AddAged(const QString& code, int days)
    {
        // datetime('now','localtime','-N day') sets CreatedTime N local days back; with N = 31,
        // the row is one day past a 30-day retention. The code is spliced into the SQL text, so it
        // must hold no single quote.
        return Execute(QStringLiteral("INSERT INTO code_table(CreatedTime, CODE) VALUES("
                                      "datetime('now','localtime','-%1 day'), '%2')")
                           .arg(days)
                           .arg(code));
    }

private:
    sqlite3* m_db = nullptr;
};

class CodeRecordTest : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        view = std::make_unique<QRulerView>();
        view->SetFileName("doc");
        // Marking may emit from worker threads, so every emitted polyline is appended under the
        // mutex; TakeQueued drains it.
        card.onPolyline = [this](const QVector<QPointF>& line, int) {
            std::lock_guard<std::mutex> lock(queuedMutex);
            queued.append(line);
        };
        card.InitList(1);
    }
    void TearDown() override
    {
        // The view goes before the record is released. The forced check and the 30-day retention
        // that some tests change are then restored, so they do not carry into the next test.
        view.reset();
        ReleaseCodeRecord();
        SystemParam::Instance()->SetForceCheckCodeText(false);
        SystemParam::Instance()->SetCheckCodeTextDays(30);
        TextFixture::TearDown();
    }

    QString RecordPath() const { return dir.filePath("CodeRecordFile.db"); }
    QStringList Recorded() { return RecordFile(RecordPath()).Codes(); }

    // A TrueType text tool of the document, with its own duplicate check.
    Letterine* AddText(const QString& text, bool check = true)
    {
        auto* tool = new Letterine(10, 5);
        tool->m_TTFFontName = kSansKey;
        // check sets only the tool's own duplicate flag; a forced check from SystemParam can still
        // apply when it is false.
        tool->m_PreventDumpText = check;
        tool->m_Text.SetStaticText(text);
        tool->setMarkShapeContainer(&Doc());
        tool->UpdateText(true);
        Doc().AddMarkTool(new MarkTool(tool));
        return tool;
    }

    // A variable text of the parts, stepped in the mode.
    Letterine* AddVariable(int mode, std::initializer_list<TQTextVar*> parts, bool check = true)
    {
        Letterine* tool = AddText("", check);
        // Starts from an empty static text, then switches to variable text and appends the parts
        // in the given order inside Edit before the text is recomputed.
        tool->Edit([&](Letterine& t) {
            t.m_UpdateMode = mode;
            t.m_Text.SetVarText(true);
            for (TQTextVar* part : parts)
                t.m_Text.AddTextVar(TQTextProxy(part));
        });
        tool->UpdateText(true);
        return tool;
    }

    MarkShapeContainer& Doc() { return *view->GetMarkTools(); }
    // Marks on the fixture's card and layers. The tests read m_nStatus 0 as marked and 1 as
    // refused.
    MarkToolResult Mark(Letterine* tool) { return tool->Mark(&card, &layers, {}, 0); }

    PolylineSet TakeQueued()
    {
        std::lock_guard<std::mutex> lock(queuedMutex);
        // Copies and clears under the lock, so each check sees only the polylines of the marking
        // just done.
        PolylineSet lines = queued;
        queued.clear();
        return lines;
    }
    // The edges a plain TrueType text of the same size gives, to compare with what a marking
    // emitted.
    PolylineSet EdgesOf(const QString& text) { return TtfText(text, 10, 5)->GetEdges(); }

    std::unique_ptr<QRulerView> view;
    std::mutex queuedMutex;
    PolylineSet queued;
};

TEST_F(CodeRecordTest, ACodeIsRecordedOnceExactlyAsItIs)
{
    // Codes compare exactly: case, a quote and a percent sign, the empty string and non-ASCII text
    // each count as a code of their own. ReCode answers false for a known code and true for a new
    // one, which it then records. A second CreateCodeRecord keeps codes within the retention.
    CreateCodeRecord();
    const QStringList codes = {"it's 100%; done", "abc", "ABC", "", QString::fromUtf8("中文")};
    for (const QString& code : codes)
        EXPECT_EQ(CheckCode(code), CodeCheck::Recorded) << code.toStdString();
    for (const QString& code : codes)
        EXPECT_EQ(CheckCode(code), CodeCheck::Duplicate) << code.toStdString();
    EXPECT_FALSE(ReCode("abc"));
    EXPECT_TRUE(ReCode("abC"));
    EXPECT_EQ(Recorded(), codes + QStringList{"abC"});
    // A new load keeps what is recent.
    CreateCodeRecord();
    EXPECT_EQ(CheckCode("ABC"), CodeCheck::Duplicate);
}

TEST_F(CodeRecordTest, TheRetentionIsTheSettingsPeriodAtLoad)
{
    struct Case {
        int setting;
        std::vector<int> ages;
        QStringList kept;
    };
    // The setting is held to 1..1000 days: 0 keeps ages 0 and 1, 5000 keeps up to 1000. A code
    // dropped at load can be recorded again.
    const Case cases[] = {
        {30, {29, 30, 31}, {"29", "30"}},
        {5, {5, 6}, {"5"}},
        {0, {0, 1, 2}, {"0", "1"}},          // held to 1
        {5000, {999, 1000, 1001}, {"999", "1000"}},  // held to 1000
    };
    for (const Case& c : cases) {
        // Removing the file gives each case no rows; the first CreateCodeRecord makes the table
        // that AddAged then fills.
        QFile::remove(RecordPath());
        CreateCodeRecord();
        {
            // The scope closes the second connection before the setting is applied and the record
            // is reloaded.
            RecordFile file(RecordPath());
            for (int age : c.ages)
                ASSERT_TRUE(file.AddAged(QString::number(age), age));
        }
        SystemParam::Instance()->SetCheckCodeTextDays(c.setting);
        CreateCodeRecord();
        EXPECT_EQ(Recorded(), c.kept) << c.setting;
        for (int age : c.ages) {
            EXPECT_EQ(CheckCode(QString::number(age)),
                      c.kept.contains(QString::number(age)) ? CodeCheck::Duplicate : CodeCheck::Recorded)
                << c.setting << " " << age;
        }
    }
}

TEST_F(CodeRecordTest, MarkingRecordsTheCodeAndRefusesItTheSecondTime)
{
    CreateCodeRecord();
    SystemParam::Instance()->SetForceCheckCodeText(true);
    // The tool's own flag is off, so only the forced check makes it record. The second marking is
    // refused with EndRun and "Dump Code" and emits nothing.
    Letterine* tool = AddText("A-0001", false);
    EXPECT_EQ(Mark(tool).m_nStatus, 0);
    EXPECT_TRUE(TakeQueued() == EdgesOf("A-0001"));
    const MarkToolResult second = Mark(tool);
    EXPECT_EQ(second.m_nStatus, 1);
    EXPECT_EQ(second.m_nAction, int(MarkToolResult::EndRun));
    EXPECT_EQ(second.m_strMessage, "Dump Code");
    EXPECT_TRUE(TakeQueued().isEmpty());
    // Without a check, nothing is looked up or recorded.
    SystemParam::Instance()->SetForceCheckCodeText(false);
    Letterine* free = AddText("A-0001", false);
    EXPECT_EQ(Mark(free).m_nStatus, 0);
    // The unchecked marking left the record at the single row from the first one.
    EXPECT_EQ(Recorded(), QStringList{"A-0001"});
}

TEST_F(CodeRecordTest, OnlyACodeThatIsMarkedOrMeantToBeIsRecorded)
{
    CreateCodeRecord();
    // A font that gives no edges fails before the code is claimed, so repairing the font later
    // still lets the same text mark.
    Letterine* noFont = AddText("no edges");
    noFont->Edit([](Letterine& t) { t.m_TTFFontName = "No Such Font"; });
    noFont->UpdateText(true);
    EXPECT_EQ(Mark(noFont).m_strMessage, "Letterine No MarkData");
    Letterine* notMarked = AddText("switched off");
    // A switched-off tool emits nothing, yet its code is still recorded.
    notMarked->SetMarkEnable(false);
    EXPECT_EQ(Mark(notMarked).m_nStatus, 0);
    EXPECT_TRUE(TakeQueued().isEmpty());
    EXPECT_EQ(Recorded(), QStringList{"switched off"});
    // The text without edges was never claimed: with edges it marks.
    noFont->Edit([](Letterine& t) { t.m_TTFFontName = kSansKey; });
    noFont->UpdateText(true);
    EXPECT_EQ(Mark(noFont).m_nStatus, 0);
}

TEST_F(CodeRecordTest, TwoThreadsMarkingOneNewCodeAcceptExactlyOne)
{
    CreateCodeRecord();
    // Over 20 rounds, two workers mark two tools with the same new code at once. Exactly one must
    // pass, so the lookup and the insert of one code must never let both through. The result is 20
    // rows in all.
    for (int round = 0; round < 20; ++round) {
        const QString code = QStringLiteral("same %1").arg(round);
        Letterine* tools[2] = {AddText(code), AddText(code)};
        std::atomic<int> ready{0};
        std::atomic<int> accepted{0};
        std::atomic<int> refused{0};
        auto marking = [&](Letterine* tool) {
            return [&, tool] {
                ++ready;
                // Each worker spins until both have arrived, so the two Mark calls start as close
                // together as scheduling allows.
                while (ready.load() < 2)
                    QThread::yieldCurrentThread();
                const MarkToolResult result = Mark(tool);
                ++(result.m_nStatus == 0 ? accepted : refused);
            };
        };
        RunInWorkers({marking(tools[0]), marking(tools[1])});
        EXPECT_EQ(accepted.load(), 1) << round;
        EXPECT_EQ(refused.load(), 1) << round;
    }
    EXPECT_EQ(Recorded().size(), 20);
}

TEST_F(CodeRecordTest, ARecordThatCannotAnswerEndsTheRunAndMarksNothing)
{
    struct Case {
        const char* what;
        std::function<void()> before;  // before the record opens
        std::function<void()> after;   // after it opened
        QString logged;
    };
    const QString path = RecordPath();
    // Three ways the record can fail: a trigger that aborts inserts after the record opened, a
    // folder at the file's path, and a file of 8192 'x' bytes. Each must refuse with "Code Record
    // Failed", emit nothing, and log the path along with the SQLite error text.
    const Case cases[] = {
        {"inserts aborted by a trigger", nullptr,
         [path] {
             RecordFile(path).Execute("CREATE TRIGGER refuse BEFORE INSERT ON code_table "
                                      "BEGIN SELECT RAISE(ABORT, 'inserts refused here'); END");
         },
         "inserts refused here"},
        {"a folder where the file should be", [path] { QDir().mkpath(path); }, nullptr,
         "unable to open"},
        {"a file that is not a database",
         [path] {
             QFile file(path);
             file.open(QIODevice::WriteOnly);
             file.write(QByteArray(8192, 'x'));
         },
         nullptr, "file is not a database"},
    };
    for (const Case& c : cases) {
        // Clears the document, any file or folder at the path, and the error log, so each case
        // starts alone and the log holds only its own lines.
        Doc().ReleaseData();
        QFile::remove(RecordPath());
        QDir(RecordPath()).removeRecursively();
        QFile::remove(dir.filePath("log/SoftError.log"));
        if (c.before)
            c.before();
        CreateCodeRecord();
        if (c.after)
            c.after();
        Letterine* tool = AddText("code");
        // Drains leftover polylines, so the later emptiness check looks only at this marking.
        TakeQueued();
        const MarkToolResult result = Mark(tool);
        EXPECT_EQ(result.m_nStatus, 1) << c.what;
        EXPECT_EQ(result.m_strMessage, "Code Record Failed") << c.what;
        EXPECT_TRUE(TakeQueued().isEmpty()) << c.what;
        const QString log = ErrorLog();
        EXPECT_TRUE(log.contains(RecordPath())) << c.what << ": " << log.toStdString();
        EXPECT_TRUE(log.contains(c.logged)) << c.what << ": " << log.toStdString();
        ReleaseCodeRecord();
    }
    // Without any connection the check refuses, as a duplicate.
    Letterine* tool = AddText("code");
    EXPECT_EQ(Mark(tool).m_strMessage, "Dump Code");
}

TEST_F(CodeRecordTest, AFailedStepIsMadeUpBeforeTheNextMarking)
{
    CreateCodeRecord();
    // The patterns 0* to 9* match every number. For update modes 1 and 2, the first text 0000
    // marks; the step after it then finds nothing, and the next marking reports "GetNextText
    // Failed" rather than marking 0000 again.
    for (int mode : {1, 2}) {
        Doc().ReleaseData();
        auto* serial = new SerialNumberVar;
        serial->m_bSkip = true;
        for (char digit = '0'; digit <= '9'; ++digit)
            serial->m_SkipPatterns << QString(digit) + '*';
        Letterine* tool = AddVariable(mode, {serial}, false);
        EXPECT_EQ(Mark(tool).m_nStatus, 0) << mode;
        EXPECT_TRUE(TakeQueued() == EdgesOf("0000")) << mode;
        // Waits for the tool's update, so the failed step is in place before the next Mark.
        tool->WaitForUpdate();
        // The step after it found no number: the next marking tries again.
        const MarkToolResult result = Mark(tool);
        EXPECT_EQ(result.m_nStatus, 1) << mode;
        EXPECT_EQ(result.m_strMessage, "GetNextText Failed") << mode;
        EXPECT_TRUE(TakeQueued().isEmpty()) << mode << ": 0000 is not marked again";
    }
}

TEST_F(CodeRecordTest, AServerGoneAwayStopsTheRunUntilItAnswersAgain)
{
    CreateCodeRecord();
    int served = 0;
    // Each request served gets R1, R2, … from the shared counter, which keeps counting across both
    // modes and both servers.
    const TextServer::Answer numbered = [&served](QTcpSocket& client, const QByteArray&) {
        client.write(QByteArray("R") + QByteArray::number(++served));
    };
    for (int mode : {1, 2}) {
        Doc().ReleaseData();
        auto server = std::make_unique<TextServer>(numbered);
        auto* part = new SocketTextVar;
        part->m_nPort = server->Port();
        Letterine* tool = AddVariable(mode, {part}, false);
        auto markOnce = [&] {
            MarkToolResult result;
            // Marking and the wait for the update run in one worker call, so markOnce returns only
            // after the following text was fetched or its fetch failed.
            RunInWorker([&] {
                result = Mark(tool);
                tool->WaitForUpdate();
            });
            return result.m_nStatus == 0 ? QStringLiteral("ok") : result.m_strMessage;
        };
        // Taken before the first marking, whose update fetches this next number; with the server
        // gone, it is then marked from what was fetched.
        const QString first = QStringLiteral("R%1").arg(served + 1);
        EXPECT_EQ(markOnce(), "ok") << mode;
        EXPECT_TRUE(TakeQueued() == EdgesOf("SocketText")) << mode << ": the default text";
        server.reset();
        EXPECT_EQ(markOnce(), "ok") << mode;
        EXPECT_TRUE(TakeQueued() == EdgesOf(first)) << mode << ": the text fetched before";
        EXPECT_EQ(markOnce(), "GetNextText Failed") << mode;
        EXPECT_TRUE(TakeQueued().isEmpty()) << mode << ": the old text is not marked again";
        // The server is back: the step is made up, the new text marked.
        server = std::make_unique<TextServer>(numbered);
        // The new server's port is written into the socket part through Edit, so the next update
        // reaches it.
        tool->Edit([&server](Letterine& t) {
            static_cast<SocketTextVar*>(t.m_Text[0].operator->())->m_nPort = server->Port();
        });
        const QString next = QStringLiteral("R%1").arg(served + 1);
        EXPECT_EQ(markOnce(), "ok") << mode;
        EXPECT_TRUE(TakeQueued() == EdgesOf(next)) << mode;
    }
}

TEST_F(CodeRecordTest, ModeTwoMarksConsecutiveNumbersWhileTheServerAnswersLate)
{
    CreateCodeRecord();
    // In mode 2, a serial part is followed by a socket part whose server answers "-R" after 300
    // ms, while marking runs every 50 ms. The marks must still be 0000SocketText and then 0001-R
    // to 0019-R, recorded in that order. The worker is allowed 60000 ms.
    TextServer server(TextServer::ReplyLater({{300, "-R"}}));
    auto* part = new SocketTextVar;
    part->m_nPort = server.Port();
    Letterine* tool = AddVariable(2, {new SerialNumberVar, part});
    QVector<PolylineSet> marked;
    RunInWorker(
        [&] {
            for (int i = 0; i < 20; ++i) {
                EXPECT_EQ(Mark(tool).m_nStatus, 0) << i;
                marked.append(TakeQueued());
                QThread::msleep(50);
            }
            tool->WaitForUpdate();
        },
        60000);
    ASSERT_EQ(marked.size(), 20);
    EXPECT_TRUE(marked[0] == EdgesOf("0000SocketText"));
    for (int i = 1; i < 20; ++i)
        EXPECT_TRUE(marked[i] == EdgesOf(QStringLiteral("%1-R").arg(i, 4, 10, QLatin1Char('0')))) << i;
    QStringList expected{"0000SocketText"};
    for (int i = 1; i < 20; ++i)
        expected << QStringLiteral("%1-R").arg(i, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(Recorded(), expected);
}

} // namespace
