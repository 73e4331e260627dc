#pragma once

#include <QByteArray>
#include <QVector>

// Synthetic SHX font files, built byte by byte, since no SHX font is packaged.
namespace ShxFiles {

struct Shape {
    int number;
    QByteArray name;
    QByteArray bytes;  // the definition, its closing 0 included
};

// The record of a shape: its name, a zero byte, its definition.
QByteArray Record(const Shape& shape);
// Font information: description, zero, above, below, modes, then tail - 3 zero bytes.
QByteArray Info(const QByteArray& description, int above, int below, int tail);

QByteArray ShapesFile(const QVector<Shape>& shapes, bool withInfo = true, int above = 21,
                      int below = 7);
QByteArray UniFontFile(const QVector<Shape>& shapes, bool withInfo = true, int above = 21,
                       int below = 7);
// Shapes are laid out after the index in order; escape ranges are zeros.
QByteArray BigFontFile(const QVector<Shape>& shapes, int ranges = 0, bool withInfo = true,
                       int above = 21, int below = 7);

// Raw pieces for hand-made (and damaged) files.
QByteArray Header(const char* title);
void PutU16(QByteArray& bytes, int offset, int value);
void PutU32(QByteArray& bytes, int offset, quint32 value);

// The same definition bytes, written as numbers.
QByteArray Bytes(std::initializer_list<int> values);

} // namespace ShxFiles
