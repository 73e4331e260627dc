/*
 * Builds the fixtures for the text tests on top of the marking fixture. SetUp copies two TrueType
 * faces into the program folder's TTF directory, creates the TrueType manager once, reloads the
 * SHX fonts and pins the text clock at kNow; TearDown undoes the clock and font state before the
 * base fixture runs its own teardown. LoadedPluginFixture adds the modal-answer seam and a loaded
 * plug-in, and its teardown order matters: canvases are cleared before the plug-in modules are
 * freed, and the seam is removed before the text fixture tears down. The free helpers measure and
 * merge polylines for outline checks.
 */
#include "TextTestSupport.h"

#include "ModalSeam.h"
#include "ShapeFontManager.h"
#include "TTFManager.h"
#include "TextClock.h"
#include "ToolFactory.h"

#include <QFile>
#include <QTextStream>

// Keys are family plus style, the form under which the TrueType manager offers faces; a bare
// family name finds no face.
const char* const kSansKey = "DejaVu Sans Book";
const char* const kBoldKey = "DejaVu Sans Bold";
const QDateTime TextFixture::kNow(QDate(2024, 12, 14), QTime(4, 31, 0));

void TextFixture::SetUp()
{
    MarkingFixture::SetUp();
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORBISK_FONT_DIR "/") + face,
                                dir.filePath(QStringLiteral("Font/TTF/") + face)))
            << face;
    }
    // Built once: opening every face Fontconfig lists is the slow part, and
    // the faces stay usable after the first test's folder is gone.
    if (!TTFManager::Instance())
        TTFManager::InitTTFManager();
    // Releasing here drops shape fonts loaded from an earlier test's folder, so the next load
    // starts from this test's folders.
    ShapeFontManager::Release();
    TextClock::SetSource([] { return kNow; });
}

void TextFixture::TearDown()
{
    TextClock::SetSource(nullptr);
    ShapeFontManager::Release();
    MarkingFixture::TearDown();
}

void TextFixture::InstallShx(const QString& fileName, const QByteArray& content)
{
    ASSERT_TRUE(WriteFile("Font/SHX/" + fileName, content));
    // Release followed by Instance forces the reload now, so tools built afterwards see the new
    // file.
    ShapeFontManager::Release();
    ShapeFontManager::Instance();
}

std::unique_ptr<Letterine> TextFixture::TtfText(const QString& text, double x, double y)
{
    auto tool = std::make_unique<Letterine>(x, y);
    tool->m_TTFFontName = kSansKey;
    tool->m_Text.SetStaticText(text);
    // UpdateText(true) builds the outlines and edges at once, so callers can inspect the geometry
    // without drawing.
    tool->UpdateText(true);
    return tool;
}

std::unique_ptr<Letterine> TextFixture::ShxText(const QString& font, const QString& text)
{
    auto tool = std::make_unique<Letterine>();
    tool->m_FontType = TextFontType_SHX;
    tool->m_SHXFontName = font;
    tool->m_Text.SetStaticText(text);
    tool->UpdateText(true);
    return tool;
}

QStringList TextFixture::BodyLines(IMarkToolBase& tool)
{
    return RecordBody(tool);
}

void LoadedPluginFixture::SetUp()
{
    TextFixture::SetUp();
    ModalSeam::Install(&answers);
}

void LoadedPluginFixture::TearDown()
{
    // Canvases go before FreeExternModules because their documents are saved and read through the
    // plug-in.
    views.clear();
    FreeExternModules();
    ModalSeam::Install(nullptr);
    TextFixture::TearDown();
}

void LoadedPluginFixture::LoadPlugin()
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORBISK_LETTERINE_PLUGIN), dir.filePath("MarkTools/libLetterine.so")));
    LoadExternToolModules();
}

QRulerView* LoadedPluginFixture::NewView(const QString& name)
{
    views.push_back(std::make_unique<QRulerView>());
    views.back()->SetFileName(name);
    return views.back().get();
}

std::unique_ptr<Letterine> TextFixture::ReadTool(const QStringList& linesAfterModule)
{
    auto tool = std::make_unique<Letterine>();
    ReadAfterModule(*tool, linesAfterModule);
    return tool;
}

QRectF Box(const PolylineSet& lines)
{
    return IMarkToolBase::GetBoundRect(lines);
}

QRectF Box(const Glyphs& glyphs)
{
    return IMarkToolBase::GetBoundRect(glyphs);
}

int PointCount(const PolylineSet& lines)
{
    int count = 0;
    for (const auto& line : lines)
        count += line.size();
    return count;
}

PolylineSet Flatten(const Glyphs& glyphs)
{
    PolylineSet lines;
    for (const auto& glyph : glyphs)
        lines += glyph;
    return lines;
}
