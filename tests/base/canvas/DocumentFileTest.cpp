// Document files: "MarkFile/<name>.mkf" with the object section followed by
// the layer block, written whole or not at all.
#include "MarkShapeContainer.h"
#include "MarkToolCircle.h"
#include "MarkToolLine.h"
#include "MarkToolPoint.h"
#include "MarkToolRectangle.h"
#include "ProgramDirFixture.h"
#include "QRulerView.h"
#include "SystemParam.h"

#include <QDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <memory>

namespace {

class DocumentFileTest : public ProgramDirFixture
{
protected:
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        SystemParam::Init();
    }

    static QString ObjectSection(MarkShapeContainer& doc)
    {
        QString text;
        QTextStream stream(&text);
        doc.Save(stream);
        stream.flush();
        return text;
    }

    static QString LayerBlock(const LayerParamEx& layers)
    {
        QString text;
        QTextStream stream(&text);
        layers.Save(stream);
        stream.flush();
        return text;
    }

    static void AddShapes(QRulerView& view)
    {
        MarkShapeContainer* doc = view.GetMarkTools();
        doc->AddMarkTool(new MarkTool(new MarkToolPoint(1, 2)));
        doc->AddMarkTool(new MarkTool(new MarkToolLine({QPointF(0, 0), QPointF(3, 4)})));
        doc->AddMarkTool(new MarkTool(new MarkToolCircle(QPointF(5, 5), 2, 1, 30, 300)));
        auto* rect = new MarkToolRectangle(-4, -4, 8, 2);
        rect->SetRound(true, 0.5);
        rect->SetLayerNumber(12);
        doc->AddMarkTool(new MarkTool(rect));
    }

    QString FileText(const QString& name) const
    {
        return QString::fromUtf8(ReadFile("MarkFile/" + name + ".mkf"));
    }
};

TEST_F(DocumentFileTest, AnEmptyDocumentWritesBothSectionsAndNothingElse)
{
    QRulerView view;
    view.SetFileName("a");
    ASSERT_TRUE(view.SaveDoc());
    const QString text = FileText("a");
    EXPECT_TRUE(text.startsWith("MarkShapeBeg\nMarkShapeEnd\nLayerParamExBeg\nLaserParamVersion:4"));
    EXPECT_TRUE(text.endsWith("LayerParamExEnd\n"));
    EXPECT_EQ(text, "MarkShapeBeg\nMarkShapeEnd\n" + LayerBlock(*view.GetLayerParams()));
}

TEST_F(DocumentFileTest, ADocumentOfShapesReadsBackEqual)
{
    QString written;
    {
        QRulerView view;
        AddShapes(view);
        LayerData layer;
        view.GetLayerParams()->GetLayerData(12, layer);
        layer.ColorR = 1;
        layer.Vel = 1234.5;
        view.GetLayerParams()->SetLayerData(12, layer);
        view.SetFileName("shapes");
        ASSERT_TRUE(view.SaveDoc());
        written = FileText("shapes");
        EXPECT_EQ(written, ObjectSection(*view.GetMarkTools()) + LayerBlock(*view.GetLayerParams()));
    }
    QRulerView view;
    view.SetFileName("shapes");
    ASSERT_TRUE(view.ReadDoc());
    MarkShapeContainer* doc = view.GetMarkTools();
    ASSERT_EQ(doc->Size(), 4);
    EXPECT_EQ(doc->GetSelectedToolCnt(), 0);
    LayerData layer;
    view.GetLayerParams()->GetLayerData(12, layer);
    EXPECT_EQ(layer.ColorR, 1);
    EXPECT_DOUBLE_EQ(layer.Vel, 1234.5);
    // Saved again, the file is the same byte for byte.
    ASSERT_TRUE(view.SaveDoc());
    EXPECT_EQ(FileText("shapes"), written);
}

TEST_F(DocumentFileTest, AShorterDocumentLeavesNoTraceOfTheLongerOne)
{
    QRulerView view;
    view.SetFileName("b");
    AddShapes(view);
    ASSERT_TRUE(view.SaveDoc());
    view.GetMarkTools()->ReleaseData();
    ASSERT_TRUE(view.SaveDoc());
    EXPECT_EQ(FileText("b"), "MarkShapeBeg\nMarkShapeEnd\n" + LayerBlock(*view.GetLayerParams()));
}

TEST_F(DocumentFileTest, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    QRulerView view;
    EXPECT_FALSE(view.SaveDoc());
    EXPECT_TRUE(QDir(dir.filePath("MarkFile")).entryList(QDir::Files).isEmpty());

    view.SetFileName("c");
    ASSERT_TRUE(view.SaveDoc());
    const QString old = FileText("c");
    // Writing needs a temporary file beside the target; a folder in its way fails the write.
    ASSERT_TRUE(QDir(dir.path()).rename("MarkFile", "MarkFile.away"));
    AddShapes(view);
    EXPECT_FALSE(view.SaveDoc());
    ASSERT_TRUE(QDir(dir.path()).rename("MarkFile.away", "MarkFile"));
    EXPECT_EQ(FileText("c"), old);

    ASSERT_TRUE(QDir(dir.path()).mkpath("MarkFile/d.mkf"));
    view.SetFileName("d");
    EXPECT_FALSE(view.SaveDoc());
    EXPECT_TRUE(view.GetMarkTools()->SaveDoc() == false);
}

TEST_F(DocumentFileTest, NamesThatAreNotPlainFileNamesAreRefused)
{
    for (const char* name : {"../escape", "sub/doc", "..", "a\\b"}) {
        QRulerView view;
        view.SetFileName(name);
        EXPECT_FALSE(view.SaveDoc()) << name;
        EXPECT_FALSE(view.ReadDoc()) << name;
        QRulerView host;
        EXPECT_FALSE(host.ReadDoc("MarkShapeBeg\nMarkShapeEnd\n", name)) << name;
        EXPECT_TRUE(host.GetFileName().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("escape.mkf")));
}

TEST_F(DocumentFileTest, ReadingFindsEachSectionOnItsOwn)
{
    QRulerView source;
    AddShapes(source);
    const QString objects = ObjectSection(*source.GetMarkTools());
    LayerParamEx layers;
    LayerData layer;
    layers.GetLayerData(0, layer);
    layer.ColorG = 77;
    layers.SetLayerData(0, layer);
    const QString block = LayerBlock(layers);
    const QString reversed = QString(objects).replace("MarkShapeBeg", "X").replace("MarkShapeEnd", "MarkShapeBeg")
                                 .replace("X", "MarkShapeEnd");
    struct Case {
        const char* label;
        QByteArray file;
        int objects;
        int colourG;
    };
    const int defaultG = LayerParamEx().GetLayerData()[0].ColorG;
    const Case cases[] = {
        {"both", (objects + block).toUtf8(), 4, 77},
        {"layers only", block.toUtf8(), 0, 77},
        {"objects only", objects.toUtf8(), 4, defaultG},
        {"end before begin", (reversed + block).toUtf8(), 0, 77},
        {"markers inside other lines",
         ("x MarkShapeEnd\n" + objects + "LayerParamExBeg y\nMarkShapeBegin\n" + block).toUtf8(), 4, 77},
        {"cut at a NUL byte", objects.toUtf8() + QByteArray(1, '\0') + block.toUtf8(), 4, defaultG},
        {"empty file", QByteArray(), 0, defaultG},
        {"garbage", QByteArray("\xff\xfe garbage\nMarkShapeEnd\nTOOL_BEG\n"), 0, defaultG},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFile("MarkFile/in.mkf", c.file));
        QRulerView view;
        view.SetFileName("in");
        EXPECT_TRUE(view.ReadDoc()) << c.label;
        EXPECT_EQ(view.GetMarkTools()->Size(), c.objects) << c.label;
        view.GetLayerParams()->GetLayerData(0, layer);
        EXPECT_EQ(layer.ColorG, c.colourG) << c.label;
    }
    QRulerView missing;
    missing.SetFileName("missing");
    EXPECT_FALSE(missing.ReadDoc());
}

TEST_F(DocumentFileTest, TheFirstEndMarkerCutsTheObjectSection)
{
    const QString text = "MarkShapeBeg\n"
                         "TOOL_BEG\nMarkToolPoint\nCordane\n0\n3\n0\n0\n1\n0\n0\nMarkShapeEnd\n1\n1\n"
                         "1\n2\n0\nTOOL_END\nMarkShapeEnd\n";
    QRulerView view;
    EXPECT_TRUE(view.ReadDoc(text, "host"));
    EXPECT_EQ(view.GetMarkTools()->Size(), 0);
}

TEST_F(DocumentFileTest, HostTextNeedsANameAndEmptyTextOnlyRenames)
{
    QRulerView view;
    view.SetFileName("before");
    EXPECT_FALSE(view.ReadDoc("MarkShapeBeg\nMarkShapeEnd\n", ""));
    EXPECT_EQ(view.GetFileName(), "before");
    view.GetMarkTools()->AddMarkTool(new MarkTool(new MarkToolPoint(1, 1)));
    EXPECT_TRUE(view.ReadDoc("", "renamed"));
    EXPECT_EQ(view.GetFileName(), "renamed");
    EXPECT_EQ(view.windowTitle(), "renamed");
    EXPECT_EQ(view.GetMarkTools()->Size(), 1);

    QRulerView source;
    AddShapes(source);
    EXPECT_TRUE(view.ReadDoc(ObjectSection(*source.GetMarkTools()), "host"));
    EXPECT_EQ(view.GetMarkTools()->Size(), 5);
}

} // namespace
