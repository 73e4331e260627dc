// A text and a QR code on the canvas of a fresh program directory: they read
// as the text dialog's preview shows them, and the mirroring of the view
// never reaches what the card marks.
#include "CardOnSimFixture.h"
#include "../cardlib/EngineTestSupport.h"

#include "BarCodeManager.h"
#include "Letterine.h"
#include "MarkCardInstance.h"
#include "MarkShapeContainer.h"
#include "QRulerView.h"
#include "ShowFontWidget.h"
#include "TTFManager.h"

#include <QFile>
#include <QImage>
#include <memory>

namespace {

const char* const kFontKey = "WenQuanYi Zen Hei Regular";
const double kModule = 0.5;

class TextOnCanvasTest : public CardOnSimFixture
{
protected:
    void SetUp() override
    {
        CardOnSimFixture::SetUp();
        // Nothing the operator ever set: the settings a new machine starts with.
        QFile::remove(Env().Path("ini/uisetting.ini"));
        SystemParam::Init();
        if (!TTFManager::Instance())
            TTFManager::InitTTFManager();
        BarCodeManager::InitBarCodeManager();
        ASSERT_NE(TTFManager::Instance()->GetFTFace(kFontKey), nullptr);
    }

    static Letterine* Text(const QString& text, double x, double y)
    {
        auto* tool = new Letterine(x, y);
        tool->m_TTFFontName = kFontKey;
        tool->m_Text.SetStaticText(text);
        tool->UpdateText(true);
        return tool;
    }

    static Letterine* QrCode(const QString& text, double x, double y)
    {
        auto* tool = new Letterine(x, y);
        tool->m_FontType = TextFontType_BarCode;
        tool->m_BarCodeParam.m_ModuleWidth = kModule;
        tool->m_Text.SetStaticText(text);
        tool->UpdateText(true);
        return tool;
    }
};

// Pixels the canvas draws an object in: the colour of layer 0.
bool Ink(QRgb pixel)
{
    return qRed(pixel) > 150 && qGreen(pixel) < 110 && qBlue(pixel) < 110;
}

// The canvas zoomed onto one object and rendered; the object's box in the
// rendered image.
QImage Rendered(QRulerView& view, IMarkToolBase& tool, QRect& box)
{
    view.ResetView();
    view.EnlargeRectangle(tool.BoundRect());
    box = view.MirrorRect2WindRect(tool.BoundRect()).toAlignedRect();
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The modules of a code drawn as the outlines of its dark areas: along each
// row of module centres, every outline crossed switches between light and dark.
QVector<QVector<bool>> Modules(const QImage& image, const QRect& box, int count)
{
    const double size = double(box.width()) / count;
    QVector<QVector<bool>> dark(count, QVector<bool>(count, false));
    for (int row = 0; row < count; ++row) {
        const int y = int(box.top() + (row + 0.5) * size);
        bool inside = false;
        bool onInk = false;
        int column = 0;
        for (int x = int(box.left() - size / 2); x <= box.right() + size / 2 && column < count; ++x) {
            const bool ink = Ink(image.pixel(x, y));
            if (ink && !onInk)
                inside = !inside;
            onInk = ink;
            if (x == int(box.left() + (column + 0.5) * size))
                dark[row][column++] = inside;
        }
    }
    return dark;
}

// A finder pattern in the 7 x 7 modules from (row, column): dark ring, light
// ring, dark 3 x 3 centre.
bool FinderAt(const QVector<QVector<bool>>& modules, int row, int column)
{
    for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 7; ++c) {
            const int ring = qMax(qAbs(r - 3), qAbs(c - 3));
            if (modules[row + r][column + c] != (ring != 2))
                return false;
        }
    }
    return true;
}

// Ink inside a box as a grey picture of a fixed size: drawings of one outline
// at different scales become comparable.
QImage InkPicture(const QImage& image, const QRect& box)
{
    QImage mask(box.size(), QImage::Format_Grayscale8);
    mask.fill(255);
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            if (Ink(image.pixel(box.left() + x, box.top() + y)))
                mask.setPixel(x, y, qRgb(0, 0, 0));
    return mask.scaled(240, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The box of the dark pixels of the preview (it draws in black).
QRect DarkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

QImage DarkPicture(const QImage& image, const QRect& box)
{
    QImage mask(box.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            mask.setPixel(x, y, qGray(image.pixel(box.left() + x, box.top() + y)) < 128 ? qRgb(0, 0, 0)
                                                                                       : qRgb(255, 255, 255));
    return mask.scaled(240, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

qint64 Difference(const QImage& a, const QImage& b)
{
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum;
}

} // namespace

TEST_F(TextOnCanvasTest, TextAndCodeReadUprightOnAFreshInstallation)
{
    QRulerView view;
    view.resize(900, 700);
    Letterine* text = Text(QString::fromUtf8("ORBISK 中文 123"), 0, 0);
    Letterine* code = QrCode(QStringLiteral("ORBISK"), 20, 20);
    view.GetMarkTools()->AddMarkTool(new MarkTool(text));
    view.GetMarkTools()->AddMarkTool(new MarkTool(code));

    QRect box;
    QImage image = Rendered(view, *code, box);
    const int count = qRound(code->BoundRect().width() / kModule);
    ASSERT_GE(count, 21);
    const QVector<QVector<bool>> modules = Modules(image, box, count);
    EXPECT_TRUE(FinderAt(modules, 0, 0)) << "top left";
    EXPECT_TRUE(FinderAt(modules, 0, count - 7)) << "top right";
    EXPECT_TRUE(FinderAt(modules, count - 7, 0)) << "bottom left";
    EXPECT_FALSE(FinderAt(modules, count - 7, count - 7)) << "bottom right";

    // The text reads as the dialog's preview draws the same outlines.
    image = Rendered(view, *text, box);
    const QImage canvas = InkPicture(image, box);
    ShowFontWidget preview(nullptr);
    preview.resize(900, 200);
    preview.ShowData(Glyphs{text->GetEdges()});
    const QImage shown = preview.grab().toImage();
    const QImage previewed = DarkPicture(shown, DarkBox(shown));
    const qint64 upright = Difference(canvas, previewed);
    const qint64 upsideDown = Difference(canvas.mirrored(false, true), previewed);
    EXPECT_LT(upright * 2, upsideDown) << upright << " against " << upsideDown;
}

TEST_F(TextOnCanvasTest, TheCardMarksTheSamePositionsWhicheverWayTheViewIsMirrored)
{
    ASSERT_TRUE(card->OpenCard());
    MarkCardInstance::SetMarkCardInstance(card.get());
    LayerParamEx layers = OwnLayers();
    std::vector<uint32_t> words[2];
    for (bool invert : {false, true}) {
        SCOPED_TRACE(invert);
        SystemParam::Instance()->SetInvertY(invert);
        QRulerView view;
        view.GetMarkTools()->AddMarkTool(new MarkTool(Text(QString::fromUtf8("ORBISK 中文 123"), 0, 0)));
        view.GetMarkTools()->AddMarkTool(new MarkTool(QrCode(QStringLiteral("ORBISK"), 20, 20)));
        card->SetMarkStaus(MarkStatus_Marking);
        card->SetMarkType(MarkType_Work);
        card->DownLayerPara(&layers, LayerParamEx::LayerCount);
        EXPECT_TRUE(view.GetMarkTools()->StartMark(false, false, &layers));
        card->SetMarkStaus(MarkStatus_Stop);
        for (const EngineWord& word : TaskWords(Sim()))
            words[invert].push_back(word.word);
    }
    MarkCardInstance::SetMarkCardInstance(nullptr);
    EXPECT_GT(words[0].size(), 1000u);
    EXPECT_TRUE(words[0] == words[1]);
}
