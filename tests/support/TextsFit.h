#pragma once

#include <QFont>
#include <QMap>
#include <QString>
#include <QStringList>

class QWidget;
class TempProgramDir;

// The texts of a shown window that its widgets cut: every visible label,
// button and check box whose text is wider than the room its widget gives
// it, and every entry field too narrow for its longest valid value (the
// range of a spin box, the range of a numeric validator, or the value a
// caller names for a field by object name). Each tab and stack page is
// shown in turn, so hidden pages are measured too. One line per cut text:
// the form, the widget, the text and the pixels it needs and has.
// Spin boxes named in valueOnly need show only the value they hold: those
// whose range their panel's fixed width cannot hold.
QStringList CutTexts(QWidget& window, const QMap<QString, QString>& longestValues = {},
                     const QStringList& valueOnly = {});

// Number boxes of the main window's right-hand column whose ranges do not fit
// the widths their panels are fixed at (the object panel's 250 pixels with
// two boxes a row, the jog panel's 230 with two boxes and two buttons, the
// layer panel's column beside its captions), by form: they must show the
// values they hold, not their ranges' ends.
const QMap<QString, QStringList>& RightColumnValueOnlyBoxes();

// The interface font of the program for this object's lifetime: start-up's
// own step, on the CJK font the build links into a program directory (here
// the given one). The application font before it comes back after.
class ProgramInterfaceFont
{
public:
    explicit ProgramInterfaceFont(const TempProgramDir& dir);
    ~ProgramInterfaceFont();
    ProgramInterfaceFont(const ProgramInterfaceFont&) = delete;
    ProgramInterfaceFont& operator=(const ProgramInterfaceFont&) = delete;

    bool IsLinked() const { return m_linked; }

private:
    const TempProgramDir& m_dir;
    QFont m_previous;
    bool m_linked = false;
};
