// Text tools placed and edited through their dialog, then marked through the
// real card adapter and card library onto the simulated card, with real
// fonts in the program directory.
#include "CardOnSimFixture.h"
#include "../../ui/mainwindow/CardStrokes.h"
#include "../text/TextServer.h"

#include "CodeRecord.h"
#include "DialogChildren.h"
#include "Letterine.h"
#include "MarkCardInstance.h"
#include "MarkShapeContainer.h"
#include "MarkTool.h"
#include "ModalSeam.h"
#include "QStringPrinter.h"
#include "SerialNumberVar.h"
#include "SocketTextVar.h"
#include "TTFManager.h"
#include "UpdateTextThread.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTcpSocket>
#include <QTextEdit>
#include <functional>

namespace {
const char* const kSansKey = "DejaVu Sans Book";

class TextOnSimTest : public CardOnSimFixture
{
protected:
    void SetUp() override
    {
        CardOnSimFixture::SetUp();
        // The card's program directory serves every test of the program.
        const QString font = Env().Dir().filePath("Font/TTF/DejaVuSans.ttf");
        ASSERT_TRUE(QDir().mkpath(Env().Dir().filePath("Font/TTF")));
        ASSERT_TRUE(QFile::exists(font) || QFile::copy(QStringLiteral(ORBISK_FONT_DIR "/DejaVuSans.ttf"), font));
        // Opening every face Fontconfig lists is slow: once for the program.
        if (!TTFManager::Instance())
            TTFManager::InitTTFManager();
        SystemParam::Instance()->SetCanvas(100, 100, 0, 0);
        ASSERT_TRUE(card->OpenCard());
        MarkCardInstance::SetMarkCardInstance(card.get());
        ModalSeam::Install(&answers);
        layers = OwnLayers();
    }
    void TearDown() override
    {
        doc.ReleaseData();
        ReleaseCodeRecord();
        // The program directory serves the next test, whose codes are new to it.
        QFile::remove(ProgramDir::filePath(QStringLiteral("CodeRecordFile.db")));
        ModalSeam::Install(nullptr);
        MarkCardInstance::SetMarkCardInstance(nullptr);
        CardOnSimFixture::TearDown();
    }

    bool Run() { return RunDocument(doc, layers); }

    // The scanner went through every point of the outlines, in order.
    ::testing::AssertionResult Marked(const PolylineSet& outlines)
    {
        QVector<QPointF> points;
        for (const Polyline& line : outlines)
            points += line;
        if (points.isEmpty())
            return ::testing::AssertionFailure() << "no outlines";
        return CardStrokes::VisitsInOrder(CardStrokes::Positions(Sim()), points);
    }

    // The outlines a text of the font has at the position.
    static PolylineSet OutlinesOf(const QString& text, const QString& font, double x, double y)
    {
        Letterine tool(x, y);
        tool.m_TTFFontName = font;
        tool.m_Text.SetStaticText(text);
        tool.UpdateText(true);
        return tool.GetEdges();
    }

    // Until the tool's update thread has finished its step; the servers of
    // these tests answer while this thread waits.
    static bool StepDone(Letterine* tool)
    {
        return QTest::qWaitFor(
            [tool] { return !tool->m_pUpdateThread || tool->m_pUpdateThread->isFinished(); }, kWaitMs);
    }

    // Opens the part in a row of the text dialog in its own dialog, lets the
    // change work on it and confirms it.
    void EditPart(QDialog& dialog, int row, const std::function<void(QDialog&)>& change)
    {
        auto* list = Child<QListWidget>(dialog, "listWidget");
        answers.AnswerNextDialog([change](QDialog& part) {
            change(part);
            Click(part, "pushButtonOK");
            return part.result();
        });
        list->setCurrentRow(row);
        emit list->itemDoubleClicked(list->item(row));
    }

    LayerParamEx layers;
    MarkShapeContainer doc;
};

// A text server that replies "A1", "A2", ... to its requests in turn; while
// held, a request waits for its reply until the test releases it.
class CountingTextServer
{
public:
    CountingTextServer()
        : m_server([this](QTcpSocket& client, const QByteArray&) {
              m_waiting = &client;
              if (!m_bHeld)
                  Reply();
          })
    {
    }
    quint16 Port() const { return m_server.Port(); }
    void Hold() { m_bHeld = true; }
    void Release()
    {
        m_bHeld = false;
        if (m_waiting)
            Reply();
    }

private:
    void Reply()
    {
        m_waiting->write("A" + QByteArray::number(++m_nSent));
        m_waiting.clear();
    }

    TextServer m_server;
    QPointer<QTcpSocket> m_waiting;
    bool m_bHeld = false;
    int m_nSent = 0;
};
}

TEST_F(TextOnSimTest, ATextPlacedWithTheDialogsDefaultsTakesTheFontItShowsAndMarks)
{
    auto* tool = new Letterine;
    doc.AddMarkTool(new MarkTool(tool));
    QString shown;
    answers.AnswerNextDialog([&shown](QDialog& dialog) {
        shown = Child<QComboBox>(dialog, "comboBoxFontName")->currentText();
        Child<QTextEdit>(dialog, "textEditStaticText")->setPlainText("ABC");
        Click(dialog, "pushButtonOK");
        return dialog.result();
    });
    ASSERT_TRUE(tool->Set(QPointF(12, 34), true, 0, &doc));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(tool->m_TTFFontName, shown);
    const PolylineSet edges = tool->GetEdges();
    ASSERT_FALSE(edges.isEmpty());
    EXPECT_EQ(edges, OutlinesOf("ABC", shown, 12, 34));
    const QRectF box = IMarkToolBase::GetBoundRect(edges);
    EXPECT_GT(box.width(), 1);
    EXPECT_NEAR(box.center().x(), 12, 1e-9);
    EXPECT_NEAR(box.center().y(), 34, 1e-9);

    EXPECT_TRUE(Run());
    EXPECT_EQ(Sim().taskInfo(Sim().CurrentTask()).state, SIMCARD_TASK_FINISHED);
    EXPECT_TRUE(Marked(edges));
}

TEST_F(TextOnSimTest, TheTextDialogLeavesASocketTextItsFetchedText)
{
    CreateCodeRecord();
    TextServerThread server(TextServer::Reply("ABC"));
    auto* part = new SocketTextVar;
    part->m_nPort = server.Port();
    auto* tool = new Letterine(10, 5);
    tool->m_TTFFontName = kSansKey;
    tool->m_UpdateMode = 1;
    tool->m_PreventDumpText = true;
    tool->m_Text.SetVarText(true);
    tool->m_Text.AddTextVar(TQTextProxy(part));
    doc.AddMarkTool(new MarkTool(tool));
    tool->UpdateText(true);

    // The first product gets the default text; the text for the next one is
    // fetched after it.
    ASSERT_TRUE(Run());
    EXPECT_TRUE(Marked(OutlinesOf("SocketText", kSansKey, 10, 5)));
    ASSERT_EQ(tool->GetRunText(), "ABC");

    answers.AnswerNextDialog([](QDialog& dialog) {
        Click(dialog, "pushButtonOK");
        return dialog.result();
    });
    ASSERT_TRUE(tool->Set(QPointF(), false, 0, &doc));
    EXPECT_EQ(tool->GetRunText(), "ABC");

    EXPECT_TRUE(Run()) << "a second \"SocketText\" would be refused as a duplicate";
    EXPECT_TRUE(Marked(OutlinesOf("ABC", kSansKey, 10, 5)));
    EXPECT_EQ(CheckCode("ABC"), CodeCheck::Duplicate) << "recorded by the marking";
}

TEST_F(TextOnSimTest, AStepTakenWhileTheTextDialogIsOpenStaysForThePartsLeftAlone)
{
    struct Case {
        const char* what;
        std::function<void(QDialog&)> edit;
        QString next;
    };
    const auto asItWas = [](QDialog&) {};
    const Case cases[] = {
        {"nothing changed", asItWas, "0009A2"},
        {"the serial number's dialog confirmed as it was", [&](QDialog& d) { EditPart(d, 0, asItWas); },
         "0009A2"},
        {"the socket text's dialog confirmed as it was", [&](QDialog& d) { EditPart(d, 1, asItWas); },
         "0009A2"},
        {"the socket text moved to the front",
         [](QDialog& d) {
             Child<QListWidget>(d, "listWidget")->setCurrentRow(1);
             Click(d, "pushButtonMoveUp");
         },
         "A20009"},
        {"the serial number deleted",
         [&](QDialog& d) {
             Child<QListWidget>(d, "listWidget")->setCurrentRow(0);
             answers.AnswerNextBox(QMessageBox::Yes);
             Click(d, "pushButtonDel");
         },
         "A2"},
        {"the serial number set to 100, which it takes",
         [&](QDialog& d) {
             EditPart(d, 0, [](QDialog& part) { Child<QLineEdit>(part, "lineEditCurrenSN")->setText("100"); });
         },
         "0100A2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.ReleaseData();
        CountingTextServer server;
        auto* serial = new SerialNumberVar;
        serial->m_nCurrent = 7;
        auto* socket = new SocketTextVar;
        socket->m_nPort = server.Port();
        // The step waits for its reply while the dialog is open.
        socket->m_Packet.m_nReplyMs = MsgPacket::kMaxReplyMs;
        auto* tool = new Letterine(10, 5);
        tool->m_TTFFontName = kSansKey;
        tool->m_UpdateMode = 2;
        tool->m_Text.SetVarText(true);
        tool->m_Text.AddTextVar(TQTextProxy(serial));
        tool->m_Text.AddTextVar(TQTextProxy(socket));
        doc.AddMarkTool(new MarkTool(tool));
        tool->UpdateText(true);

        // Each product's text steps on the update thread after it is marked.
        ASSERT_TRUE(Run());
        ASSERT_TRUE(StepDone(tool));
        ASSERT_EQ(tool->GetRunText(), "0008A1");
        server.Hold();
        ASSERT_TRUE(Run());
        EXPECT_TRUE(Marked(OutlinesOf("0008A1", kSansKey, 10, 5)));

        // The operator opens the dialog before that step has fetched.
        answers.AnswerNextDialog([&](QDialog& dialog) {
            c.edit(dialog);
            server.Release();
            EXPECT_TRUE(StepDone(tool));
            EXPECT_EQ(tool->GetRunText(), "0009A2") << "the step completed under the open dialog";
            Click(dialog, "pushButtonOK");
            return dialog.result();
        });
        ASSERT_TRUE(tool->Set(QPointF(), false, 0, &doc));
        EXPECT_EQ(tool->GetRunText(), c.next);
        ASSERT_TRUE(Run());
        EXPECT_TRUE(Marked(OutlinesOf(c.next, kSansKey, 10, 5)));
        // The server serves the step after this marking until it ends.
        EXPECT_TRUE(StepDone(tool));
    }
}
