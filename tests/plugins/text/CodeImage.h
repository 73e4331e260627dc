#pragma once

#include "IMarkToolBase.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// Images of marked codes for the decoder: polylines in millimetres (y up, as
// the tool marks them) filled odd-even, black on white, at 8 pixels per
// module with a quiet zone of 4 modules.
struct CodeImage
{
    static constexpr int kPixelsPerModule = 8;
    static constexpr int kQuietModules = 4;

    // Filled as the laser fills closed outlines.
    static QImage Filled(const PolylineSet& edges, double moduleWidth);
    // Each single point as a dark square of one module around it.
    static QImage Points(const PolylineSet& edges, double moduleWidth);
    // The module matrix of a symbol, rows downwards.
    static QImage Modules(int** matrix, int rows, int columns);
    // Dark areas grown then shrunk by the radius in pixels: closes the gaps
    // between separate dots of neighbouring modules.
    static QImage Closed(const QImage& image, int radius);
    static QImage Inverted(const QImage& image);
};

// What the decoder read: the text (UTF-8 as the decoder converted it) and
// the raw bytes of the content; empty when nothing was found.
struct Decoded
{
    bool found = false;
    QString format;
    QString text;
    QByteArray bytes;
};

Decoded Decode(const QImage& image);
