#pragma once

#include "ShapeFont.h"

#include <QRectF>
#include <QStringList>
#include <QVector>

// The SHX fonts of the program's "Font/SHX" folder, loaded on first use and
// only read afterwards, and the layout of a string in one of them.
class ShapeFontManager
{
public:
    using Polylines = ShapeFont::Polylines;

    // Created, with its fonts loaded, on the first call.
    static ShapeFontManager* Instance();
    // Releases the instance; only while no other thread lays text out.
    static void Release();

    void InitFont();
    QStringList InstalledShapeFont() const;
    const QVector<ShapeFont>& Fonts() const { return m_vFonts; }

    // The text as one polyline list per drawn character, in the font's units,
    // set on a pen line from x = 0. The reference height becomes the font's
    // above value (it is left alone when no font has the name).
    void GenPolygonFrmString(const QString& text, const QString& fontName, float gap,
                             QVector<Polylines>& result, double& referenceHeight, float lineGap,
                             float charHeight) const;

    static void TransCharStartPos(Polylines& polylines, double dx, double dy);
    static void TransChar2Height(Polylines& polylines, float height, int above);
    static QRectF BoundRectange(const Polylines& polylines);
    static void ScaleChar(Polylines& polylines, double factor);
    static Polylines changeScale(const Polylines& polylines, double factor);

    static ShapeFontManager* m_instance;

private:
    ShapeFontManager() = default;

    QVector<ShapeFont> m_vFonts;
};
