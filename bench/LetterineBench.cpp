// The text tool's costs: TrueType outlines of 200 characters, 1000 SHX
// characters of octant arcs (laid out alone, and as a text object regenerated
// after its text changed), and one marking pass of a document of 100 text
// objects that step before they mark and save the document after each step.
// BM_SyncOnly times the hundred file-system syncs of those saves alone, so
// their share of the pass is BM_SyncOnly / BM_DocumentPass.

#include "BenchMain.h"
#include "ConstTextVar.h"
#include "FakeMarkCard.h"
#include "IOOutputSet.h"
#include "LayerData.h"
#include "Letterine.h"
#include "MarkCardInstance.h"
#include "MarkShapeContainer.h"
#include "ProgramDir.h"
#include "QRulerView.h"
#include "ShapeFontManager.h"
#include "SystemParam.h"
#include "TTFManager.h"
#include "TempProgramDir.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <deque>
#include <memory>
#include <unistd.h>

namespace {

const char* const kSansKey = "DejaVu Sans Book";

// One program directory for the whole run: fonts, settings, the recording card.
struct Environment
{
    Environment()
    {
        ProgramDir::setPath(dir.path());
        QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                    dir.filePath("Font/TTF/DejaVuSans.ttf"));
        dir.writeFile("Font/SHX/arcs.shx", ArcFont());
        dir.writeFile("ini/IOUsed.ini", "[OUTPUT]\n");
        SystemParam::Init();
        SystemParam* settings = SystemParam::Instance();
        settings->SetCanvas(200, 200, 0, 0);
        settings->EndPointType = 1;
        settings->SetBufLoop(false);
        settings->SetEnableLayLaser(false);
        IOOutputSet::Instance()->Read();
        LayerData::InitLayerData();
        TTFManager::InitTTFManager();
        ShapeFontManager::Instance();
        card.recordPolylines = false;
        MarkCardInstance::SetMarkCardInstance(&card);
        card.OpenCard();
    }
    ~Environment()
    {
        card.CloseCard();
        MarkCardInstance::SetMarkCardInstance(nullptr);
    }

    // Shapes 'a' to 'z', each a full counter-clockwise octant circle of
    // radius 20 units, then a step right.
    static QByteArray ArcFont()
    {
        QByteArray file("AutoCAD-86 shapes 1.0\r\n\x1a");
        file.resize(30);
        const int count = 26;
        auto put16 = [&file](int at, int value) {
            file[at] = char(value & 0xFF);
            file[at + 1] = char(value >> 8);
        };
        const QByteArray definition("\x0a\x14\x00\x80\x00", 5);  // arc r 20, octants 0x00; vector 0x80; end
        put16(28, count);
        file.resize(30 + 4 * count);
        QByteArray records;
        for (int k = 0; k < count; ++k) {
            const QByteArray record = QByteArray(1, char('a' + k)) + '\0' + definition;
            put16(30 + 4 * k, 'a' + k);
            put16(32 + 4 * k, record.size());
            records += record;
        }
        return file + records;
    }

    TempProgramDir dir;
    FakeMarkCard card;
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

QString Repeated(const QString& pattern, int length)
{
    QString text;
    while (text.size() < length)
        text += pattern;
    return text.left(length);
}

void BM_TrueType200Characters(benchmark::State& state)
{
    Env();
    FT_Face face = TTFManager::Instance()->GetFTFace(kSansKey);
    const QString text = Repeated("The quick brown fox 0123456789 ", 200);
    Glyphs glyphs;
    for (auto _ : state) {
        GetTTFPoly(face, text, glyphs, true, false, false);
        benchmark::DoNotOptimize(glyphs.size());
    }
}
BENCHMARK(BM_TrueType200Characters)->Unit(benchmark::kMillisecond);

void BM_Shx1000ArcCharacters(benchmark::State& state)
{
    Env();
    const QString text = Repeated("abcdefghijklmnopqrstuvwxyz", 1000);
    QVector<ShapeFont::Polylines> result;
    for (auto _ : state) {
        double height = 0;
        ShapeFontManager::Instance()->GenPolygonFrmString(text, "arcs", 0, result, height, 0, 0);
        benchmark::DoNotOptimize(result.size());
    }
    state.counters["characters"] = result.size();
}
BENCHMARK(BM_Shx1000ArcCharacters)->Unit(benchmark::kMillisecond);

// A text object of those characters takes a changed text, outlines and edges
// together, and the canvas asks for its bounds. With the argument 0 nothing
// else keeps its earlier outlines (a marking step); with 16 an undo history
// keeps a copy of the object after each change, as an operator's edit leaves.
void BM_ShxTextObject1000ArcCharacters(benchmark::State& state)
{
    Env();
    const int copies = int(state.range(0));
    const QString texts[2] = {Repeated("abcdefghijklmnopqrstuvwxyz", 1000),
                              Repeated("zyxwvutsrqponmlkjihgfedcba", 1000)};
    Letterine tool(0, 0);
    tool.SetFontType(TextFontType_SHX);
    tool.Edit([](Letterine& t) { t.m_SHXFontName = QStringLiteral("arcs"); });
    std::deque<std::unique_ptr<IMarkToolBase>> history;
    const auto change = [&](const QString& text) {
        tool.Edit([&text](Letterine& t) { t.m_Text.SetStaticText(text); });
        tool.UpdateText(false);
        benchmark::DoNotOptimize(tool.BoundRect());
        if (copies == 0)
            return;
        history.emplace_back(tool.CloneExact());
        if (int(history.size()) > copies)
            history.pop_front();
    };
    // Edited before: it has had outlines replaced.
    for (int k = 0; k < std::max(2, copies); ++k)
        change(texts[k % 2]);
    int turn = 0;
    for (auto _ : state)
        change(texts[turn++ % 2]);
    int characters = 0;
    tool.Inspect([&characters](const Letterine& t) { characters = t.m_TextPolys.size(); });
    if (characters != 1000)
        state.SkipWithError("the text object does not hold its 1000 characters");
    state.counters["characters"] = characters;
}
BENCHMARK(BM_ShxTextObject1000ArcCharacters)->ArgName("kept")->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_DocumentPass(benchmark::State& state)
{
    Environment& env = Env();
    QRulerView view;
    view.SetFileName("bench");
    MarkShapeContainer& doc = *view.GetMarkTools();
    for (int i = 0; i < 100; ++i) {
        auto* tool = new Letterine(-90 + (i % 10) * 18, -90 + (i / 10) * 18);
        tool->m_TTFFontName = kSansKey;
        tool->m_Height = 2;
        tool->m_Text.SetVarText(true);
        tool->m_Text.AddTextVar(TQTextProxy(new ConstTextVar(QString("Text%1").arg(i, 6, 10, QChar('0')))));
        tool->setMarkShapeContainer(&doc);
        tool->UpdateText(true);
        doc.AddMarkTool(new MarkTool(tool));
    }
    LayerParamEx layers;
    for (auto _ : state) {
        env.card.SetMarkStaus(MarkStatus_Marking);
        env.card.SetMarkType(MarkType_Work);
        const bool ok = doc.StartMark(false, false, &layers);
        env.card.SetMarkStaus(MarkStatus_Stop);
        if (!ok)
            state.SkipWithError("the pass failed");
    }
}
BENCHMARK(BM_DocumentPass)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SyncOnly(benchmark::State& state)
{
    Env();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            ::sync();
    }
}
BENCHMARK(BM_SyncOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
