#pragma once

#include "MarkShapeContainer.h"
#include "ModalAnswers.h"
#include "ProgramDirFixture.h"
#include "QRulerView.h"
#include "TQListViewEx.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSignalSpy>
#include <QStringList>
#include <memory>
#include <vector>
#include <ostream>

// A canvas of 824 x 624 pixels after a view reset, with the settings object,
// a field of 80 x 80 mm round the origin (so the field centre lands on
// (400, 300) and the field spans x 160..640, y 60..540) and modal answers.
class CanvasFixture : public ProgramDirFixture
{
protected:
    static const int kWidth = 824;
    static const int kHeight = 624;

    void SetUp() override;
    void TearDown() override;

    // A new canvas with the axis inversion given.
    void MakeView(bool invertX = false, bool invertY = false);
    MarkShapeContainer* Doc() const { return view->GetMarkTools(); }
    QPointF Window(QPointF document) const { return view->MirrorPos2WindPos(document); }
    QPoint WindowPixel(QPointF document) const { return Window(document).toPoint(); }

    // Synthetic mouse events on the canvas, in window pixels.
    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Move(QPoint to, Qt::MouseButtons held = Qt::NoButton);
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void Click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void RightClick(QPoint at);
    void DoubleClick(QPoint at);
    // Press, move in a few steps, release.
    void Drag(QPoint from, QPoint to);
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false);

    // The canvas as it paints now.
    QImage Grab() const;
    // Lines of today's operation log, without their time stamps.
    QStringList LogNotes() const;
    // Adds a record through the document only (no undo copy, no list row).
    MarkTool* Put(IMarkToolBase* tool);

    // Loads, as a host would hand it over, a document of one tool of every
    // built-in class and one stand-in text tool (installed first), each with
    // mark-edge off, fill-first on, is-mark off, show-simple off and its
    // second fill record enabled: fields that the history, the clipboard and
    // place mode must not lose. Returns the number of tools.
    int LoadExactDocument();
    // The document's object section as the file holds it.
    QString ObjectSection() const;
    // The lines of a tool's record up to the class's own lines.
    static QStringList BaseLines(IMarkToolBase* tool);

    ModalAnswers answers;
    std::unique_ptr<QRulerView> view;
};

// A synthetic mouse event sent to a widget, in its own pixels.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A modal box that another window opens while a button is held (a box a
// worker asks for is enough): it takes the mouse, so the release goes to it,
// and it is closed again.
void ABoxTakesTheRelease(Qt::MouseButton button = Qt::LeftButton);

// Where the release of a drag went: to a box that took the mouse, nowhere
// because the program hid the widget, or somewhere the widget never hears of.
enum class Lost { ToABox, ByHiding, Unseen };
const std::vector<Lost>& EveryLostRelease();
const char* LostName(Lost way);
// Takes the left release away from the widget, which is shown and active
// again afterwards; an unseen loss does nothing.
void LoseTheRelease(Lost way, QWidget& widget);

// Loads the stand-in text tool (module and class "Letterine") from the test
// plug-ins; FreeExternModules unloads it.
void InstallTextToolStandIn(const TempProgramDir& dir);

// Texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Colour helpers for pixel checks.
bool SameColour(QRgb pixel, const QColor& colour);
bool IsDark(QRgb pixel);
