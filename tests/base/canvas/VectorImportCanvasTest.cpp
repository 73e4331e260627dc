// The canvas's vector import and how path objects show and are edited on it.
#include "AddressSpaceLimit.h"
#include "CanvasTestSupport.h"
#include "DimitionSet.h"
#include "MarkTool.h"
#include "MarkToolCombine.h"
#include "MarkToolImportVectorFile.h"
#include "MarkToolLine.h"
#include "MarkToolLineSpiral.h"
#include "MarkToolPoint.h"
#include "MarkToolPointSpiral.h"
#include "MarkToolRectangle.h"
#include "ModalSeam.h"
#include "SundrelTesting.h"
#include "TestSystemActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

class VectorImportCanvasTest : public CanvasFixture
{
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        system.mediaRoot = dir.path() + "/media";
    }
    void TearDown() override
    {
        SundrelTesting::SetCMTypeOverride(0);
        CanvasFixture::TearDown();
    }
    // Offers the file to the next import and runs it.
    void Import(const QString& name, const QByteArray& content)
    {
        ASSERT_TRUE(WriteFile(name, content));
        answers.AnswerNextOpenFile(dir.path() + "/" + name);
        view->ImportVectorFile();
    }
    MenuEntry EditEntry()
    {
        answers.PickInNextMenu(QString());
        RightClick(WindowPixel(QPointF(30, 30)));
        // The list comes back by value: hold it, or the loop walks a freed copy.
        const QVector<MenuRequest> menus = answers.AskedMenus();
        for (const MenuEntry& entry : menus.last().entries)
            if (entry.text == QString::fromUtf8("编辑"))
                return entry;
        return MenuEntry{};
    }

    TestSystemActions system;
};

TEST_F(VectorImportCanvasTest, TheFileIsAskedForOnTheUsbDriveOfTheBoard)
{
    const QString filter = "PLT(*.plt *.PLT);;DWG(*.dwg *.DWG);;DXF(*.dxf *.DXF)";
    answers.AnswerNextOpenFile(QString());
    view->ImportVectorFile();
    SundrelTesting::SetCMTypeOverride(1);
    answers.AnswerNextOpenFile(QString());
    view->ImportVectorFile();

    const QVector<OpenFileRequest> asked = answers.AskedOpenFiles();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].caption, "text");
    EXPECT_EQ(asked[0].filter, filter);
    EXPECT_EQ(asked[0].folder, system.mediaRoot + "/root");
    EXPECT_EQ(asked[1].folder, system.mediaRoot + "/pi");
    // Cancelled: nothing added, nothing logged.
    EXPECT_EQ(Doc()->Size(), 0);
    EXPECT_EQ(view->GetUndoCount(), 1); // the new document's own copy only
    EXPECT_TRUE(ErrorLog().isEmpty());
}

TEST_F(VectorImportCanvasTest, ADrawingLandsWholeOnTheCurrentLayer)
{
    view->SetCurrentLayerWithOutChangeLayer(4);
    Import("job.plt", "IN;SP2;PU0,0;PD400,0,400,400;SP6;PU0,400;PD400,800;");
    ASSERT_EQ(Doc()->Size(), 1);
    auto* drawing = dynamic_cast<MarkToolImportVectorFile*>((*Doc())[0]->GetTool());
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->GetMarkToolName(), "CAD");
    EXPECT_EQ(drawing->GetLayerNumber(), 4);
    EXPECT_EQ(drawing->GetLayers(), QVector<int>({4, 4}));
    EXPECT_EQ(drawing->GetPolylines().first(),
              Polyline({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)}));
    EXPECT_TRUE((*Doc())[0]->GetTool()->IsSelected());
    EXPECT_EQ(view->GetUndoCount(), 2);
    EXPECT_EQ(view->GetObjListView()->GetItems().size(), 1);
}

TEST_F(VectorImportCanvasTest, AFileTheReaderRefusesAddsNothingAndIsLogged)
{
    Import("drawing.dwg", "AC1032 binary");
    Import("broken.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnan\n");
    EXPECT_EQ(Doc()->Size(), 0);
    EXPECT_EQ(view->GetUndoCount(), 1);
    const QStringList lines = ErrorLogLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8("导入矢量文件失败:") + dir.path() + "/drawing.dwg"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QString::fromUtf8("导入矢量文件失败:") + dir.path() + "/broken.dxf"))
        << lines[1].toStdString();
}

// A drawing of many ellipses, each within every bound the reader sets, is
// imported by a process whose address space may grow by so many times what
// the drawing's points take (a share): the reader needs a little more than
// one share, the object two (its lines and its edges) and the history copy a
// third while the copy's edges are rebuilt. Wherever the memory runs out the
// import is refused with a text and the process lives on, with the document,
// its selection, the object list and the history as they were; with room
// enough the drawing lands whole.
TEST_F(VectorImportCanvasTest, AnImportTheMemoryCannotHoldIsRefusedAndChangesNothing)
{
    if (!kAddressSpaceCanBeLimited)
        GTEST_SKIP() << "the sanitizers' shadow memory leaves the address space unlimited";
    // Radius 100 m: every full turn is flattened to the most chords an arc may have.
    const int ellipses = 1000;
    const qint64 points = qint64(ellipses) * 4097;
    const qint64 share = points * qint64(sizeof(QPointF));
    QByteArray file = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < ellipses; ++i)
        file += "0\nELLIPSE\n8\n0\n10\n0\n20\n0\n11\n100000\n21\n0\n40\n1\n"
                "41\n0\n42\n6.2831853071795862\n";
    file += "0\nENDSEC\n0\nEOF\n";
    ASSERT_TRUE(WriteFile("ellipses.dxf", file));
    const QString path = dir.path() + "/ellipses.dxf";

    const char* const readerText = "Vector import of .*ellipses.dxf failed: not enough memory for the drawing";
    const char* const canvasText = "导入矢量文件失败\\(内存不足\\):.*ellipses.dxf";
    const struct {
        const char* label;
        double shares;
        const char* text; // on the standard error: the reader's warning or the log line
    } cases[] = {
        {"while the drawing is flattened", 0.5, readerText},
        {"while the object builds its edges", 1.5, canvasText},
        {"while the history copies the object", 2.5, canvasText},
        {"with room for all of it", 5, "landed"},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto importLimited = [&] {
            view->AddMarkPoint(QPointF(1, 2));
            const QString section = ObjectSection();
            const int undoCount = view->GetUndoCount(), undoIndex = view->GetUndoIndex();
            const int logLines = ErrorLogLines().size();
            LimitAddressSpace(qint64(c.shares * double(share)));
            answers.AnswerNextOpenFile(path);
            view->ImportVectorFile();
            const QStringList log = ErrorLogLines();
            if (Doc()->Size() == 2) {
                const auto* drawing = dynamic_cast<MarkToolImportVectorFile*>((*Doc())[1]->GetTool());
                const bool whole = drawing && drawing->GetPolylines().size() == ellipses
                                   && view->GetUndoCount() == undoCount + 1 && log.size() == logLines;
                std::fprintf(stderr, "%s\n", whole ? "landed" : "landed in part");
                std::exit(whole ? 0 : 1);
            }
            std::fprintf(stderr, "%s\n", qUtf8Printable(log.value(log.size() - 1)));
            if (Doc()->Size() != 1 || ObjectSection() != section || !(*Doc())[0]->GetTool()->IsSelected())
                std::exit(2);
            if (view->GetObjListView()->GetItems().size() != 1)
                std::exit(3);
            if (view->GetUndoCount() != undoCount || view->GetUndoIndex() != undoIndex)
                std::exit(4);
            std::exit(log.size() == logLines + 1 ? 0 : 5);
        };
        EXPECT_EXIT(importLimited(), ::testing::ExitedWithCode(0), c.text);
    }
}

TEST_F(VectorImportCanvasTest, LineSpiralsShareTheEditEntryOnlyWithinOneType)
{
    const PolylineSet contour = {{QPointF(0, 0), QPointF(5, 0)}};
    auto* first = new MarkToolLineSpiral(contour, PointSpiralParam(), {});
    auto* second = new MarkToolLineSpiral(contour, PointSpiralParam(), {});
    Put(first);
    Put(second);
    Doc()->SelectItems({0, 1});
    EXPECT_TRUE(EditEntry().enabled);
    second->SetToolType(1);
    EXPECT_FALSE(EditEntry().enabled);
}

TEST_F(VectorImportCanvasTest, SpiralsShowAsFilledOutlinesUnlessTheirPathIsAsked)
{
    PointSpiralParam param;
    param.m_dbRX = 3;
    param.m_dbRY = 1;
    Put(new MarkToolPointSpiral(0, 0, param, {QPointF(-3, 0), QPointF(3, 0)}))->GetTool()->SetLayerNumber(2);
    Doc()->SelectItems({});
    const QColor colour = (*Doc())[0]->GetTool()->GetLayerColor(view.get(), 2);
    QImage image = Grab();
    // 6 pixels a millimetre: the ellipse spans 36 x 12 pixels round (400, 300),
    // whose axes the canvas draws over it.
    for (QPoint inside : {QPoint(403, 296), QPoint(416, 298), QPoint(384, 302), QPoint(397, 305)})
        EXPECT_TRUE(SameColour(image.pixel(inside), colour)) << inside.x() << "," << inside.y();
    for (QPoint outside : {QPoint(403, 292), QPoint(420, 298), QPoint(416, 295)})
        EXPECT_FALSE(SameColour(image.pixel(outside), colour)) << outside.x() << "," << outside.y();

    (*Doc())[0]->GetTool()->SetWork(false);
    image = Grab();
    EXPECT_FALSE(SameColour(image.pixel(403, 296), colour));
}

TEST_F(VectorImportCanvasTest, ALineSpiralShowsItsContoursAsStrokesAsWideAsItsRadius)
{
    PointSpiralParam param;
    param.m_dbRX = 2;
    Put(new MarkToolLineSpiral({{QPointF(-5, 0), QPointF(5, 0)}}, param, {}))->GetTool()->SetLayerNumber(3);
    Doc()->SelectItems({});
    const QColor colour = (*Doc())[0]->GetTool()->GetLayerColor(view.get(), 3);
    const QImage image = Grab();
    // 2 mm wide, so 6 pixels either side of the line (the axis lies on it).
    for (int dy : {-5, -2, 2, 5})
        EXPECT_TRUE(SameColour(image.pixel(403, 300 + dy), colour)) << dy;
    for (int dy : {-8, 8})
        EXPECT_FALSE(SameColour(image.pixel(403, 300 + dy), colour)) << dy;
}

TEST_F(VectorImportCanvasTest, CurvesJoinIntoADrawingThatKeepsEveryLayerAndSplitsBack)
{
    const auto lineOn = [&](double y, int layer) {
        auto* line = new MarkToolLine({QPointF(0, y), QPointF(5, y)});
        line->SetLayerNumber(layer);
        return Put(line);
    };
    Put(new MarkToolPoint(9, 9));
    lineOn(0, 2);
    lineOn(1, 5);
    Doc()->SelectItems({1, 2});
    ASSERT_TRUE(view->CanCombineCurve());
    view->CombineCurve();
    ASSERT_EQ(Doc()->Size(), 2);
    auto* joined = dynamic_cast<MarkToolImportVectorFile*>((*Doc())[1]->GetTool());
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->GetLayerNumber(), 0);
    EXPECT_EQ(joined->GetLayers(), QVector<int>({2, 5}));

    // Joined again with a third line, the drawing keeps 2 and 5.
    lineOn(2, 7);
    Doc()->SelectItems({1, 2});
    view->CombineCurve();
    joined = dynamic_cast<MarkToolImportVectorFile*>((*Doc())[1]->GetTool());
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->GetLayers(), QVector<int>({2, 5, 7}));

    // A point and a line do not join.
    Doc()->SelectItems({0, 1});
    EXPECT_FALSE(view->CanCombineCurve());

    Doc()->SelectItems({1});
    view->UnCombineLine();
    ASSERT_EQ(Doc()->Size(), 4);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ((*Doc())[i]->GetTool()->GetToolClassName(), "MarkToolLine") << i;
        EXPECT_EQ((*Doc())[i]->GetTool()->GetLayerNumber(), QVector<int>({2, 5, 7})[i - 1]) << i;
    }
}

TEST_F(VectorImportCanvasTest, DissimilatingASelectionReplacesWhatMakesAPatternAndUndoesAtOnce)
{
    Put(new MarkToolLine({QPointF(0, 0), QPointF(5, 0)}));
    auto* group = new MarkToolCombine;
    group->AddTool(new MarkTool(new MarkToolPoint(1, 1)));
    Put(group);
    Put(new MarkToolRectangle(0, 0, 4, 2));
    Doc()->SelectItems({0, 1, 2});
    view->AddContainer();
    const QString before = ObjectSection();

    // The main window's command, played: the dialog accepted with type 1 and
    // the sources deleted.
    answers.AnswerNextDialog([](QDialog& dialog) {
        dialog.findChild<QComboBox*>("comboBoxType")->setCurrentIndex(1);
        dialog.findChild<QCheckBox*>("checkBoxDelete")->setChecked(true);
        dialog.findChild<QPushButton*>("pushButtonOK")->click();
        return dialog.result();
    });
    DimitionSet dialog(true, view.get(), true);
    ASSERT_EQ(ModalSeam::ExecDialog(dialog), QDialog::Accepted);
    DissimilationParam param;
    dialog.GetDimitionParam(param);
    view->DissimilationSelectObj(&param);

    ASSERT_EQ(Doc()->Size(), 3);
    EXPECT_EQ((*Doc())[0]->GetTool()->GetToolClassName(), "MarkToolCombine");
    EXPECT_EQ((*Doc())[1]->GetTool()->GetToolClassName(), "MarkToolLineSpiral");
    EXPECT_EQ((*Doc())[2]->GetTool()->GetToolClassName(), "MarkToolLineSpiral");
    EXPECT_EQ(dynamic_cast<MarkToolLineSpiral*>((*Doc())[2]->GetTool())->GetContours().first().size(), 5);

    view->Undo();
    EXPECT_EQ(ObjectSection(), before);

    // A pattern that makes nothing keeps its source, even asked to delete it.
    param.m_LineSpiralParam.m_bToPointArray = true;
    param.m_LineSpiralParam.m_ToPointArrayParam.m_dbDistance = 0;
    Doc()->SelectItems({0});
    view->DissimilationSelectObj(&param);
    ASSERT_EQ(Doc()->Size(), 3);
    EXPECT_EQ((*Doc())[0]->GetTool()->GetToolClassName(), "MarkToolLine");
}

} // namespace
