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
#include "SocketTextVar.h"
#include "TTFManager.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTextEdit>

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

    LayerParamEx layers;
    MarkShapeContainer doc;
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
