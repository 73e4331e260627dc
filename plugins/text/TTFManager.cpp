/*
 * Loads TrueType fonts through FreeType and turns text into glyph polylines. InitTTFManager builds
 * the single instance, and Discover lists fonts through fontconfig, including the program's
 * Font/TTF folder, opening one face per family-and-style key. GetTTFPoly loads each character's
 * glyph, flattens its outline with GenFTOutlinePoly and places the glyphs left to right along a
 * pen position. The static mutex FaceLock is held by GetTTFPoly, LineHeight and the destructor
 * while they use faces.
 */
#include "TTFManager.h"

#include "GeometryHelpers.h"
#include "IMarkToolBase.h"
#include "ProgramDir.h"

#include <cmath>
#include <fontconfig/fontconfig.h>

TTFManager* TTFManager::m_hInstance = nullptr;

namespace {
const int kBoldStrength = 32;
const int kGlyphGap = 32;
// This is the x shift per unit of y: a point at y = 1000 moves right by 346.
const double kItalicSlant = 0.346;

enum PointKind { OnCurve, Conic, Cubic };

PointKind KindOf(char tag)
{
    // Any tag that is neither on-curve nor conic is treated as cubic.
    switch (FT_CURVE_TAG(tag)) {
    case FT_CURVE_TAG_ON: return OnCurve;
    case FT_CURVE_TAG_CONIC: return Conic;
    default: return Cubic;
    }
}

QPointF PointOf(const FT_Vector& v)
{
    return QPointF(v.x, v.y);
}

// Integer midpoint, rounded toward zero as the outline's integers divide.
QPointF MidPoint(const FT_Vector& a, const FT_Vector& b)
{
    return QPointF((a.x + b.x) / 2, (a.y + b.y) / 2);
}

// Appends one contour, points first to last inclusive, wrapping around at both ends. On-curve
// points go in as they are. Each conic point is fitted with BezierFit between its neighbours,
// where a conic neighbour stands for the implied on-curve midpoint between the two.
void AppendContour(const FT_Outline& outline, int first, int last, QVector<QPointF>& line)
{
    for (int j = first; j <= last; ++j) {
        const int prev = j == first ? last : j - 1;
        const int next = j == last ? first : j + 1;
        const FT_Vector* pts = outline.points;
        const PointKind kind = KindOf(outline.tags[j]);
        if (kind == OnCurve) {
            line.append(PointOf(pts[j]));
            continue;
        }
        if (kind == Cubic)
            continue;  // a cubic arc is left to its chord
        QVector<QPointF> control;
        const PointKind before = KindOf(outline.tags[prev]);
        const PointKind after = KindOf(outline.tags[next]);
        // A cubic neighbour adds nothing, so control may hold only two points.
        if (before == OnCurve)
            control.append(PointOf(pts[prev]));
        else if (before == Conic)
            control.append(MidPoint(pts[prev], pts[j]));
        control.append(PointOf(pts[j]));
        if (after == OnCurve)
            control.append(PointOf(pts[next]));
        else if (after == Conic)
            control.append(MidPoint(pts[next], pts[j]));
        QVector<QPointF> fitted;
        BezierFit(control, fitted);
        // The on-curve neighbours are (or will be) in the polyline already.
        if (before == OnCurve && !fitted.isEmpty())
            fitted.removeFirst();
        if (after == OnCurve && !fitted.isEmpty())
            fitted.removeLast();
        // A fitted start within 1 unit of the last point is dropped to avoid near-duplicate
        // points.
        if (!line.isEmpty() && !fitted.isEmpty() && DistancePP(fitted.first(), line.last()) < 1.0)
            fitted.removeFirst();
        line += fitted;
    }
}
}

TTFManager::TTFManager()
{
    FT_Init_FreeType(&m_hLibrary);
}

TTFManager::~TTFManager()
{
    // The face lock is held so that no glyph load runs while the library and its faces are freed.
    std::lock_guard<std::mutex> lock(FaceLock());
    if (m_hLibrary)
        FT_Done_FreeType(m_hLibrary);
}

void TTFManager::InitTTFManager()
{
    auto* manager = new TTFManager;
    // The new manager is filled before the old one is freed and replaced.
    manager->Discover();
    delete m_hInstance;
    m_hInstance = manager;
}

void TTFManager::ReleaseTTFManager()
{
    delete m_hInstance;
    m_hInstance = nullptr;
}

TTFManager* TTFManager::Instance()
{
    return m_hInstance;
}

std::mutex& TTFManager::FaceLock()
{
    static std::mutex lock;
    return lock;
}

bool TTFManager::IsTrueTypeFile(const QString& path)
{
    // Only the extension is checked, case-insensitively, so ".TTF" also counts.
    return path.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".ttc"), Qt::CaseInsensitive);
}

void TTFManager::Discover()
{
    if (!m_hLibrary)
        return;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_LANG, FC_FILE, FC_INDEX,
                                            FC_FT_FACE, static_cast<char*>(nullptr));
    const QByteArray folder = ProgramDir::filePath(QStringLiteral("Font/TTF/")).toUtf8();
    // The folder is added before listing, so its fonts appear alongside the system ones.
    FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folder.constData()));
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        FcChar8* style = nullptr;
        int index = 0;
        // Fonts missing any of file, family, style or index are skipped.
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch
            || FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch
            || FcPatternGetString(font, FC_STYLE, 0, &style) != FcResultMatch
            || FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch)
            continue;
        const QString path = QString::fromUtf8(reinterpret_cast<const char*>(file));
        if (!IsTrueTypeFile(path))
            continue;
        FT_Face face = nullptr;
        if (FT_New_Face(m_hLibrary, reinterpret_cast<const char*>(file), index, &face) != 0)
            continue;
        // The size is set once here; every later glyph load uses CharHeight at Dpi.
        FT_Set_Char_Size(face, 0, CharHeight, Dpi, Dpi);
        FontParams params;
        params.m_strPath = path;
        params.m_nIndex = index;
        params.m_strStyle = QString::fromUtf8(reinterpret_cast<const char*>(style));
        params.m_pFace = face;
        // For example, family "Sans" with style "Bold" gives the key "Sans Bold".
        const QString key =
            QString::fromUtf8(reinterpret_cast<const char*>(family)) + ' ' + params.m_strStyle;
        // The font listed later wins; nothing else holds the face it replaces.
        const auto existing = m_mapFonts.constFind(key);
        if (existing != m_mapFonts.constEnd())
            FT_Done_Face(existing->m_pFace);
        m_mapFonts.insert(key, params);
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
}

FT_Face TTFManager::GetFTFace(const QString& key) const
{
    const auto found = m_mapFonts.constFind(key);
    // An unknown key gives null, which GetTTFPoly and LineHeight treat as no font.
    return found == m_mapFonts.constEnd() ? nullptr : found->m_pFace;
}

double TTFManager::LineHeight(FT_Face face)
{
    if (!face || !face->size)
        return 0;
    std::lock_guard<std::mutex> lock(FaceLock());
    // FreeType gives this height in 26.6 fixed point, so 1024 means 16 pixels.
    return face->size->metrics.height;
}

bool PtEqual(const QPointF& a, const QPointF& b)
{
    // Compares to a tenth of a unit by truncation: 1.23 and 1.29 are equal, 1.29 and 1.31 are not,
    // and -0.05 equals 0.05.
    return std::trunc(a.x() * 10) == std::trunc(b.x() * 10)
        && std::trunc(a.y() * 10) == std::trunc(b.y() * 10);
}

// Turns an outline into closed polylines, one for each contour that has more than one point.
void GenFTOutlinePoly(const FT_Outline& outline, QVector<QVector<QPointF>>& polylines)
{
    polylines.clear();
    if (!outline.points || !outline.tags || !outline.contours)
        return;
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        // contours[c] is the last point index of contour c; the next contour starts right after
        // it.
        const int last = outline.contours[c];
        // An outline whose contour ends run backwards or past its points is
        // damaged; what follows cannot be trusted.
        if (last < first - 1 || last >= outline.n_points)
            return;
        // A single-point contour is skipped.
        if (last > first) {
            QVector<QPointF> line;
            AppendContour(outline, first, last, line);
            if (!line.isEmpty()) {
                // The polyline is closed unless its ends already match under PtEqual.
                if (!PtEqual(line.first(), line.last()))
                    line.append(line.first());
                polylines.append(line);
            }
        }
        first = last + 1;
    }
}

void GetTTFPoly(FT_Face face, const QString& text, Glyphs& result, bool autoSpacing, bool bold,
                bool italic)
{
    // The result gets one entry per UTF-16 unit, empty when a glyph fails, so indices line up with
    // the text.
    result.clear();
    if (!face)
        return;
    std::lock_guard<std::mutex> lock(TTFManager::FaceLock());
    double pen = 0;
    for (const QChar unit : text) {
        // Each unit is looked up on its own; a character the face lacks gives index 0.
        const FT_UInt index = FT_Get_Char_Index(face, unit.unicode());
        // A glyph that will not load leaves the slot as the last one left it.
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 || !face->glyph
            || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            result.append(QVector<QVector<QPointF>>());
            continue;
        }
        FT_GlyphSlot slot = face->glyph;
        const FT_Pos metricWidth = slot->metrics.width;
        const FT_Pos advance = slot->advance.x;
        if (bold)
            FT_Outline_Embolden(&slot->outline, kBoldStrength);
        QVector<QVector<QPointF>> polylines;
        GenFTOutlinePoly(slot->outline, polylines);
        const QRectF box = IMarkToolBase::GetBoundRect(polylines);
        // The shift moves the glyph box's left edge to the pen: with pen 500 and box.x 40, the
        // shift is 460.
        const double shift = pen - box.x();
        for (QVector<QPointF>& line : polylines) {
            for (QPointF& p : line)
                p.setX(p.x() + shift + (italic ? p.y() * kItalicSlant : 0.0));
        }
        // Without autoSpacing, glyphs abut by their ink width. With it, a space advances by its
        // advance plus the gap, and other glyphs by their metric width plus the gap: a width of
        // 600 moves the pen by 632.
        if (!autoSpacing)
            pen += box.width();
        else if (unit == QLatin1Char(' '))
            pen += advance + kGlyphGap;
        else
            pen += metricWidth + kGlyphGap;
        result.append(polylines);
    }
}
