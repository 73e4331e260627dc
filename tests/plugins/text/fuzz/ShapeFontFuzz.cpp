// Fuzz harness for the SHX reader and shape interpreter (libFuzzer). Each
// input is read as a font file; every shape it yields is drawn, and the
// bytes are also drawn as one shape's definition in each kind of font.
// Build: CC=clang CXX=clang++ cmake -S . -B build-fuzz -DORBISK_FUZZ=ON
//        cmake --build build-fuzz --target fuzz_shapefont
// Run:   build-fuzz/fuzz/fuzz_shapefont -max_total_time=600 corpus/
#include "ShapeFont.h"

#include <QByteArray>
#include <cstdint>

namespace {
void DrawAll(const ShapeFont& font)
{
    for (const ShapeChar& shape : font.m_vShapes) {
        float height = 0;
        float width = 0;
        font.GetPolygon(shape.m_nNumber, height, width);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    ShapeFont file;
    file.Load(bytes, QStringLiteral("fuzz.shx"));
    DrawAll(file);
    for (int type : {ShapeFont::Shapes, ShapeFont::UniFont, ShapeFont::BigFont}) {
        ShapeFont font;
        font.m_nType = type;
        ShapeChar shape;
        shape.m_nNumber = 'X';
        for (char c : bytes)
            shape.m_vDefBytes.append(qint8(c));
        shape.m_nDefLength = shape.m_vDefBytes.size();
        font.m_vShapes.append(shape);
        // A second shape for the subshapes to call.
        shape.m_nNumber = 'Y';
        font.m_vShapes.append(shape);
        DrawAll(font);
    }
    return 0;
}
