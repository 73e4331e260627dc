// Texts encoded by the text tool, marked as its edges, read back by a
// decoder; the failures that leave a code without edges; the bar-code layout.
#include "BarCodeManager.h"
#include "BarCodeSymbols.h"
#include "CodeImage.h"
#include "TextTestSupport.h"

#include <QTextCodec>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Each test starts from a fresh TextFixture and then initialises the bar-code manager, before any
// tool is built.
class BarCodeTest : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        BarCodeManager::InitBarCodeManager();
    }

    // A bar-code text tool at the origin, its outlines and edges built.
    static std::unique_ptr<Letterine> CodeTool(const QString& text, const BarCodeParam& param)
    {
        auto tool = std::make_unique<Letterine>();
        tool->m_FontType = TextFontType_BarCode;
        tool->m_BarCodeParam = param;
        tool->m_Text.SetStaticText(text);
        tool->UpdateText(true);
        return tool;
    }

    // Builds the tool, then draws its edges as an image the way each mode marks them: points as
    // dots of the module width, circles and rectangles filled and then passed through
    // CodeImage::Closed with a quarter of kPixelsPerModule, every other mode filled only. A tool
    // without edges returns a default Decoded without decoding anything.
    static Decoded DecodeMarked(const QString& text, const BarCodeParam& param)
    {
        const auto tool = CodeTool(text, param);
        const PolylineSet& edges = tool->GetEdges();
        if (edges.isEmpty())
            return Decoded();
        switch (param.m_Mode) {
        case BarCodeMode_Point:
            return Decode(CodeImage::Points(edges, param.m_ModuleWidth));
        case BarCodeMode_Circle:
        case BarCodeMode_Rect:
            return Decode(CodeImage::Closed(CodeImage::Filled(edges, param.m_ModuleWidth),
                                            CodeImage::kPixelsPerModule / 4));
        default:
            return Decode(CodeImage::Filled(edges, param.m_ModuleWidth));
        }
    }

    static QByteArray Encoded(const char* codec, const QString& text)
    {
        // IgnoreHeader keeps the encoder from writing a byte-order mark, so the bytes compare one
        // for one with those read from the symbol; the encoder from makeEncoder belongs to the
        // caller and is deleted here.
        QTextEncoder* encoder = QTextCodec::codecForName(codec)->makeEncoder(QTextCodec::IgnoreHeader);
        const QByteArray bytes = encoder->fromUnicode(text);
        delete encoder;
        return bytes;
    }
};

// Version 0 and level 0 are the automatic choices in the cases below.
BarCodeParam QR(int version, int level, int eci = 0)
{
    BarCodeParam p;
    p.m_QRVersion = version;
    p.m_QRLevel = level;
    p.m_Eci = eci;
    return p;
}

BarCodeParam MicroQR(int version)
{
    BarCodeParam p;
    p.m_Type = MarkBarCodeType_MicroQR;
    p.m_MQRVersion = version;
    return p;
}

BarCodeParam DataMatrix(int size, int eci = 0)
{
    BarCodeParam p;
    p.m_Type = MarkBarCodeType_DataMatrix;
    p.m_DMSize = size;
    p.m_Eci = eci;
    return p;
}

BarCodeParam InMode(BarCodeParam p, BarCodeMode mode)
{
    p.m_Mode = mode;
    return p;
}

// Every case must decode to the expected symbology name and the exact text; the ECI cases pair a
// plain ASCII text with one that needs the set, and QString(600, 'x') gives version 40 a long
// payload.
TEST_F(BarCodeTest, TextsReadBackAsTheyWereGiven)
{
    struct Case {
        const char* what;
        BarCodeParam param;
        QString text;
        const char* format;
    };
    const QString latin = QString::fromUtf8("Größe café");
    const QString chinese = QString::fromUtf8("中文编码");
    const Case cases[] = {
        {"QR version 1, level L", QR(1, 1), "HELLO 1", "QRCode"},
        {"QR version 10, level M", QR(10, 2), "Orbisk serial 0001", "QRCode"},
        {"QR version 40, level Q", QR(40, 3), QString(600, 'x'), "QRCode"},
        {"QR automatic, ECI 0, ASCII", QR(0, 0, 0), "A-123", "QRCode"},
        {"QR ECI 0, not ASCII", QR(0, 0, 0), chinese, "QRCode"},
        {"QR ECI 3, ASCII", QR(0, 0, 3), "plain", "QRCode"},
        {"QR ECI 3, Latin-1", QR(0, 0, 3), latin, "QRCode"},
        {"QR ECI 20, ASCII", QR(0, 0, 20), "ABC", "QRCode"},
        {"QR ECI 20, Shift JIS", QR(0, 0, 20), QString::fromUtf8("日本語テキスト"), "QRCode"},
        {"QR ECI 25, ASCII", QR(0, 0, 25), "utf16", "QRCode"},
        {"QR ECI 25, UTF-16BE", QR(0, 0, 25), chinese + latin, "QRCode"},
        {"QR ECI 26, ASCII", QR(0, 0, 26), "utf8", "QRCode"},
        {"QR ECI 26, UTF-8", QR(0, 0, 26), chinese + latin, "QRCode"},
        {"QR ECI 29, ASCII", QR(0, 0, 29), "gb", "QRCode"},
        {"QR ECI 29, GB 2312", QR(0, 0, 29), chinese, "QRCode"},
        {"Micro QR M1", MicroQR(1), "12345", "MicroQRCode"},
        {"Micro QR M2", MicroQR(2), "AB-12", "MicroQRCode"},
        {"Micro QR M3", MicroQR(3), "micro3", "MicroQRCode"},
        {"Micro QR M4", MicroQR(4), "Micro M4 t", "MicroQRCode"},
        {"Data Matrix automatic", DataMatrix(0), "DM automatic 42", "DataMatrix"},
        {"Data Matrix 24 x 24", DataMatrix(8), "square", "DataMatrix"},
        {"Data Matrix 8 x 18", DataMatrix(25), "8x18", "DataMatrix"},
        {"Data Matrix 26 x 64", DataMatrix(48), "rectangular extension", "DataMatrix"},
        {"Data Matrix ECI 26", DataMatrix(0, 26), chinese + latin, "DataMatrix"},
        {"Data Matrix ECI 29", DataMatrix(0, 29), chinese, "DataMatrix"},
        {"Data Matrix ECI 29, ASCII", DataMatrix(0, 29), "gb ascii", "DataMatrix"},
        {"circles, QR", InMode(QR(2, 2), BarCodeMode_Circle), "circles", "QRCode"},
        {"squares, Data Matrix", InMode(DataMatrix(0), BarCodeMode_Rect), "squares", "DataMatrix"},
        {"points, Micro QR", InMode(MicroQR(4), BarCodeMode_Point), "points", "MicroQRCode"},
        {"points, QR", InMode(QR(3, 1), BarCodeMode_Point), "points QR", "QRCode"},
    };
    for (const Case& c : cases) {
        const Decoded decoded = DecodeMarked(c.text, c.param);
        // ASSERT stops at the first symbol that reads nothing, before format and text are compared
        // against an empty result.
        ASSERT_TRUE(decoded.found) << c.what;
        EXPECT_EQ(decoded.format, c.format) << c.what;
        EXPECT_EQ(decoded.text, c.text) << c.what;
    }
}

// For ECIs 31 to 35 and 899 the check is on the raw bytes the decoder read, compared with the same
// text encoded by the Qt codec of that set.
TEST_F(BarCodeTest, SetsTheDecoderDoesNotKnowReadBackAsTheirBytes)
{
    struct Case {
        int eci;
        const char* codec;
        QString text;
    };
    const QString chinese = QString::fromUtf8("中文编码");
    const Case cases[] = {
        {31, "GBK", chinese},
        {31, "GBK", "ascii"},
        {32, "GB18030", chinese},
        {33, "UTF-16LE", chinese},
        {33, "UTF-16LE", "ascii"},
        {34, "UTF-32BE", chinese},
        {35, "UTF-32LE", "ascii"},
        {899, "UTF-8", chinese},
    };
    for (const Case& c : cases) {
        const Decoded decoded = DecodeMarked(c.text, QR(0, 0, c.eci));
        ASSERT_TRUE(decoded.found) << c.eci;
        EXPECT_EQ(decoded.bytes, Encoded(c.codec, c.text)) << c.eci << " " << c.text.toStdString();
    }
}

TEST_F(BarCodeTest, AnInverseCodeWithItsFrameReadsAsLightMarksOnDark)
{
    // For each symbology the inverted code drawn as dark marks must not decode, while the same
    // image with light and dark swapped must read "inverse".
    for (const BarCodeParam& base : {QR(2, 1), DataMatrix(0), MicroQR(3)}) {
        BarCodeParam param = base;
        param.m_Invert = true;
        const auto tool = CodeTool("inverse", param);
        const QImage marked = CodeImage::Filled(tool->GetEdges(), param.m_ModuleWidth);
        EXPECT_FALSE(Decode(marked).found) << base.m_Type << ": dark marks read nothing";
        const Decoded decoded = Decode(CodeImage::Inverted(marked));
        ASSERT_TRUE(decoded.found) << base.m_Type;
        EXPECT_EQ(decoded.text, "inverse");
    }
}

// Each case must make GenBarCode return -1 with no polygons and an error text, and the text tool
// built from the same settings must have no edges either.
TEST_F(BarCodeTest, WhatCannotBeEncodedGivesNoPolygonsAndSaysWhy)
{
    BarCodeParam tooSmall = QR(1, 3);
    BarCodeParam unknown;
    unknown.m_Type = 3;
    BarCodeParam circles = InMode(QR(0, 0), BarCodeMode_Circle);
    circles.m_DotSize = -0.4;
    BarCodeParam huge = InMode(QR(0, 0), BarCodeMode_Circle);
    huge.m_ModuleWidth = huge.m_DotSize = 10000;
    BarCodeParam notFinite = QR(0, 0);
    notFinite.m_ModuleWidth = 1e300;  // infinite in single precision
    struct Case {
        const char* what;
        BarCodeParam param;
        QString text;
        QString error;  // empty: zint's own text
    };
    const Case cases[] = {
        {"QR version too small", tooSmall, QString(40, 'z'), ""},
        {"Micro QR M1 holds digits only", MicroQR(1), "ABC", ""},
        {"a character outside the ECI's set", QR(0, 0, 3), QString::fromUtf8("中"), ""},
        {"an unknown symbol", unknown, "x", "Unsupport BarCode"},
        {"circles of negative size", circles, "x", "BarCode Dot Size Invalid"},
        {"circles beyond the point cap", huge, "x", "BarCode Too Many Points"},
        {"a pitch that is not finite", notFinite, "x", "BarCode Module Width Invalid"},
    };
    for (const Case& c : cases) {
        // The buffer is filled with 'x' and version set to -5 so the checks see what GenBarCode
        // wrote rather than leftovers; reading err as a string relies on it being terminated.
        char err[128];
        std::memset(err, 'x', sizeof(err));
        int version = -5;
        QVector<QVector<QPointF>> polys;
        EXPECT_EQ(BarCodeManager::GenBarCode(c.text, c.param, version, polys, err), -1) << c.what;
        EXPECT_TRUE(polys.isEmpty()) << c.what;
        const QString error = QString::fromUtf8(err);
        // An empty expected error means only the "Error " prefix of zint's message is checked.
        if (c.error.isEmpty())
            EXPECT_TRUE(error.startsWith("Error ")) << c.what << ": " << err;
        else
            EXPECT_EQ(error, c.error) << c.what;
        EXPECT_TRUE(CodeTool(c.text, c.param)->GetEdges().isEmpty()) << c.what;
    }
}

// The version passed in is -1, so a match shows GenBarCode wrote back the version it used: 7, 3
// and 25 here.
TEST_F(BarCodeTest, TheSymbolVersionComesBackAsZintChoseIt)
{
    struct Case {
        BarCodeParam param;
        int version;
    };
    const Case cases[] = {
        {QR(7, 1), 7},
        {MicroQR(3), 3},
        {DataMatrix(25), 25},
    };
    for (const Case& c : cases) {
        char err[128];
        int version = -1;
        QVector<QVector<QPointF>> polys;
        BarCodeManager::GenBarCode("12345", c.param, version, polys, err);
        EXPECT_STREQ(err, "");
        EXPECT_EQ(version, c.version) << c.param.m_Type;
    }
}

// Each U+4E2D is 3 bytes in UTF-8, so the text is 300 bytes for a 128-byte buffer; 127 bytes plus
// the terminator would split a character, so the copy stops at 126 bytes, 42 whole characters.
TEST_F(BarCodeTest, ErrorTextsAreCutOnACharacterBoundary)
{
    char err[128];
    const QByteArray longText = QString(100, QChar(0x4E2D)).toUtf8();  // 3 bytes each
    CopyErrorText(err, longText.constData());
    EXPECT_EQ(std::strlen(err), 126u);
    EXPECT_EQ(QString::fromUtf8(err), QString(42, QChar(0x4E2D)));
    CopyErrorText(err, "short");
    EXPECT_STREQ(err, "short");
}

// Aztec, MaxiCode and Han Xin go through their own generators; each matrix is released with
// ReleaseIntIntPtr before the next call fills the same pointer.
TEST_F(BarCodeTest, TheOtherSymbolsComeFromZintAsTheyAre)
{
    QByteArray text("AZTEC 0042");
    int** matrix = nullptr;
    int rows = 0;
    int columns = 0;
    char err[128];
    ASSERT_EQ(GenAztecCode(reinterpret_cast<unsigned char*>(text.data()), 0, 0, matrix, rows, columns, err), 0)
        << err;
    const Decoded aztec = Decode(CodeImage::Modules(matrix, rows, columns));
    ReleaseIntIntPtr(matrix, rows);
    ASSERT_TRUE(aztec.found);
    EXPECT_EQ(aztec.format, "Aztec");
    EXPECT_EQ(aztec.text, "AZTEC 0042");

    QByteArray message("MAXI");
    for (int mode : {2, 4}) {
        ASSERT_EQ(GenMaxiCode(reinterpret_cast<unsigned char*>(message.data()), mode, "12345", "840",
                              "1", matrix, rows, columns, err),
                  0)
            << mode << ": " << err;
        // MaxiCode modes 2 and 4 both give the 33 by 30 matrix.
        EXPECT_EQ(rows, 33);
        EXPECT_EQ(columns, 30);
        ReleaseIntIntPtr(matrix, rows);
    }
    char primary[16];
    MaxiCodePrimary("12345", "840", "1", primary);
    // The expected primary string is the postcode padded to nine characters, then "840", then the
    // service "1" padded to "001".
    EXPECT_STREQ(primary, "12345    840001");

    ASSERT_EQ(GenHanxinCode(reinterpret_cast<unsigned char*>(text.data()), 0, 0, 0, matrix, rows,
                            columns, err),
              0)
        << err;
    // Han Xin version 1 is 23 modules a side and version 3 is 27, two more per version.
    EXPECT_EQ(rows, 23) << "version 1";
    EXPECT_EQ(columns, 23);
    ReleaseIntIntPtr(matrix, rows);
    ASSERT_EQ(GenHanxinCode(reinterpret_cast<unsigned char*>(text.data()), 3, 0, 0, matrix, rows,
                            columns, err),
              0)
        << err;
    EXPECT_EQ(rows, 27) << "version 3";
    ReleaseIntIntPtr(matrix, rows);
}

// With invert and margins set the tool holds three polygon sets: the symbol, the invert frame one
// module out, and the margin frame 1, 2, 3 and 4 beyond that on the left, right, top and bottom. A
// version-1 QR symbol is 21 modules, so side is 21 module widths.
TEST_F(BarCodeTest, FramesAreAddedOnceAndKeptAfterAMove)
{
    BarCodeParam param = QR(1, 1);
    param.m_Invert = true;
    param.m_AddRect = true;
    param.m_RectLeft = 1;
    param.m_RectRight = 2;
    param.m_RectTop = 3;
    param.m_RectBottom = 4;
    const auto tool = CodeTool("frames", param);
    const double w = param.m_ModuleWidth;
    const double side = 21 * w;
    // Symbol, the invert frame one module out, the margins around that.
    ASSERT_EQ(tool->m_TextPolys.size(), 3);
    EXPECT_EQ(tool->m_TextPolys[1], (QVector<QVector<QPointF>>{{{-w, -w}, {side + w, -w},
                                                                {side + w, side + w}, {-w, side + w},
                                                                {-w, -w}}}));
    EXPECT_EQ(Box(Flatten({tool->m_TextPolys[2]})),
              QRectF(QPointF(-w - 1, -w - 3), QPointF(side + w + 2, side + w + 4)));
    // Moving by (5, 7) must shift the edges' box centre by exactly that and keep the number of
    // edges, so the frames are not built a second time.
    const int edges = tool->GetEdges().size();
    const QRectF before = Box(tool->GetEdges());
    tool->Transform(QMatrix(1, 0, 0, 1, 5, 7));
    EXPECT_EQ(tool->m_TextPolys.size(), 3);
    EXPECT_EQ(tool->GetEdges().size(), edges);
    const QRectF after = Box(tool->GetEdges());
    EXPECT_NEAR(after.center().x() - before.center().x(), 5, 1e-9);
    EXPECT_NEAR(after.center().y() - before.center().y(), 7, 1e-9);
    EXPECT_NEAR(after.width(), before.width(), 1e-9);
    // Rows run upwards: the margin below (4) is now at the low y side.
    EXPECT_NEAR(before.height(), side + 2 * w + 3 + 4, 1e-9);
}

// With a fixed 20 by 20 size the edges' box is 20 by 20 and centred on the tool's position (12,
// -3).
TEST_F(BarCodeTest, AFixedSizeScalesSymbolAndFramesAboutTheMatrixTranslation)
{
    BarCodeParam param = QR(2, 1);
    param.m_Invert = true;
    param.m_FixSize = true;
    param.m_FixWidth = 20;
    param.m_FixHeight = 20;
    auto tool = std::make_unique<Letterine>(12, -3);
    tool->m_FontType = TextFontType_BarCode;
    tool->m_BarCodeParam = param;
    tool->m_Text.SetStaticText("fixed");
    tool->UpdateText(true);
    const QRectF box = Box(tool->GetEdges());
    EXPECT_NEAR(box.width(), 20, 1e-9);
    EXPECT_NEAR(box.height(), 20, 1e-9);
    EXPECT_NEAR(box.center().x(), 12, 1e-9);
    EXPECT_NEAR(box.center().y(), -3, 1e-9);
}

// GetTextPoly must give GenBarCode's polygons with every y negated, and none of the invert, margin
// or fixed-size frames even though all three are on.
TEST_F(BarCodeTest, ThePreviewIsTheSymbolWithRowsUpwardsAndNoFrames)
{
    BarCodeParam param = QR(0, 0);
    param.m_Invert = param.m_AddRect = param.m_FixSize = true;
    QVector<QVector<QPointF>> symbol;
    char err[128];
    int version = 0;
    BarCodeManager::GenBarCode("preview", param, version, symbol, err);
    ASSERT_FALSE(symbol.isEmpty());
    PolylineSet preview;
    // err is refilled with 'x' so that the empty string afterwards shows GetTextPoly wrote it.
    std::memset(err, 'x', sizeof(err));
    Letterine::GetTextPoly(TextFontType_BarCode, "QRCODE", "preview", false, false, 0, 0, 1, false,
                           10, false, false, 90, 30, preview, err, param);
    EXPECT_STREQ(err, "");
    ASSERT_EQ(preview.size(), symbol.size());
    for (int i = 0; i < symbol.size(); ++i) {
        for (QPointF& p : symbol[i])
            p.setY(-p.y());
    }
    EXPECT_EQ(preview, symbol);
    // Type 7 is unknown: no polygons and the "Unsupport BarCode" error.
    param.m_Type = 7;
    PolylineSet unknown;
    Letterine::GetTextPoly(TextFontType_BarCode, "", "preview", false, false, 0, 0, 1, false, 10,
                           false, false, 90, 0, unknown, err, param);
    EXPECT_TRUE(unknown.isEmpty());
    EXPECT_STREQ(err, "Unsupport BarCode");
}

} // namespace
