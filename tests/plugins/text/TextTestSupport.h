#pragma once

#include "Letterine.h"
#include "MarkingTestSupport.h"
#include "ModalAnswers.h"
#include "QRulerView.h"
#include "ShxFiles.h"

#include <QDateTime>
#include <QStringList>
#include <memory>
#include <vector>

// The DejaVu faces every TrueType test uses, and where the tests copy them.
extern const char* const kSansKey;
extern const char* const kBoldKey;

// A program directory with settings, the recording card, the two DejaVu
// faces in "Font/TTF/" (the TrueType manager built on it) and an empty SHX
// folder; the text clock stands still at a known moment.
class TextFixture : public MarkingFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the font file into "Font/SHX" and reloads the SHX fonts.
    void InstallShx(const QString& fileName, const QByteArray& content);

    // A straight TrueType text tool, its outlines and edges built.
    std::unique_ptr<Letterine> TtfText(const QString& text, double x = 0, double y = 0);
    std::unique_ptr<Letterine> ShxText(const QString& font, const QString& text);

    // The tool's body lines (between the base lines and "TOOL_END").
    static QStringList BodyLines(IMarkToolBase& tool);
    // A Letterine read from a record's lines after the class and module lines.
    static std::unique_ptr<Letterine> ReadTool(const QStringList& linesAfterModule);

    static const QDateTime kNow;
};

// The built plug-in loaded through the host's loader from the program
// directory, modal boxes answered, and canvases whose documents are saved
// and read through the plug-in; every canvas goes before the plug-in does.
class LoadedPluginFixture : public TextFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Copies the built plug-in into "MarkTools" and loads it.
    void LoadPlugin();

public:
    QRulerView* NewView(const QString& name);

    ModalAnswers answers;
    std::vector<std::unique_ptr<QRulerView>> views;
};

// Outline and edge helpers.
QRectF Box(const PolylineSet& lines);
QRectF Box(const Glyphs& glyphs);
int PointCount(const PolylineSet& lines);
PolylineSet Flatten(const Glyphs& glyphs);
