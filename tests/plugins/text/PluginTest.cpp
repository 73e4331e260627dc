// The built plug-in through the host's loader, and a document of text
// objects saved, read back through the plug-in and marked.
#include "CodeImage.h"
#include "DateVar.h"
#include "FillMarkTool.h"
#include "MarkShapeContainer.h"
#include "ModalAnswers.h"
#include "ModalSeam.h"
#include "QRulerView.h"
#include "SerialNumberVar.h"
#include "SundrelTesting.h"
#include "TextTestSupport.h"
#include "ToolFactory.h"
#include "ToolRecordReader.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class PluginTest : public LoadedPluginFixture
{
protected:
    // The SHX font file is in place before the plug-in is loaded.
    void SetUp() override
    {
        LoadedPluginFixture::SetUp();
        InstallShx("plain.shx", ShxFiles::ShapesFile({{'A', "A", ShxFiles::Bytes({0x24, 0x2C, 0x20, 0})},
                                                       {'B', "B", ShxFiles::Bytes({0x14, 0x10, 0x1C, 0})}}));
        LoadPlugin();
    }
};

TEST_F(PluginTest, TheLoaderFindsTheTextToolByItsExactName)
{
    // The loader finds exactly one module, named Letterine. Its base-info list is empty both as a
    // field and from its getter, and no message box was raised while loading.
    const QVector<ExternToolModule*> modules = GetExternModules();
    ASSERT_EQ(modules.size(), 1);
    EXPECT_EQ(modules[0]->m_strName, "Letterine");
    EXPECT_TRUE(modules[0]->m_vToolBaseInfo.isEmpty());
    EXPECT_TRUE(modules[0]->m_pGetToolBaseInfo().isEmpty());
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());

    // The instance is created by module name and class name.
    std::unique_ptr<IMarkToolBase> tool(CreateToolInstanceClass("Letterine", "Letterine"));
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->GetToolClassName(), "Letterine");
    EXPECT_TRUE(tool->HasRunText());
    EXPECT_FALSE(tool->GetMarkToolImg().isNull());
    Letterine ours;
    // A plug-in instance and a default Letterine built here must save the same record.
    EXPECT_EQ(SaveRecord(*tool), SaveRecord(ours));
    // The name must match exactly: a different case or a trailing space gives no tool.
    for (const char* name : {"letterine", "LETTERINE", "Letterine "})
        EXPECT_EQ(CreateToolInstanceClass("Letterine", name), nullptr) << name;
}

TEST_F(PluginTest, ADocumentOfTextObjectsSavesReadsBackAndMarksItsEdges)
{
    // Two objects: a TTF text at (-20, 10) and an SHX text moved by (15, -20).
    QRulerView* written = NewView("texts");
    auto* ttf = new Letterine(-20, 10);
    ttf->m_TTFFontName = kSansKey;
    ttf->m_Text.SetStaticText("Orbisk 12");
    ttf->UpdateText(true);
    auto shx = ShxText("plain", "ABBA");
    shx->Transform(QMatrix(1, 0, 0, 1, 15, -20));
    written->GetMarkTools()->AddMarkTool(new MarkTool(ttf));
    written->GetMarkTools()->AddMarkTool(new MarkTool(shx.release()));
    ASSERT_TRUE(written->SaveDoc());

    // A second view with the same name reads back the file that the first one saved.
    QRulerView* read = NewView("texts");
    ASSERT_TRUE(read->ReadDoc());
    MarkShapeContainer& doc = *read->GetMarkTools();
    ASSERT_EQ(doc.Size(), 2);
    PolylineSet expected;
    // The objects must come back in the order they were written, each with the same edges as the
    // object it came from.
    for (int i = 0; i < 2; ++i) {
        const PolylineSet edges = doc[i]->GetTool()->GetEdges();
        ASSERT_FALSE(edges.isEmpty()) << i;
        EXPECT_EQ(edges, (*written->GetMarkTools())[i]->GetTool()->GetEdges()) << i;
        expected += edges;
    }
    // Marking queues the objects' edges in document order, so the queue must equal both edge sets
    // joined in that order.
    PolylineSet queued;
    card.onPolyline = [&queued](const QVector<QPointF>& line, int) { queued.append(line); };
    EXPECT_TRUE(Run(doc));
    EXPECT_EQ(queued, expected);
}

TEST_F(PluginTest, ASerialNumberCodeRunsThreePassesAndIsRecorded)
{
    QRulerView* written = NewView("codes");
    auto* code = new Letterine(-20, 0);
    // A serial-number barcode and a date text. The container is set on both before UpdateText, as
    // it is on the document they are saved in.
    code->m_FontType = TextFontType_BarCode;
    code->m_PreventDumpText = true;
    code->m_Text.SetVarText(true);
    code->m_Text.AddTextVar(TQTextProxy(new SerialNumberVar));
    auto* date = new Letterine(20, 0);
    date->m_TTFFontName = kSansKey;
    date->m_Text.SetVarText(true);
    date->m_Text.AddTextVar(TQTextProxy(new DateVar));
    for (Letterine* tool : {code, date}) {
        tool->setMarkShapeContainer(written->GetMarkTools());
        tool->UpdateText(true);
        written->GetMarkTools()->AddMarkTool(new MarkTool(tool));
    }
    ASSERT_TRUE(written->SaveDoc());

    QRulerView* read = NewView("codes");
    ASSERT_TRUE(read->ReadDoc());
    MarkShapeContainer& doc = *read->GetMarkTools();
    ASSERT_EQ(doc.Size(), 2);
    PolylineSet queued;
    card.onPolyline = [&queued](const QVector<QPointF>& line, int) { queued.append(line); };
    QStringList decoded;
    // Each run marks once. The queued lines are filled at the default module width and decoded,
    // giving 0001, 0002 and 0003.
    for (int pass = 0; pass < 3; ++pass) {
        queued.clear();
        ASSERT_TRUE(Run(doc)) << pass;
        decoded << Decode(CodeImage::Filled(queued, BarCodeParam().m_ModuleWidth)).text;
    }
    EXPECT_EQ(decoded, (QStringList{"0001", "0002", "0003"}));
    // After three passes, the saved document holds the serial part's current record.
    EXPECT_TRUE(QString::fromUtf8(ReadFile("MarkFile/codes.mkf"))
                    .contains("\nSerialNumberVar\n1\n0\n99999999999\n3\n"));
    // The code table, read in rowid order, must list the three codes in the order they were
    // marked.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath("CodeRecordFile.db").toUtf8().constData(), &db), SQLITE_OK);
    QStringList recorded;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT CODE FROM code_table ORDER BY rowid", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        recorded << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    EXPECT_EQ(recorded, (QStringList{"0001", "0002", "0003"}));
}

// The document reader takes section markers only as whole lines; the
// plug-in's part (refusing a line that is only the marker) is tested with
// the dialogs.
TEST_F(PluginTest, ATextHoldingASectionMarkerSavesAndReadsBackWhole)
{
    QRulerView* written = NewView("marker");
    auto* text = new Letterine(0, 0);
    text->m_TTFFontName = kSansKey;
    text->m_Text.SetStaticText("xx MarkShapeEnd yy");
    text->UpdateText(true);
    written->GetMarkTools()->AddMarkTool(new MarkTool(text));
    // The object after the marker text must still be read, so the marker inside a line neither
    // ends the record early nor splits it.
    written->GetMarkTools()->AddMarkTool(new MarkTool(TtfText("after").release()));
    ASSERT_TRUE(written->SaveDoc());
    QRulerView* read = NewView("marker");
    ASSERT_TRUE(read->ReadDoc());
    ASSERT_EQ(read->GetMarkTools()->Size(), 2);
    EXPECT_EQ((*read->GetMarkTools())[0]->GetTool()->GetRunText(), "xx MarkShapeEnd yy");
}

// A text lays its glyphs out while its record is read, fills and all, and
// the reader then builds its edges and fills again: the fills are weighed
// before the first of them is laid, and counted once.
TEST_F(PluginTest, ATextsFillsAreWeighedOnceBeforeItsRecordLaysThem)
{
    std::unique_ptr<Letterine> text = TtfText("Orbisk");
    FillParam pass;
    pass.m_bEnable = true;
    pass.m_dbDistance = 0.05;
    // Three enabled fill passes, 0.05 apart.
    text->SetFillParam(QVector<FillParam>(3, pass), true, false, true);
    qint64 most = 0;
    // most is the sum of MostPoints over the fills, the bound the reader weighs before laying
    // them.
    for (const PolylineSet& fill : text->GetFills()) {
        ASSERT_FALSE(fill.isEmpty());
        most += FillMarkTool::MostPoints(text->GetEdges(), pass);
    }
    // Only the first top-level record of the saved text is read back below.
    const QStringList lines = SaveRecord(*text).split('\n');
    const QString record =
        ToolRecordReader::RecordText(lines, ToolRecordReader::TopLevelRecords(lines).value(0));
    const QString refusal = QString::fromUtf8("文档生成的点数超过20000000,未读取对象:Letterine ");

    struct Case {
        qint64 room;
        bool kept;
    };
    // Room for the fills once but not twice, and one point too little.
    for (const Case& c : {Case{most + most / 2, true}, Case{most - 1, false}}) {
        SCOPED_TRACE(c.room);
        ToolRecordReader::TextBounds bounds;
        // Passes MaxDocumentPoints − room, leaving room for c.room points.
        ASSERT_TRUE(ToolRecordReader::TakeRegenerated(MarkShapeContainer::MaxDocumentPoints - c.room));
        const int errors = ErrorLogLines().size();
        const long long before = SundrelTesting::FillPointsMade();
        bool tooDeep = false;
        std::unique_ptr<IMarkToolBase> read(
            ToolRecordReader::ReadTool(record, NewView("fills")->GetMarkTools(), 1, tooDeep));
        const QStringList noted = ErrorLogLines().mid(errors);
        if (c.kept) {
            ASSERT_TRUE(read);
            EXPECT_EQ(read->GetFills(), text->GetFills());
            EXPECT_TRUE(noted.isEmpty()) << noted.join('\n').toStdString();
        } else {
            EXPECT_FALSE(read);
            // When the text is refused, no fill points may have been made at all: the fills are
            // weighed before the first one is laid.
            EXPECT_EQ(SundrelTesting::FillPointsMade(), before);
            // A refusal leaves exactly one line in the error log.
            ASSERT_EQ(noted.size(), 1);
            EXPECT_TRUE(noted[0].contains(refusal)) << noted[0].toStdString();
        }
    }
}

} // namespace
