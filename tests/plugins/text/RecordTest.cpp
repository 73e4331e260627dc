// The text tool's record: a new tool's lines, older record versions, a full
// round trip, and damaged part lists.
#include "ConstTextVar.h"
#include "PrevTextVar.h"
#include "TextTestSupport.h"

#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// The bar-code block of a default tool's record, one value per line. Index 3 is the module width,
// which the version-4 case changes to 0.8.
const QStringList kDefaultBarCode = {"0", "0", "0", "0.5", "0.4", "10", "0", "10", "10", "0", "0",
                                     "10", "10", "10", "10", "0", "0", "0", "0", "0", "0", "0"};

// Base lines of a record after the module line, for a body version.
QStringList BaseLines(int version)
{
    QStringList lines = NewToolBaseLines(QString::fromUtf8("字符"));
    // Only the first line, the body version, is swapped, so the same base lines serve each version
    // case.
    lines[0] = QString::number(version);
    return lines;
}

// Body lines 1 to 27 and a text block of one constant part.
QStringList BodyStart(const QString& font = kSansKey)
{
    // The tests rely on these positions: 1 is the font key, 2 the spacing mode, 5 the height, 30
    // the part count, and 31 and 32 the one part's class and text.
    return {"0", font, "2", "1.5", "7", "6", "1", "1", "0", "8", "9", "1", "12", "1", "33", "20",
            "10", "1", "0", "20", "0", "1", "10", "0", "0", "1", "1",
            "1", "static", "Sat Dec 14 04:31:00 2024", "1", "ConstTextVar", "AB"};
}

class RecordTest : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        // An empty SHX font named alpha is installed. The cases whose record has no font-name line
        // expect alpha as well.
        InstallShx("alpha.shx", ShxFiles::ShapesFile({}));
    }
};

TEST_F(RecordTest, ANewToolWritesTheDefaultRecord)
{
    Letterine tool;
    // A record is framed by TOOL_BEG and TOOL_END and opens with the class name twice, followed by
    // the base lines at version 4, the body and the bar-code block.
    QStringList expected = {"TOOL_BEG", "Letterine", "Letterine"};
    expected += BaseLines(4);
    expected += {"0", "", "0", "1", "0", "5", "0", "0", "0", "0", "0", "0", "10", "0", "90", "0",
                 "0", "1", "0", "0", "0", "1", "0", "0", "0", "1", "0",
                 "0", "Text", "", "0",
                 "90", "0", "0", "0", ""};
    expected += kDefaultBarCode;
    expected += "TOOL_END";
    EXPECT_EQ(SaveRecord(tool), Lines(expected));
}

TEST_F(RecordTest, OlderVersionsReadWhatTheyHold)
{
    // Each version adds lines to the tail: version 1 the angle, reverse and outside flags, version
    // 2 the duplicate flag, version 3 the SHX font name, and version 4 the bar-code block.
    // Whatever a version lacks keeps its default, so version 0 reads an angle of 90.
    struct Case {
        int version;
        QStringList tail;  // the lines after the text block
        double baseAngle;
        bool reverse;
        bool outside;
        bool preventDump;
        QString shx;
        double moduleWidth;
    };
    QStringList barCode = kDefaultBarCode;
    barCode[3] = "0.8";
    const Case cases[] = {
        {0, {}, 90, false, false, true, "alpha", 0.5},
        {1, {"45", "1", "1"}, 45, true, true, true, "alpha", 0.5},
        {2, {"45", "0", "1", "0"}, 45, false, true, false, "alpha", 0.5},
        {3, {"45", "0", "0", "1", "beta"}, 45, false, false, true, "beta", 0.5},
        {4, QStringList{"45", "0", "0", "1", ""} + barCode, 45, false, false, true, "", 0.8},
    };
    for (const Case& c : cases) {
        // The stream starts at the version line, where Read starts, without the TOOL_BEG and
        // class-name lines.
        QString text = Lines(BaseLines(c.version) + BodyStart() + c.tail);
        QTextStream stream(&text, QIODevice::ReadOnly);
        Letterine tool;
        // Versions that carry no duplicate flag keep the tool's own.
        tool.m_PreventDumpText = true;
        tool.Read(stream);
        EXPECT_EQ(tool.GetReadVersion(), c.version);
        EXPECT_EQ(tool.m_BaseAngle, c.baseAngle) << c.version;
        EXPECT_EQ(tool.m_Reverse, c.reverse) << c.version;
        EXPECT_EQ(tool.m_Outside, c.outside) << c.version;
        EXPECT_EQ(tool.m_PreventDumpText, c.preventDump) << c.version;
        EXPECT_EQ(tool.m_SHXFontName, c.shx) << c.version;
        EXPECT_EQ(tool.m_BarCodeParam.m_ModuleWidth, c.moduleWidth) << c.version;
        // The fields every version has.
        EXPECT_EQ(tool.m_DistMode, 2) << c.version;
        EXPECT_EQ(tool.m_Height, 6) << c.version;
        EXPECT_EQ(tool.m_Matrix[2], 20) << c.version;
        EXPECT_EQ(tool.m_UpdateMode, 1) << c.version;
        EXPECT_EQ(tool.GetRunText(), "AB") << c.version;
        // Reading also lays the text out, so the tool has edges straight away.
        EXPECT_FALSE(tool.GetEdges().isEmpty()) << c.version;
    }
}

TEST_F(RecordTest, EveryFieldOffItsDefaultRoundTripsLineForLine)
{
    MarkShapeContainer doc;
    auto* source = new Letterine(3, 4);
    // The container holds another text object before this one, and the source is given its
    // container before Next and the layout run over its parts.
    doc.AddMarkTool(new MarkTool(TtfText("earlier").release()));
    doc.AddMarkTool(new MarkTool(source));
    source->setMarkShapeContainer(&doc);
    source->m_FontType = TextFontType_SHX;
    source->m_TTFFontName = kBoldKey;
    source->m_SHXFontName = "alpha";
    source->m_DistMode = 1;
    source->m_Dist = 2.25;
    source->m_Spare1 = 1.5;
    source->m_Height = 7.5;
    source->m_Align = 2;
    source->m_Bold = true;
    source->m_Italic = true;
    source->m_Spare2 = 2.5;
    source->m_Spare3 = 3;
    source->m_Arc = true;
    source->m_Radius = 12.5;
    source->m_BaseAngle = 45;
    source->m_Reverse = true;
    source->m_Outside = true;
    source->m_Spare4 = true;
    source->m_Spare5 = 30;
    source->m_UpdateMode = 2;
    source->m_PreventDumpText = true;
    source->m_BarCodeParam.m_Type = 1;
    source->m_BarCodeParam.m_Invert = true;
    source->m_BarCodeParam.m_RectTop = 2.5;
    source->m_Text.SetVarText(true);
    source->m_Text.SetStaticText(" kept blanks ");
    source->m_Text.AddTextVar(TQTextProxy(new ConstTextVar("SN-")));
    source->m_Text.AddTextVar(TQTextProxy(new PrevTextVar(0)));
    source->m_Text.Next(&doc);
    source->UpdateText(true);
    const QStringList written = BodyLines(*source);

    // mid(4) drops TOOL_BEG, the two class names and the version line, and a version line of 4 is
    // put back in front, so the list starts where Read expects.
    std::unique_ptr<Letterine> read = ReadTool(QStringList{"4"} + SaveRecord(*source).split('\n').mid(4));
    EXPECT_EQ(BodyLines(*read), written);
    // The blanks around the static text survive, unlike those of a constant part in the next test.
    EXPECT_EQ(read->m_Text.GetStaticText(), " kept blanks ");
    EXPECT_EQ(written.indexOf("Sat Dec 14 04:31:00 2024"), 29);
}

TEST_F(RecordTest, AConstantPartComesBackTrimmed)
{
    auto tool = TtfText("x");
    tool->m_Text.SetVarText(true);
    tool->m_Text.AddTextVar(TQTextProxy(new ConstTextVar("  padded  ")));
    const QStringList body = BodyLines(*tool);
    // The written body keeps the padding; only reading trims it.
    EXPECT_TRUE(body.contains("  padded  "));
    std::unique_ptr<Letterine> read = ReadTool(BaseLines(4) + body);
    EXPECT_EQ(read->m_Text[0]->GetCurText(nullptr), "padded");
}

TEST_F(RecordTest, AnUnknownPartLeavesTheRestOfTheRecordAtItsDefaults)
{
    QStringList body = BodyStart();
    body[30] = "2";  // two parts: the constant, then one the plug-in does not know
    body += {"BlinkVar", "yyyy", "45", "1", "1", "1", "beta"};
    body += kDefaultBarCode;
    // Reading stops at the unknown class. The tail after it (angle, flags and SHX name) is not
    // applied, so those fields stay at their defaults, and the error log names the class.
    std::unique_ptr<Letterine> tool = ReadTool(BaseLines(4) + body);
    EXPECT_EQ(tool->m_Text.Size(), 1);
    EXPECT_EQ(tool->m_BaseAngle, 90);
    EXPECT_FALSE(tool->m_Reverse);
    EXPECT_FALSE(tool->m_PreventDumpText);
    EXPECT_EQ(tool->m_SHXFontName, "alpha");
    EXPECT_EQ(tool->GetRunText(), "AB");
    EXPECT_TRUE(ErrorLog().contains("BlinkVar"));
}

TEST_F(RecordTest, CountsBeyondTheRecordAndUnparsableLinesReadAsZero)
{
    QStringList body = BodyStart();
    body[1] = "";                   // font key
    body[2] = "two";                // spacing mode
    body[5] = "tall";               // height
    body[30] = "1000000";           // part count
    // An empty or non-numeric line reads as 0. A part count past the end of the record reads only
    // the part that is present, giving 1, and the tool is left with no edges.
    std::unique_ptr<Letterine> tool = ReadTool(BaseLines(4) + body);
    EXPECT_EQ(tool->m_DistMode, 0);
    EXPECT_EQ(tool->m_Height, 0);
    EXPECT_EQ(tool->m_Text.Size(), 1);
    EXPECT_TRUE(tool->GetEdges().isEmpty());
}

TEST_F(RecordTest, TheBarCodeBlockReadsBackItsFields)
{
    BarCodeParam param;
    param.m_Type = 2;
    param.m_FixSize = true;
    param.m_FixWidth = 12.5;
    param.m_Eci = 26;
    param.m_DMSize = 48;
    param.m_Reserved = true;
    QString text;
    QTextStream out(&text);
    // Saving, reading and saving again must give identical text. The block's 22 values, each
    // followed by a break, split into 23 pieces, the last of them empty.
    param.SaveBarCodeParam(out);
    out.flush();
    QTextStream in(&text, QIODevice::ReadOnly);
    BarCodeParam read;
    read.ReadBarCodeParam(in);
    QString again;
    QTextStream back(&again);
    read.SaveBarCodeParam(back);
    back.flush();
    EXPECT_EQ(again, text);
    EXPECT_EQ(text.split('\n').size(), 23);
}

} // namespace
