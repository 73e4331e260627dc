/*
 * Provides the shared canvas fixture and its helpers. SetUp prepares a temporary program
 * directory, log settings and system parameters, then builds a QRulerView of kWidth by kHeight,
 * and TearDown frees the view before the external modules. The input helpers build Qt mouse and
 * key events and deliver them synchronously, so the handlers have run when each call returns.
 * Other helpers save tools as text records, assemble a document section and read it back through
 * ReadDoc, and compare pixels of RGB32 grabs.
 */
#include "CanvasTestSupport.h"

#include "DialogRules.h"
#include "MarkToolCircle.h"
#include "MarkToolLine.h"
#include "MarkToolPoint.h"
#include "MarkToolRectangle.h"
#include "SystemParam.h"
#include "ToolFactory.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextStream>

void CanvasFixture::SetUp()
{
    ProgramDirFixture::SetUp();
    // Operation notes and parameter changes go to the day's log.
    ASSERT_TRUE(WriteFile("ini/uisetting.ini", "[LOG]\nOperator=1\nChangeParam=1\n"));
    SystemParam::Init();
    // Every right is granted; the rights test switches user management on.
    SystemParam::Instance()->SetEnableUserManager(false);
    SystemParam::Instance()->SetCanvas(80, 80, 0, 0);
    QRulerView::Init();
    // With this distance, one arrow key moves a selected tool by 0.01 mm, which the rights test
    // expects.
    QRulerView::SetKeyMoveDist(0.01);
    MakeView();
}

void CanvasFixture::TearDown()
{
    // The view, with any tools from loaded modules, goes before FreeExternModules.
    view.reset();
    FreeExternModules();
    QApplication::clipboard()->clear();
    ProgramDirFixture::TearDown();
}

// The invert flags are set before the new view is built. The old view is destroyed first, so two
// views never exist at once. ResetView follows resize, so the view is reset at the final window
// size.
void CanvasFixture::MakeView(bool invertX, bool invertY)
{
    SystemParam::Instance()->SetInvertX(invertX);
    SystemParam::Instance()->SetInvertY(invertY);
    view.reset();
    view = std::make_unique<QRulerView>();
    view->resize(kWidth, kHeight);
    view->ResetView();
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held, Qt::KeyboardModifiers modifiers)
{
    // The global position comes from mapToGlobal, so local and global positions agree. sendEvent
    // delivers the event at once, without the event queue.
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

// An application-modal box is activated and receives the release, so the canvas never sees it.
// After the reject, processEvents handles what the closing posts.
void ABoxTakesTheRelease(Qt::MouseButton button)
{
    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    box.resize(120, 80);
    DialogRules::Activate(box);
    SendMouse(&box, QEvent::MouseButtonRelease, QPoint(10, 10), button, Qt::NoButton);
    box.reject();
    QApplication::processEvents();
}

// The list is built once and shared by every caller.
const std::vector<Lost>& EveryLostRelease()
{
    static const std::vector<Lost> ways{Lost::ToABox, Lost::ByHiding, Lost::Unseen};
    return ways;
}

const char* LostName(Lost way)
{
    switch (way) {
    case Lost::ToABox: return "a box took the release";
    case Lost::ByHiding: return "the widget was hidden";
    case Lost::Unseen: return "the release was lost";
    }
    // This is reached only for a value outside the three enumerators.
    return "?";
}

// Lost::Unseen does nothing: the release is simply never sent.
void LoseTheRelease(Lost way, QWidget& widget)
{
    if (way == Lost::ToABox) {
        ABoxTakesTheRelease();
    } else if (way == Lost::ByHiding) {
        widget.hide();
        DialogRules::Activate(widget);
    }
}

void CanvasFixture::Press(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    SendMouse(view.get(), QEvent::MouseButtonPress, at, button, button, modifiers);
}

void CanvasFixture::Move(QPoint to, Qt::MouseButtons held)
{
    SendMouse(view.get(), QEvent::MouseMove, to, Qt::NoButton, held, Qt::NoModifier);
}

void CanvasFixture::Release(QPoint at, Qt::MouseButton button)
{
    SendMouse(view.get(), QEvent::MouseButtonRelease, at, button, Qt::NoButton, Qt::NoModifier);
}

void CanvasFixture::Click(QPoint at, Qt::KeyboardModifiers modifiers)
{
    Press(at, Qt::LeftButton, modifiers);
    Release(at);
}

void CanvasFixture::RightClick(QPoint at)
{
    Press(at, Qt::RightButton);
    Release(at, Qt::RightButton);
}

// The events follow Qt's order for a double click: press, release, double click, then release.
void CanvasFixture::DoubleClick(QPoint at)
{
    Click(at);
    SendMouse(view.get(), QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton,
              Qt::NoModifier);
    Release(at);
}

// The pointer first moves to the start with no button held, and the press follows. Four moves with
// the left button held cover the way in quarter steps; from (0, 0) to (40, 20) they reach (10, 5),
// (20, 10), (30, 15) and (40, 20).
void CanvasFixture::Drag(QPoint from, QPoint to)
{
    Move(from);
    Press(from);
    const int steps = 4;
    for (int i = 1; i <= steps; ++i)
        Move(from + (to - from) * i / steps, Qt::LeftButton);
    Release(to);
}

void CanvasFixture::Key(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(view.get(), &event);
}

// Converting to RGB32 lets grabs be compared pixel for pixel with images drawn in that format.
QImage CanvasFixture::Grab() const
{
    return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QStringList CanvasFixture::LogNotes() const
{
    const QString folder = QString::fromUtf8("日志文件");
    QStringList notes;
    // Files are taken in name order and SoftError.log is skipped. Each line loses its leading time
    // stamp.
    const QStringList files = QDir(dir.filePath(folder)).entryList({"*.log"}, QDir::Files, QDir::Name);
    const QRegularExpression stamp("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}:");
    for (const QString& file : files) {
        if (file == "SoftError.log")
            continue;
        for (QString line : QString::fromUtf8(ReadFile(folder + "/" + file)).split('\n', Qt::SkipEmptyParts))
            notes << line.remove(stamp);
    }
    return notes;
}

MarkTool* CanvasFixture::Put(IMarkToolBase* tool)
{
    auto* record = new MarkTool(tool);
    Doc()->AddMarkTool(record);
    return record;
}

namespace {
// Empty lines are dropped, so line indexes count only non-empty lines.
QStringList RecordLines(IMarkToolBase* tool)
{
    QString text;
    QTextStream stream(&text);
    tool->Save(stream);
    stream.flush();
    return text.split('\n', Qt::SkipEmptyParts);
}

// Lines of a record before its fill records: "TOOL_BEG", class, module, two
// versions, angle, layer, mark-edge, fill-first and the fill count.
const int kLinesBeforeFills = 10;
const int kLinesPerFill = 7;
}

QStringList CanvasFixture::BaseLines(IMarkToolBase* tool)
{
    const QStringList lines = RecordLines(tool);
    // The fill count is the tenth line. With 3 fills, 10 + 7 × 3 + 3 = 34 lines are kept. If that
    // line is missing, the count reads 0 and 13 lines are kept.
    const int fills = lines.value(kLinesBeforeFills - 1).toInt();
    return lines.mid(0, kLinesBeforeFills + kLinesPerFill * fills + 3);
}

int CanvasFixture::LoadExactDocument()
{
    // Five tools are built with layers 1 to 5 and the same fills, in which only record 2 is
    // enabled.
    InstallTextToolStandIn(dir);
    QVector<IMarkToolBase*> tools = {
        new MarkToolPoint(-20, -20),
        new MarkToolLine({QPointF(-10, -10), QPointF(0, -5), QPointF(5, -12)}),
        new MarkToolCircle(QPointF(10, 10), 5, 3, 30, 300),
        new MarkToolRectangle(-30, 10, 12, 8),
        CreateToolInstanceClass("Letterine", "Letterine"),
    };
    QVector<FillParam> fills(3);
    fills[1].m_bEnable = true;
    fills[1].m_dbDistance = 0.5;
    fills[1].m_dbAngle = 30;
    fills[1].m_nLayer = 3;
    QString section = "MarkShapeBeg\n";
    for (int i = 0; i < tools.size(); ++i) {
        IMarkToolBase* tool = tools[i];
        tool->SetLayerNumber(i + 1);
        tool->SetFillParam(fills, false, true, false);
        QStringList lines = RecordLines(tool);
        // With 3 fills this is index 10 + 21 + 1 = 32, which is overwritten with 0 in each record.
        const int isMark = kLinesBeforeFills + kLinesPerFill * fills.size() + 1;
        lines[isMark] = "0";
        section += lines.join('\n') + '\n';
        // The written tool is deleted; the document holds the tools that ReadDoc builds from the
        // text.
        delete tool;
    }
    section += "MarkShapeEnd\n";
    EXPECT_TRUE(view->ReadDoc(section, "exact"));
    EXPECT_EQ(Doc()->Size(), tools.size());
    return Doc()->Size();
}

QString CanvasFixture::ObjectSection() const
{
    QString text;
    QTextStream stream(&text);
    Doc()->Save(stream);
    stream.flush();
    return text;
}

void InstallTextToolStandIn(const TempProgramDir& dir)
{
    QDir().mkpath(dir.filePath("MarkTools"));
    const QString built = QStringLiteral(ORBISK_TEXT_TOOL_PLUGIN);
    const QString target = dir.filePath("MarkTools/libLetterine.so");
    // QFile::copy fails if the target already exists. The failure is not fatal, and
    // LoadExternToolModules still runs.
    if (!QFile::copy(built, target))
        ADD_FAILURE() << "cannot install " << built.toStdString();
    LoadExternToolModules();
}

bool SameColour(QRgb pixel, const QColor& colour)
{
    // Alpha is not compared.
    return qRed(pixel) == colour.red() && qGreen(pixel) == colour.green() && qBlue(pixel) == colour.blue();
}

bool IsDark(QRgb pixel)
{
    // qGray weighs the three channels; below 80 of 255 counts as dark.
    return qGray(pixel) < 80;
}
