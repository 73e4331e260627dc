#pragma once

#include "Glyphs.h"

#include <QMap>
#include <QPointF>
#include <QString>
#include <QVector>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

// One usable TrueType font: its file, the face index in the file, its
// style, and the face opened at the manager's fixed size.
struct FontParams
{
    QString m_strPath;
    int m_nIndex = 0;
    QString m_strStyle;
    FT_Face m_pFace = nullptr;
};

// The TrueType fonts the text tool offers: every ".ttf" and ".ttc" font that
// Fontconfig lists (the system's and the program's "Font/TTF/" folder), each
// opened once at 25 pixels per em, under the key "family style".
//
// FreeType faces are not thread-safe (a face has one glyph slot that every
// load overwrites), so every use of a face goes through the one face lock.
class TTFManager
{
public:
    // The font size every face is set to, in 26.6 points, and the resolution.
    static constexpr int CharHeight = 384;
    static constexpr int Dpi = 300;

    // Creates the manager (font discovery) and makes it the instance; a
    // previous instance is released.
    static void InitTTFManager();
    // Releases the instance; only while no face is in use.
    static void ReleaseTTFManager();
    static TTFManager* Instance();

    // The face under the key, or null.
    FT_Face GetFTFace(const QString& key) const;
    const QMap<QString, FontParams>* GetFontParams() const { return &m_mapFonts; }

    // Held while a face loads or converts glyphs or its metrics are read.
    static std::mutex& FaceLock();
    // The face's line height at the set size, in outline units (26.6).
    static double LineHeight(FT_Face face);
    // Only TrueType files and collections are offered.
    static bool IsTrueTypeFile(const QString& path);

    ~TTFManager();

private:
    TTFManager();
    void Discover();

    FT_Library m_hLibrary = nullptr;
    QMap<QString, FontParams> m_mapFonts;

    static TTFManager* m_hInstance;
};

// The text as outlines, one entry per UTF-16 code unit, in the face's 26.6
// pixel units with the baseline at y = 0. With automatic spacing the glyphs
// are set by their widths plus half a pixel; without it edge to edge.
void GetTTFPoly(FT_Face face, const QString& text, Glyphs& result, bool autoSpacing, bool bold,
                bool italic);
// One FreeType outline as closed polylines.
void GenFTOutlinePoly(const FT_Outline& outline, QVector<QVector<QPointF>>& polylines);
// Equal to a tenth of a unit, as the closing test of a polyline needs.
bool PtEqual(const QPointF& a, const QPointF& b);
