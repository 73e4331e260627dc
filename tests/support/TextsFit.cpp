/*
 * Finds widget texts that their widgets cut off, by comparing the pixels each text needs with the
 * room the widget's style leaves it. CutTexts shows the window, lets events settle, runs Measure
 * over every visible descendant, and then repeats this with each tab and stack page made current.
 * Findings go into one map keyed by form and widget name, so a widget cut on several passes
 * appears once, with the latest cut found. Measure hands labels, buttons, spin boxes and plain
 * line edits to their own checks, each less the width that ancestors clip. ProgramInterfaceFont
 * puts the program's own font in place for the measuring and restores the previous application
 * font afterwards.
 */
#include "TextsFit.h"

#include "ProgramDir.h"
#include "StartupSequence.h"
#include "TempProgramDir.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QFile>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>

#include <cmath>

namespace {

const QString kFontFile = QStringLiteral("Font/TTF/wqy-zenhei.ttc");

// Widest line of a plain text as the widget's font draws it.
int PlainWidth(const QWidget& widget, const QString& text)
{
    // Each line is measured on its own: "ab\nabcd" needs the width of "abcd".
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, widget.fontMetrics().horizontalAdvance(line));
    return widest;
}

// A button draws "&x" as an underlined x and "&&" as one ampersand.
QString WithoutMnemonics(const QString& text)
{
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        // The character after an ampersand is kept and the ampersand dropped: "&Save" gives "Save"
        // and "A&&B" gives "A&B". A lone ampersand at the end fails i + 1 < size and stays.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

struct Cut
{
    QString text;
    int needs;
    int has;
};

bool LabelCuts(const QLabel& label, int clipped, Cut& cut)
{
    // Word-wrapped labels wrap instead of cutting, and labels showing a pixmap or movie show no
    // text, so only plain one-line text labels are checked.
    if (label.text().isEmpty() || label.wordWrap() || !label.pixmap(Qt::ReturnByValue).isNull() || label.movie())
        return false;
    // Rich text is laid out in a QTextDocument with no document margin, so markup tags add nothing
    // and only the drawn text's width counts.
    const bool rich = label.textFormat() == Qt::RichText
        || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    int needs = 0;
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setDocumentMargin(0);
        document.setHtml(label.text());
        needs = int(std::ceil(document.idealWidth()));
    } else {
        needs = PlainWidth(label, label.text());
    }
    // The room is the contents width less the label's margin on both sides and whatever ancestors
    // clip.
    int has = label.contentsRect().width() - 2 * label.margin() - clipped;
    int indent = label.indent();
    // A negative indent on a framed label means half the width of an "x", which is how QLabel
    // treats it.
    if (indent < 0 && label.frameWidth() > 0)
        indent = label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    // The indent only takes room when the text is aligned to the left or right.
    if (indent > 0 && (label.alignment() & (Qt::AlignLeft | Qt::AlignRight)))
        has -= indent;
    cut = {label.text(), needs, has};
    return needs > has;
}

bool ButtonCuts(const QAbstractButton& button, int clipped, Cut& cut)
{
    if (button.text().isEmpty())
        return false;
    const QString shown = WithoutMnemonics(button.text());
    int needs = button.fontMetrics().horizontalAdvance(shown);
    // An icon adds its own width plus a 4-pixel gap before the text.
    if (!button.icon().isNull())
        needs += button.iconSize().width() + 4;
    int has = 0;
    if (auto tool = qobject_cast<const QToolButton*>(&button)) {
        // An icon-only tool button draws no text, so it has nothing to cut. For other tool
        // buttons, the size hint below replaces the width counted above.
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return false;
        // A tool button's room follows its style's own margins; its size hint
        // is the text with exactly those.
        needs = tool->sizeHint().width();
        has = tool->width();
    } else {
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        option.icon = button.icon();
        option.iconSize = button.iconSize();
        // The style's contents rectangle gives the text's room. For check boxes and radio buttons
        // it leaves out the indicator, and a flat push button's flag can change the rectangle.
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox*>(&button))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton*>(&button))
            contents = QStyle::SE_RadioButtonContents;
        else if (auto push = qobject_cast<const QPushButton*>(&button); push && push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        has = button.style()->subElementRect(contents, &option, &button).width();
    }
    // The reported room is the one after clipping, the same figure the comparison uses.
    cut = {button.text(), needs, has - clipped};
    return needs > has - clipped;
}

// The room a line edit gives its text: its contents less the frame, the text
// margins, the fixed side margins of the line and the cursor.
int LineRoom(const QLineEdit& edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.contentsRect();
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    // Two pixels on each side of the line, plus the cursor's width, are taken from the room as
    // well.
    const int lineMargin = 2;
    const int cursor = edit.style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, &edit);
    return contents.width() - margins.left() - margins.right() - 2 * lineMargin - cursor;
}

// With group separators hidden, a value the locale writes as "1,000" is measured as "1000", as the
// box shows it.
QString WithoutGroups(const QLocale& locale, QString text, bool groupsShown)
{
    if (!groupsShown)
        text.remove(locale.groupSeparator());
    return text;
}

// The texts a spin box shows at either end of its range.
QStringList RangeTexts(const QAbstractSpinBox& box)
{
    QStringList values;
    QString prefix, suffix;
    if (auto spin = qobject_cast<const QSpinBox*>(&box)) {
        for (int v : {spin->minimum(), spin->maximum()}) {
            // Bases other than ten are written with QString::number, so a maximum of 255 in base
            // 16 is measured as "ff".
            values << (spin->displayIntegerBase() == 10
                           ? WithoutGroups(spin->locale(), spin->locale().toString(v), spin->isGroupSeparatorShown())
                           : QString::number(v, spin->displayIntegerBase()));
        }
        prefix = spin->prefix();
        suffix = spin->suffix();
    } else if (auto spin = qobject_cast<const QDoubleSpinBox*>(&box)) {
        for (double v : {spin->minimum(), spin->maximum()})
            values << WithoutGroups(spin->locale(), spin->locale().toString(v, 'f', spin->decimals()),
                                    spin->isGroupSeparatorShown());
        prefix = spin->prefix();
        suffix = spin->suffix();
    }
    QStringList texts;
    for (const QString& v : values)
        texts << prefix + v + suffix;
    // The special value text replaces the minimum's text, as the box shows it there: minimum 0
    // with "Off", maximum 500 and suffix " ms" gives "Off" and "500 ms".
    if (!texts.isEmpty() && !box.specialValueText().isEmpty())
        texts[0] = box.specialValueText();
    return texts;
}

QStringList ValidatorTexts(const QLineEdit& edit)
{
    const double bound = 1e15;  // an unbounded validator names no longest value
    QStringList texts;
    if (auto v = qobject_cast<const QIntValidator*>(edit.validator())) {
        // An int validator bounded by INT_MIN or INT_MAX counts as unbounded and gives no texts. A
        // double validator does so at 1e15 in size or beyond, and its decimals are capped at six.
        if (v->bottom() > INT_MIN && v->top() < INT_MAX)
            texts << edit.locale().toString(v->bottom()) << edit.locale().toString(v->top());
    } else if (auto v = qobject_cast<const QDoubleValidator*>(edit.validator())) {
        if (std::fabs(v->bottom()) < bound && std::fabs(v->top()) < bound)
            for (double x : {v->bottom(), v->top()})
                texts << edit.locale().toString(x, 'f', qMin(v->decimals(), 6));
    }
    return texts;
}

bool EntryCuts(const QLineEdit& edit, const QStringList& values, int clipped, Cut& cut)
{
    const int has = LineRoom(edit) - clipped;
    // The first value too wide is the one reported, and the values after it are not checked.
    for (const QString& value : values) {
        const int needs = edit.fontMetrics().horizontalAdvance(value);
        if (needs > has) {
            cut = {value, needs, has};
            return true;
        }
    }
    return false;
}

// How much of a widget's width its ancestors cut off: a child placed past
// its parent's edge shows only the part inside. A widget they hide whole
// (inside a parent of no height, say) shows nothing to cut: -1.
int ClippedWidth(const QWidget& widget, const QWidget& window)
{
    // The widget's rectangle in window coordinates is intersected with each ancestor up to the
    // window. For example, a widget 100 wide at x 250 inside a parent 300 wide keeps 50 pixels, so
    // 50 are clipped.
    QRect shown(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    for (const QWidget* parent = widget.parentWidget(); parent; parent = parent->parentWidget()) {
        shown &= QRect(parent == &window ? QPoint(0, 0) : parent->mapTo(&window, QPoint(0, 0)), parent->size());
        if (parent == &window)
            break;
    }
    if (shown.isEmpty())
        return -1;
    return widget.width() - shown.width();
}

void Settle()
{
    // Several passes are made, so that events posted while earlier ones were handled also run
    // before measuring.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void Measure(QWidget& window, const QMap<QString, QString>& longestValues, const QStringList& valueOnly,
             QMap<QString, QString>& cuts)
{
    const auto report = [&](const QWidget& widget, Cut cut) {
        // The key is form name/widget name. A later pass finding a cut under the same key replaces
        // the earlier line.
        const QString key = window.objectName() + QLatin1Char('/') + widget.objectName();
        cuts.insert(key, QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                             .arg(key, cut.text).arg(cut.needs).arg(cut.has));
    };
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Widgets on pages that are not current are hidden here; they are measured when CutTexts
        // makes their page current.
        if (!widget->isVisible())
            continue;
        Cut cut;
        const int clipped = ClippedWidth(*widget, window);
        if (clipped < 0)
            continue;
        if (auto label = qobject_cast<QLabel*>(widget)) {
            if (LabelCuts(*label, clipped, cut))
                report(*label, cut);
        } else if (auto button = qobject_cast<QAbstractButton*>(widget)) {
            if (ButtonCuts(*button, clipped, cut))
                report(*button, cut);
        } else if (auto box = qobject_cast<QAbstractSpinBox*>(widget)) {
            // A spin box is measured through its inner line edit. Boxes named in valueOnly are
            // measured only with the text they show now, not with their range ends.
            const QLineEdit* edit = box->findChild<QLineEdit*>();
            const QStringList values =
                valueOnly.contains(box->objectName()) ? QStringList{box->text()} : RangeTexts(*box);
            if (edit && EntryCuts(*edit, values, clipped, cut))
                report(*box, cut);
        } else if (auto edit = qobject_cast<QLineEdit*>(widget)) {
            // Line edits inside spin boxes and combo boxes are skipped, since spin boxes are
            // measured through their own branch above.
            if (qobject_cast<QAbstractSpinBox*>(edit->parentWidget())
                || qobject_cast<QComboBox*>(edit->parentWidget()))
                continue;
            QStringList values = ValidatorTexts(*edit);
            // The current text counts only in Normal echo mode, because the other modes do not
            // show the typed characters.
            if (edit->echoMode() == QLineEdit::Normal && !edit->text().isEmpty())
                values << edit->text();
            if (longestValues.contains(edit->objectName()))
                values << longestValues.value(edit->objectName());
            if (EntryCuts(*edit, values, clipped, cut))
                report(*edit, cut);
        }
    }
}

} // namespace

QStringList CutTexts(QWidget& window, const QMap<QString, QString>& longestValues, const QStringList& valueOnly)
{
    QMap<QString, QString> cuts;
    window.show();
    Settle();
    Measure(window, longestValues, valueOnly, cuts);
    // Hidden pages are laid out only when shown: show each one in turn.
    const auto eachPage = [&](auto* pages) {
        const int current = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            Settle();
            Measure(window, longestValues, valueOnly, cuts);
        }
        pages->setCurrentIndex(current);
    };
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>())
        eachPage(tabs);
    // A stack directly inside a tab widget is skipped, because cycling the tabs has already shown
    // each of its pages.
    for (QStackedWidget* stack : window.findChildren<QStackedWidget*>())
        if (!qobject_cast<QTabWidget*>(stack->parentWidget()))
            eachPage(stack);
    Settle();
    return cuts.values();
}

// The previous application font is taken before registration changes it. ProgramDir points at the
// temporary folder only while RegisterInterfaceFont runs, so it reads the font linked there, and
// the program's path is put back afterwards. Registration runs even when linking failed; IsLinked
// reports which case happened.
ProgramInterfaceFont::ProgramInterfaceFont(const TempProgramDir& dir)
    : m_dir(dir), m_previous(QApplication::font())
{
    m_linked = dir.linkBuilt(kFontFile);
    const QString programDir = ProgramDir::path();
    ProgramDir::setPath(dir.path());
    RegisterInterfaceFont();
    ProgramDir::setPath(programDir);
}

ProgramInterfaceFont::~ProgramInterfaceFont()
{
    QApplication::setFont(m_previous);
    // The linked font file is removed from the temporary program folder after the old font is
    // restored.
    QFile::remove(m_dir.filePath(kFontFile));
}

const QMap<QString, QStringList>& RightColumnValueOnlyBoxes()
{
    // The map is built once, on the first call. MotionWidget gets a Pos and a Move box for each of
    // axes 1 to 8, sixteen names in all.
    static const QMap<QString, QStringList> boxes = [] {
        QMap<QString, QStringList> map;
        map[QStringLiteral("MarkToolProperty")] = QStringList{
            QStringLiteral("doubleSpinBoxPosX"), QStringLiteral("doubleSpinBoxPosY"),
            QStringLiteral("doubleSpinBoxWidth"), QStringLiteral("doubleSpinBoxHeight"),
            QStringLiteral("doubleSpinBoxAngle")};
        for (int axis = 1; axis <= 8; ++axis)
            map[QStringLiteral("MotionWidget")] << QStringLiteral("doubleSpinBoxPos%1").arg(axis)
                                                << QStringLiteral("doubleSpinBoxMove%1").arg(axis);
        map[QStringLiteral("MarkLayerParamForm")] = QStringList{QStringLiteral("doubleSpinBoxFre")};
        return map;
    }();
    return boxes;
}
