/*
 * Builds SHX font files in memory for the text tests. Each file is a header string ending in CR LF
 * and 0x1A, a little-endian record count, an index, then records made of a name, a zero byte and a
 * definition. Each of the three builders can put an info record numbered 0 first, and writes its
 * index entries in the same order as the records. Files shorter than 40 bytes are padded to 40.
 * PutU16 and PutU32 grow the array when needed, so callers may write past its end.
 */
#include "ShxFiles.h"

namespace ShxFiles {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v & 0xFF));
    return bytes;
}

QByteArray Record(const Shape& shape)
{
    return shape.name + '\0' + shape.bytes;
}

QByteArray Info(const QByteArray& description, int above, int below, int tail)
{
    QByteArray record = description + '\0';
    record.append(char(above));
    record.append(char(below));
    record.append(char(0));
    // The tail counts the above, below and mode bytes, so tail 4 adds one more byte and tail 6
    // adds three.
    record.append(QByteArray(tail - 3, '\0'));
    return record;
}

QByteArray Header(const char* title)
{
    QByteArray header(title);
    header.append("\r\n\x1a");
    return header;
}

void PutU16(QByteArray& bytes, int offset, int value)
{
    // Grows the array so both bytes exist; the low byte is stored first.
    if (bytes.size() < offset + 2)
        bytes.resize(offset + 2);
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char((value >> 8) & 0xFF);
}

void PutU32(QByteArray& bytes, int offset, quint32 value)
{
    PutU16(bytes, offset, int(value & 0xFFFF));
    PutU16(bytes, offset + 2, int(value >> 16));
}

QByteArray ShapesFile(const QVector<Shape>& shapes, bool withInfo, int above, int below)
{
    QVector<QByteArray> records;
    QVector<int> numbers;
    if (withInfo) {
        records.append(Info("Test shapes", above, below, 4));
        numbers.append(0);
    }
    for (const Shape& shape : shapes) {
        records.append(Record(shape));
        numbers.append(shape.number);
    }
    // The count goes at 28, and entry k holds the number at 30+4k and the size at 32+4k; with two
    // records the index ends at 37 and the records start at 38.
    QByteArray file = Header("AutoCAD-86 shapes 1.0");
    file.resize(30);
    PutU16(file, 28, records.size());
    for (int k = 0; k < records.size(); ++k) {
        PutU16(file, 30 + 4 * k, numbers[k]);
        PutU16(file, 32 + 4 * k, records[k].size());
    }
    for (const QByteArray& record : records)
        file += record;
    // Padding keeps even an empty file at 40 bytes.
    if (file.size() < 40)
        file.resize(40);
    return file;
}

QByteArray UniFontFile(const QVector<Shape>& shapes, bool withInfo, int above, int below)
{
    QVector<QPair<int, QByteArray>> records;
    if (withInfo)
        records.append({0, Info("Test unifont", above, below, 6)});
    for (const Shape& shape : shapes)
        records.append({shape.number, Record(shape)});
    QByteArray file = Header("AutoCAD-86 unifont 1.0");
    // The count goes at 25, and each record is preceded by its own number and size, so the first
    // record starts at 31.
    file.resize(27);
    PutU16(file, 25, records.size());
    for (const auto& record : records) {
        const int at = file.size();
        PutU16(file, at, record.first);
        PutU16(file, at + 2, record.second.size());
        file += record.second;
    }
    if (file.size() < 40)
        file.resize(40);
    return file;
}

QByteArray BigFontFile(const QVector<Shape>& shapes, int ranges, bool withInfo, int above, int below)
{
    QVector<QPair<int, QByteArray>> records;
    if (withInfo)
        records.append({0, Info("Test big font", above, below, 4)});
    for (const Shape& shape : shapes)
        records.append({shape.number, Record(shape)});
    QByteArray file = Header("AutoCAD-86 bigfont 1.0");
    // Four bytes per escape range follow the count at 27 and the range count at 29.
    file.resize(31 + 4 * ranges);
    PutU16(file, 27, records.size());
    PutU16(file, 29, ranges);
    const int index = 31 + 4 * ranges;
    // Index entries are 8 bytes: number, size and absolute offset. With no ranges and two records
    // the index starts at 31, the first record at 47, and the second at 47 plus the first record's
    // size.
    int offset = index + 8 * records.size();
    file.resize(offset);
    for (int k = 0; k < records.size(); ++k) {
        PutU16(file, index + 8 * k, records[k].first);
        PutU16(file, index + 8 * k + 2, records[k].second.size());
        PutU32(file, index + 8 * k + 4, quint32(offset));
        offset += records[k].second.size();
    }
    for (const auto& record : records)
        file += record.second;
    if (file.size() < 40)
        file.resize(40);
    return file;
}

} // namespace ShxFiles
