/*
 * Loads each readable .shx file in the program's Font/SHX folder once into a singleton, and lays
 * strings out as one polyline list per character. Instance builds and fills the fonts under a
 * mutex that Release also takes. GenPolygonFrmString moves a pen through the text: spaces, tabs
 * and line breaks only move it, and every other character's outline is fetched from the matching
 * font, optionally scaled about its own centre to the wanted height, then moved to the pen.
 */
#include "ShapeFontManager.h"

#include "IMarkToolBase.h"
#include "ProgramDir.h"

#include <QDir>
#include <mutex>

ShapeFontManager* ShapeFontManager::m_instance = nullptr;

namespace {
std::mutex& InstanceMutex()
{
    static std::mutex mutex;
    return mutex;
}
}

ShapeFontManager* ShapeFontManager::Instance()
{
    std::lock_guard<std::mutex> lock(InstanceMutex());
    if (!m_instance) {
        m_instance = new ShapeFontManager;
        m_instance->InitFont();
    }
    return m_instance;
}

void ShapeFontManager::Release()
{
    std::lock_guard<std::mutex> lock(InstanceMutex());
    delete m_instance;
    m_instance = nullptr;
}

void ShapeFontManager::InitFont()
{
    m_vFonts.clear();
    const QString folder = ProgramDir::filePath(QStringLiteral("Font/SHX"));
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
    for (const QString& name : files) {
        if (!name.endsWith(QLatin1String(".shx"), Qt::CaseInsensitive))
            continue;
        ShapeFont font;
        if (!font.Load(folder + '/' + name))
            continue;
        // Drops the four-character extension, so "txt.shx" is listed as "txt".
        font.m_strName = name.left(name.size() - 4);
        m_vFonts.append(font);
    }
}

QStringList ShapeFontManager::InstalledShapeFont() const
{
    QStringList names;
    for (const ShapeFont& font : m_vFonts)
        names << font.m_strName;
    return names;
}

void ShapeFontManager::GenPolygonFrmString(const QString& text, const QString& fontName, float gap,
                                           QVector<Polylines>& result, double& referenceHeight,
                                           float lineGap, float charHeight) const
{
    // The earlier result's points are written over, not fresh memory.
    ShapePointPool pool;
    // Reclaim empties the list, so the result holds only this text's characters.
    pool.Reclaim(result);
    QString lines = text;
    // One newline per CRLF; otherwise '\r' and '\n' would each start a new line.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    float x = 0;
    float y = 0;
    // Each font whose name matches, ignoring case, lays out the whole text, and the pen carries on
    // from the previous font.
    for (const ShapeFont& font : m_vFonts) {
        if (font.m_strName.compare(fontName, Qt::CaseInsensitive) != 0)
            continue;
        referenceHeight = font.m_nAbove;
        // A space is twice above plus below, plus the gap: with above 49 and below 0 that is 98 +
        // gap.
        const float blank = float(2 * (font.m_nAbove + font.m_nBelow));
        for (const QChar unit : lines) {
            if (unit == QLatin1Char(' ')) {
                x += gap + blank;
            } else if (unit == QLatin1Char('\r') || unit == QLatin1Char('\n')) {
                x = 0;
                y = y - float(font.m_nAbove) - lineGap;
            } else if (unit == QLatin1Char('\t')) {
                // A tab is sixteen times above plus below, 784 for above 49.
                x += 16 * float(font.m_nAbove + font.m_nBelow);
            } else {
                float height = 0;
                float width = 0;
                Polylines polylines = font.GetPolygon(unit, height, width, &pool);
                // A character without an outline adds no entry and leaves the pen where it is.
                if (polylines.isEmpty())
                    continue;
                if (charHeight > 0)
                    TransChar2Height(polylines, charHeight, font.m_nAbove);
                TransCharStartPos(polylines, x, y);
                x += width + gap;
                result.append(polylines);
            }
        }
    }
}

void ShapeFontManager::TransCharStartPos(Polylines& polylines, double dx, double dy)
{
    for (QVector<QPointF>& line : polylines) {
        for (QPointF& p : line)
            p += QPointF(dx, dy);
    }
}

void ShapeFontManager::TransChar2Height(Polylines& polylines, float height, int above)
{
    if (above <= 0)
        return;
    // The scale turns the font's above value into the wanted height: height 10 over above 49 gives
    // about 0.204.
    const float k = height / float(above);
    const QPointF c = BoundRectange(polylines).center();
    for (QVector<QPointF>& line : polylines) {
        for (QPointF& p : line)
            p = QPointF(float(c.x() + k * (p.x() - c.x())), float(c.y() + k * (p.y() - c.y())));
    }
}

QRectF ShapeFontManager::BoundRectange(const Polylines& polylines)
{
    return IMarkToolBase::GetBoundRect(polylines);
}

void ShapeFontManager::ScaleChar(Polylines& polylines, double factor)
{
    for (QVector<QPointF>& line : polylines) {
        for (QPointF& p : line)
            p *= factor;
    }
}

ShapeFontManager::Polylines ShapeFontManager::changeScale(const Polylines& polylines, double factor)
{
    Polylines copy = polylines;
    // A negative factor becomes its reciprocal, so -2 scales by -0.5.
    ScaleChar(copy, factor < 0 ? 1.0 / factor : factor);
    return copy;
}
