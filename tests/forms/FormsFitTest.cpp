/*
 * Checks that, with the program's interface font in place, no text on any generated form is cut
 * off, and that the cut-text walk finds each kind of cut text. A suite fixture makes a temporary
 * program directory and the font from it once for all tests. Each form in the ORBISK_ALL_FORMS
 * list is set up on a fresh widget of the type its setupUi takes, and CutTexts reports every text
 * that does not fit, prefixed by its object-name path.
 */
#include "AllForms.h"
#include "QStringPrinter.h"
#include "TempProgramDir.h"
#include "TextsFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>

namespace {

// The widget a generated form is set up on: the type its setupUi takes.
template <class Form, class Host> Host* HostOf(void (Form::*)(Host*));

// HostOf is only declared; it appears solely inside decltype, where deduction from the pointer to
// setupUi yields the host type without any call. The third argument to CutTexts is looked up by
// the host's object name after setupUi has run.
template <class Form> QStringList CutTextsOfForm()
{
    using Host = std::remove_pointer_t<decltype(HostOf(&Form::setupUi))>;
    Host host;
    Form form;
    form.setupUi(&host);
    return CutTexts(host, {}, RightColumnValueOnlyBoxes().value(host.objectName()));
}

// The program's interface font, as start-up sets it from the program
// directory's CJK font.
class ProgramFonts : public ::testing::Test
{
protected:
    // Built once for the whole suite; the font is made from the directory, so the directory is
    // created first.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<TempProgramDir>();
        s_font = std::make_unique<ProgramInterfaceFont>(*s_dir);
    }
    // Released in reverse order, the font before the directory it was made from.
    static void TearDownTestSuite()
    {
        s_font.reset();
        s_dir.reset();
    }

    static std::unique_ptr<TempProgramDir> s_dir;
    static std::unique_ptr<ProgramInterfaceFont> s_font;
};
std::unique_ptr<TempProgramDir> ProgramFonts::s_dir;
std::unique_ptr<ProgramInterfaceFont> ProgramFonts::s_font;

} // namespace

TEST_F(ProgramFonts, EveryFormShowsItsWholeTexts)
{
    // Stops early when the font is not linked or the application font is not 10 points, since
    // every width check depends on both.
    ASSERT_TRUE(s_font->IsLinked());
    ASSERT_EQ(QFontInfo(QApplication::font()).pointSize(), 10);
    QStringList cuts;
    int forms = 0;
// Each form named in ORBISK_ALL_FORMS expands to one collection and one count; requiring more than
// 90 catches a list that expanded to little or nothing.
#define ORBISK_FORM(name) \
    cuts << CutTextsOfForm<Ui::name>(); \
    ++forms;
    ORBISK_ALL_FORMS
#undef ORBISK_FORM
    EXPECT_GT(forms, 90);
    // Comparing the joined list with an empty string prints every cut text at once when the check
    // fails.
    EXPECT_EQ(cuts.join(QLatin1Char('\n')), QString());
}

// The walk itself: each kind of cut text is found, on a current page and
// on one the window does not show at first, and a text with room is not.
TEST_F(ProgramFonts, CutTextsAreFoundWhereverTheyAre)
{
    struct Case
    {
        const char* what;
        std::function<QWidget*(QWidget& page)> make;
        int width;
        bool cut;
        // Left edge of the widget; 320 plus width 300 reaches 620, past the 400-pixel tab widget,
        // so even a wide label counts as cut.
        int x = 10;
    };
    const Case cases[] = {
        {"label", [](QWidget& p) { return new QLabel(QStringLiteral("RedSpeedmm/s"), &p); }, 40, true},
        {"label with room", [](QWidget& p) { return new QLabel(QStringLiteral("RedSpeedmm/s"), &p); }, 300, false},
        {"label past its page's edge", [](QWidget& p) { return new QLabel(QStringLiteral("RedSpeedmm/s"), &p); },
         300, true, 320},
        {"check box", [](QWidget& p) { return new QCheckBox(QStringLiteral("MO-Enable"), &p); }, 40, true},
        {"address field",
         [](QWidget& p) { return new QLineEdit(QStringLiteral("192.168.5.200"), &p); }, 60, true},
        {"spin box range",
         [](QWidget& p) {
             auto box = new QDoubleSpinBox(&p);
             box->setRange(0, 10000000);
             return box;
         },
         60, true},
    };
    // With hiddenPage the first tab stays current, so the page holding the widget is not shown and
    // must still be walked.
    for (bool hiddenPage : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (hiddenPage ? " on a hidden page" : ""));
            QWidget window;
            window.setObjectName(QStringLiteral("Window"));
            auto tabs = new QTabWidget(&window);
            tabs->resize(400, 200);
            tabs->addTab(new QWidget, QStringLiteral("first"));
            auto page = new QWidget;
            tabs->addTab(page, QStringLiteral("second"));
            tabs->setCurrentIndex(hiddenPage ? 0 : 1);
            QWidget* widget = c.make(*page);
            widget->setObjectName(QStringLiteral("widget"));
            widget->setGeometry(c.x, 10, c.width, 30);
            const QStringList cuts = CutTexts(window);
            EXPECT_EQ(cuts.size(), c.cut ? 1 : 0) << cuts.join(QLatin1Char('\n')).toStdString();
            if (c.cut && !cuts.isEmpty()) {
                // The report begins with the object-name path from the window down to the widget.
                EXPECT_TRUE(cuts[0].startsWith(QStringLiteral("Window/widget:"))) << cuts[0].toStdString();
            }
        }
    }
}
