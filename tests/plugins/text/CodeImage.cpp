/*
 * Renders marked geometry or a module matrix into 8-bit greyscale images, black on white inside a
 * quiet margin, and reads them with ZXing limited to four two-dimensional formats. Filled and
 * Points map millimetre polylines through the transform Canvas builds, which scales pixels per
 * module over the module width and flips y. Modules paints a matrix cell by cell without a
 * transform. Closed and Inverted work on an image already rendered, so they run after a render and
 * before Decode.
 */
#include "CodeImage.h"

#define ZX_USE_UTF8
#include <ReadBarcode.h>

#include <QPainter>
#include <QPainterPath>

namespace {
// Sizes the image as the box scaled to pixels plus the quiet zone on each side, and returns
// through toPixels the map into it. Example: a 10 mm wide box with 0.5 mm modules gives scale 16
// and quiet 32 px, so the width is ceil(160 + 64) = 224.
QImage Canvas(const QRectF& box, double moduleWidth, QTransform& toPixels)
{
    const double scale = CodeImage::kPixelsPerModule / moduleWidth;
    const double quiet = CodeImage::kQuietModules * CodeImage::kPixelsPerModule;
    const int width = int(std::ceil(box.width() * scale + 2 * quiet));
    const int height = int(std::ceil(box.height() * scale + 2 * quiet));
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(255);
    // y grows upwards on the marking field and downwards in the image.
    toPixels = QTransform(scale, 0, 0, -scale, quiet - box.left() * scale, quiet + box.bottom() * scale);
    return image;
}
}

QImage CodeImage::Filled(const PolylineSet& edges, double moduleWidth)
{
    QTransform toPixels;
    QImage image = Canvas(IMarkToolBase::GetBoundRect(edges), moduleWidth, toPixels);
    QPainterPath path;
    // All polylines go into one path, so odd-even filling makes nested outlines cut holes; the
    // inner square of a ring stays white.
    path.setFillRule(Qt::OddEvenFill);
    for (const Polyline& line : edges)
        path.addPolygon(toPixels.map(QPolygonF(line)));
    QPainter painter(&image);
    painter.fillPath(path, Qt::black);
    return image;
}

QImage CodeImage::Points(const PolylineSet& edges, double moduleWidth)
{
    QTransform toPixels;
    QRectF box = IMarkToolBase::GetBoundRect(edges);
    // Widens the box by half a module on each side first, so the squares around the outermost
    // points still keep the full quiet zone beyond them.
    box.adjust(-moduleWidth / 2, -moduleWidth / 2, moduleWidth / 2, moduleWidth / 2);
    QImage image = Canvas(box, moduleWidth, toPixels);
    QPainter painter(&image);
    // Half a module in pixels (4), so each square is 8 by 8 pixels, exactly one module, centred on
    // the mapped point.
    const double half = kPixelsPerModule / 2.0;
    for (const Polyline& line : edges) {
        for (const QPointF& p : line) {
            const QPointF c = toPixels.map(p);
            painter.fillRect(QRectF(c.x() - half, c.y() - half, 2 * half, 2 * half), Qt::black);
        }
    }
    return image;
}

// matrix must hold rows × columns entries, and a non-zero entry paints its module black. Example:
// a 21 by 21 matrix gives 21·8 + 2·32 = 232 pixels a side.
QImage CodeImage::Modules(int** matrix, int rows, int columns)
{
    const int quiet = kQuietModules * kPixelsPerModule;
    QImage image(columns * kPixelsPerModule + 2 * quiet, rows * kPixelsPerModule + 2 * quiet,
                 QImage::Format_Grayscale8);
    image.fill(255);
    QPainter painter(&image);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (matrix[r][c])
                painter.fillRect(quiet + c * kPixelsPerModule, quiet + r * kPixelsPerModule,
                                 kPixelsPerModule, kPixelsPerModule, Qt::black);
        }
    }
    return image;
}

// Each pass reads (2·radius+1)² neighbours per pixel and clamps coordinates at the border, so
// pixels there reuse the border values. Low values are dark, so the minimum spreads dark. With
// radius 1, a one-pixel light gap between two dark pixels turns dark; the second pass then pulls
// back the outer edges, but the filled gap stays dark.
QImage CodeImage::Closed(const QImage& image, int radius)
{
    // Dark grows in the first pass (the darkest of the neighbourhood), light
    // in the second.
    auto pass = [radius](const QImage& in, bool grow) {
        // Writes into a copy, so every neighbourhood is read from this pass's unchanged input.
        QImage out = in.copy();
        for (int y = 0; y < in.height(); ++y) {
            for (int x = 0; x < in.width(); ++x) {
                int value = grow ? 255 : 0;
                for (int dy = -radius; dy <= radius; ++dy) {
                    const int yy = qBound(0, y + dy, in.height() - 1);
                    const uchar* row = in.constScanLine(yy);
                    for (int dx = -radius; dx <= radius; ++dx) {
                        const int v = row[qBound(0, x + dx, in.width() - 1)];
                        value = grow ? qMin(value, v) : qMax(value, v);
                    }
                }
                out.scanLine(y)[x] = uchar(value);
            }
        }
        return out;
    };
    return pass(pass(image, true), false);
}

QImage CodeImage::Inverted(const QImage& image)
{
    // Works on a copy, so the caller's image is left as it is; each grey value v becomes 255 − v.
    QImage out = image.copy();
    out.invertPixels();
    return out;
}

Decoded Decode(const QImage& image)
{
    using namespace ZXing;
    // Reads the pixels in place as one-byte luminance and honours the row stride, so the image
    // must be Format_Grayscale8, as every render here is.
    const ImageView view(image.constBits(), image.width(), image.height(), ImageFormat::Lum,
                         image.bytesPerLine());
    const DecodeHints hints = DecodeHints().setFormats(BarcodeFormat::QRCode | BarcodeFormat::MicroQRCode
                                                       | BarcodeFormat::DataMatrix | BarcodeFormat::Aztec);
    const Result result = ReadBarcode(view, hints);
    Decoded decoded;
    // When nothing valid was read, a default Decoded returns, with found false and empty fields.
    if (!result.isValid())
        return decoded;
    decoded.found = true;
    decoded.format = QString::fromStdString(ToString(result.format()));
    decoded.text = QString::fromStdString(result.text());
    const ByteArray& bytes = result.bytes();
    // The bytes are copied with their explicit length, so zero bytes inside the content are kept.
    decoded.bytes = QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    return decoded;
}
