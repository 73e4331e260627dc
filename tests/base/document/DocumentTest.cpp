// The document: its tool list, the object section and the clipboard.
#include "DocumentTestSupport.h"
#include "MarkToolCircle.h"
#include "MarkToolLine.h"
#include "MarkToolPoint.h"
#include "MarkToolRectangle.h"
#include "SystemParam.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

class DocumentTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // Clearing the clipboard keeps an earlier test's copy from making ClipboardHasData true.
        QApplication::clipboard()->clear();
    }

    // A point record body with the given position.
    static QString PointRecord(double x, double y)
    {
        // The coordinates follow the base-tool lines, then a 0 and the end marker.
        return Lines(QStringList{"TOOL_BEG", "MarkToolPoint", "Cordane"}
                     + NewToolBaseLines("p")
                     + QStringList{QString::number(x), QString::number(y), "0", "TOOL_END"});
    }

    static QVector<QPointF> PointsOf(const MarkShapeContainer& doc)
    {
        // The cast result is used unchecked, so this helper is for documents that hold only
        // points.
        QVector<QPointF> points;
        for (const MarkTool* record : doc.GetMarkTools())
            points << dynamic_cast<MarkToolPoint*>(record->GetTool())->GetPos();
        return points;
    }

    // A document of one of each built-in shape, with some base fields set.
    static void FillWithShapes(MarkShapeContainer& doc)
    {
        doc.AddMarkTool(new MarkTool(new MarkToolPoint(1, 2)));
        doc.AddMarkTool(new MarkTool(new MarkToolLine({QPointF(0, 0), QPointF(5, 5)})));
        doc.AddMarkTool(new MarkTool(new MarkToolCircle(QPointF(-3, 4), 2, 2, 0, 360)));
        auto* rect = new MarkToolRectangle(10, 10, 6, 3);
        rect->SetRound(true, 1);
        rect->SetLayerNumber(4);
        rect->SetToolAngle(15);
        doc.AddMarkTool(new MarkTool(rect));
    }
};

TEST_F(DocumentTest, AnEmptyDocumentWritesTheTwoMarkersAlone)
{
    MarkShapeContainer doc;
    EXPECT_EQ(SaveSection(doc), "MarkShapeBeg\nMarkShapeEnd\n");
    QString body;
    doc.Read(body, 0, 0);
    EXPECT_EQ(doc.Size(), 0);
}

TEST_F(DocumentTest, SavedShapesReadBackEqualAndUnselected)
{
    MarkShapeContainer doc;
    FillWithShapes(doc);
    const QString section = SaveSection(doc);

    MarkShapeContainer read;
    // Drops the 13-character "MarkShapeBeg\n" from the front and the 13-character "MarkShapeEnd\n"
    // from the back, 26 in all, leaving only the records.
    QString body = section.mid(13, section.size() - 26);
    read.Read(body, 0, 0);
    ASSERT_EQ(read.Size(), 4);
    EXPECT_EQ(SaveSection(read), section);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(read[i]->GetTool()->IsSelected()) << i;
        // Each read tool points back at the document that read it.
        EXPECT_EQ(read[i]->GetTool()->GetMarkShapeContainer(), &read);
        EXPECT_EQ(read[i]->BoundRect(), doc[i]->BoundRect()) << i;
        EXPECT_EQ(read[i]->GetTool()->GetEdges(), doc[i]->GetTool()->GetEdges()) << i;
    }
    EXPECT_EQ(read.GetBaseSelectedIndex(), -1);
}

TEST_F(DocumentTest, ReadingShiftsAndAppendsBehindExistingTools)
{
    MarkShapeContainer doc;
    doc.AddMarkTool(new MarkTool(new MarkToolPoint(0, 0)));
    QString text = PointRecord(1, 2) + PointRecord(3, 4);
    // The offsets (10, -1) shift every read point, so (1, 2) becomes (11, 1). The existing tool
    // stays first and remains the base and the selection.
    doc.Read(text, 10, -1);
    EXPECT_EQ(PointsOf(doc), (QVector<QPointF>{QPointF(0, 0), QPointF(11, 1), QPointF(13, 3)}));
    EXPECT_EQ(doc.GetBaseSelectedIndex(), 0);
    EXPECT_EQ(doc.GetSelectedIndex(), QVector<int>{0});
}

TEST_F(DocumentTest, TheRecordScannerHandlesNestingStraysAndNearMarkers)
{
    struct Case {
        const char* label;
        QString text;
        QVector<QPointF> points;
    };
    // An end marker before any begin is skipped.
    const QString stray = "TOOL_END\n";
    const QString nested = Lines({"TOOL_BEG", "MarkToolPoint", "Cordane", "TOOL_BEG", "inner",
                                  "TOOL_END", "TOOL_END"});
    const QVector<Case> cases = {
        {"stray end before any begin", stray + PointRecord(1, 1), {QPointF(1, 1)}},
        {"unclosed final begin", PointRecord(1, 1) + "TOOL_BEG\nMarkToolPoint\nCordane\n", {QPointF(1, 1)}},
        {"marker with a trailing blank", "TOOL_BEG \n" + PointRecord(2, 2), {QPointF(2, 2)}},
        // The unclosed first record swallows the second as if it were nested.
        {"end marker with a carriage return",
         QString(PointRecord(3, 3)).replace("TOOL_END\n", "TOOL_END\r\n") + PointRecord(4, 4), {}},
        {"empty record", "TOOL_BEG\n\nTOOL_END\n" + PointRecord(5, 5), {QPointF(5, 5)}},
        {"unknown class in between", PointRecord(1, 1) + Lines({"TOOL_BEG", "NoSuchTool", "Cordane", "TOOL_END"}) + PointRecord(2, 2),
         {QPointF(1, 1), QPointF(2, 2)}},
        // A nested pair is one top-level record; its text decides the tool.
        {"nested records", nested, {QPointF(0, 0)}},
    };
    for (const Case& c : cases) {
        MarkShapeContainer doc;
        QString text = c.text;
        // A new document per case keeps one case's tools out of the next.
        doc.Read(text, 0, 0);
        EXPECT_EQ(PointsOf(doc), c.points) << c.label;
    }
}

TEST_F(DocumentTest, InsertRemoveAndAddKeepTheirIndexRules)
{
    MarkShapeContainer doc;
    doc.AddMarkTool(new MarkTool(new MarkToolPoint(0, 0)));
    doc.AddMarkTool(new MarkTool(new MarkToolPoint(1, 0)));
    // Each add selects the newly added tool and makes it the base.
    EXPECT_EQ(doc.GetSelectedIndex(), QVector<int>{1});
    EXPECT_EQ(doc.GetBaseSelectedIndex(), 1);

    auto* appended = new MarkTool(new MarkToolPoint(2, 0));
    // Inserting at Size() appends. Size()+1 and -1 are refused, and the refused wrapper stays with
    // the test, which deletes it.
    EXPECT_TRUE(doc.InsertMarkTool(appended, doc.Size()));
    auto* refused = new MarkTool(new MarkToolPoint(9, 9));
    EXPECT_FALSE(doc.InsertMarkTool(refused, doc.Size() + 1));
    EXPECT_FALSE(doc.InsertMarkTool(refused, -1));
    delete refused;
    EXPECT_TRUE(doc.InsertMarkTool(new MarkTool(new MarkToolPoint(-1, 0)), 0));
    EXPECT_EQ(PointsOf(doc),
              (QVector<QPointF>{QPointF(-1, 0), QPointF(0, 0), QPointF(1, 0), QPointF(2, 0)}));
    // Inserting at 0 shifts the tools, but the base index stays 1, which now holds (0, 0).
    EXPECT_EQ(doc.GetBaseSelectedIndex(), 1);

    // Indexes 4 and -1 are outside the four tools and remove nothing; index 1 removes (0, 0).
    doc.RemoveAt(4);
    doc.RemoveAt(-1);
    doc.RemoveAt(1);
    EXPECT_EQ(PointsOf(doc), (QVector<QPointF>{QPointF(-1, 0), QPointF(1, 0), QPointF(2, 0)}));
}

TEST_F(DocumentTest, ACopyHasDeepCopiesAndTheBaseIndexButNoViewOrCorrections)
{
    MarkShapeContainer doc;
    FillWithShapes(doc);
    doc.SetBaseSelectedIndex(2);
    doc.SetCCDMirror(1, 1, 0, 0, 0);
    // The source has a CCD mirror set, yet the copy reports both corrections off.
    MarkShapeContainer copy(doc);
    ASSERT_EQ(copy.Size(), doc.Size());
    EXPECT_EQ(SaveSection(copy), SaveSection(doc));
    for (int i = 0; i < doc.Size(); ++i)
        EXPECT_NE(copy[i]->GetTool(), doc[i]->GetTool());
    EXPECT_EQ(copy.GetBaseSelectedIndex(), 2);
    EXPECT_EQ(copy.GetOwerView(), nullptr);
    EXPECT_FALSE(copy.IsCCDMirrorOn());
    EXPECT_FALSE(copy.IsCCDMotionOn());

    MarkShapeContainer assigned;
    assigned.AddMarkTool(new MarkTool(new MarkToolPoint(7, 7)));
    assigned = doc;
    EXPECT_EQ(SaveSection(assigned), SaveSection(doc));
    // Self-assignment must leave the tools in place.
    assigned = assigned;
    EXPECT_EQ(assigned.Size(), doc.Size());
}

TEST_F(DocumentTest, MovesTransformsAndDeletionsActOnTheirTools)
{
    MarkShapeContainer doc;
    for (int i = 0; i < 4; ++i)
        doc.AddMarkTool(new MarkTool(new MarkToolPoint(i, 0)));
    const auto positions = [&] {
        QVector<QPointF> points;
        for (int i = 0; i < doc.Size(); ++i)
            points << dynamic_cast<MarkToolPoint*>(doc[i]->GetTool())->GetPos();
        return points;
    };
    doc.SelectItems({1, 3});
    // Only the selected tools 1 and 3 move, by 1 in y.
    doc.MoveSelectedObjectRelative(0, 1);
    EXPECT_EQ(positions(), (QVector<QPointF>{{0, 0}, {1, 1}, {2, 0}, {3, 1}}));
    doc.MoveAllObjectRelative(1, 0);
    EXPECT_EQ(positions(), (QVector<QPointF>{{1, 0}, {2, 1}, {3, 0}, {4, 1}}));
    // Scaling by 2 acts on the selection only: (2, 1) becomes (4, 2) and (4, 1) becomes (8, 2).
    doc.TranslateSelectObj(QMatrix(2, 0, 0, 2, 0, 0));
    EXPECT_EQ(positions(), (QVector<QPointF>{{1, 0}, {4, 2}, {3, 0}, {8, 2}}));
    QVector<MarkTool*> first = {doc[0]};
    // The y mirror plus a shift of 5 moves only the listed tool: (1, 0) becomes (1, 5).
    doc.TranslateObj(QMatrix(1, 0, 0, -1, 0, 5), first);
    EXPECT_EQ(positions(), (QVector<QPointF>{{1, 5}, {4, 2}, {3, 0}, {8, 2}}));

    // Deleting walks from the last index; the base index is left alone.
    doc.SetBaseSelectedIndex(3);
    doc.DeletSelectTool();
    EXPECT_EQ(positions(), (QVector<QPointF>{{1, 5}, {3, 0}}));
    EXPECT_EQ(doc.GetBaseSelectedIndex(), 3);
    // Nothing is selected any more, so a second delete leaves both tools.
    doc.DeletSelectTool();
    EXPECT_EQ(doc.Size(), 2);
}

TEST_F(DocumentTest, CopyAndPasteGoThroughTheClipboardUnderOrbisk)
{
    // Pasting adds (2, -1) to the copied position: (1, 1) becomes (3, 0).
    SystemParam::Instance()->SetPasteOffset(2, -1);
    MarkShapeContainer doc;
    doc.AddMarkTool(new MarkTool(new MarkToolPoint(1, 1)));
    doc.AddMarkTool(new MarkTool(new MarkToolPoint(5, 5)));
    doc.SelectItems({0});
    doc.CopySelectObj();
    ASSERT_TRUE(MarkShapeContainer::ClipboardHasData());
    const QString clip = QString::fromUtf8(QApplication::clipboard()->mimeData()->data("Orbisk"));
    // The clipboard holds a full section under the Orbisk format: the section markers around the
    // copied records.
    EXPECT_TRUE(clip.startsWith("MarkShapeBeg\nTOOL_BEG\nMarkToolPoint\n"));
    EXPECT_TRUE(clip.endsWith("TOOL_END\nMarkShapeEnd\n"));

    // Each paste lands at the same offset from the copied position.
    doc.Paste();
    doc.Paste();
    EXPECT_EQ(PointsOf(doc),
              (QVector<QPointF>{QPointF(1, 1), QPointF(5, 5), QPointF(3, 0), QPointF(3, 0)}));
    // After pasting, the selection still holds only the first tool.
    EXPECT_EQ(doc.GetSelectedIndex(), QVector<int>{0});
}

TEST_F(DocumentTest, CopyingNothingKeepsTheEarlierClipboard)
{
    MarkShapeContainer doc;
    doc.AddMarkTool(new MarkTool(new MarkToolPoint(1, 1)));
    doc.CopySelectObj();
    doc.UnselectAll();
    auto* other = new QMimeData;
    other->setText("plain");
    QApplication::clipboard()->setMimeData(other);
    // With nothing selected, the copy neither writes Orbisk data nor replaces the text another
    // source put there.
    doc.CopySelectObj();
    EXPECT_FALSE(MarkShapeContainer::ClipboardHasData());
    EXPECT_EQ(QApplication::clipboard()->text(), "plain");
}

TEST_F(DocumentTest, ForeignOrBrokenClipboardDataChangesNothing)
{
    // Payloads: empty, a lone begin marker, markers without line breaks, records without section
    // markers, a lowercase begin marker, a truncated end marker, a NUL after the begin marker, and
    // a line record with damaged values.
    const QVector<QByteArray> payloads = {
        "",
        "MarkShapeBeg",
        "MarkShapeBegMarkShapeEnd",
        "TOOL_BEG\nMarkToolPoint\nCordane\nTOOL_END\n",
        "markshapebeg\n" + PointRecord(1, 1).toUtf8() + "MarkShapeEnd",
        "MarkShapeBeg\n" + PointRecord(1, 1).toUtf8() + "MarkShapeEn",
        QByteArray("MarkShapeBeg\n\0", 14) + PointRecord(1, 1).toUtf8() + "MarkShapeEnd",
        "MarkShapeBeg\nTOOL_BEG\nMarkToolLine\nCordane\n0\n3\n0\n0\n1\n0\n999999999\nTOOL_END\nMarkShapeEnd",
    };
    for (const QByteArray& payload : payloads) {
        MarkShapeContainer doc;
        auto* data = new QMimeData;
        data->setData("Orbisk", payload);
        // Every payload is offered through the clipboard under the Orbisk format, the same way a
        // copy would place it.
        QApplication::clipboard()->setMimeData(data);
        doc.Paste();
        // The last payload is a real if damaged record: one bounded line tool.
        EXPECT_LE(doc.Size(), payload.contains("MarkToolLine") ? 1 : 0) << payload.constData();
    }
}

} // namespace
