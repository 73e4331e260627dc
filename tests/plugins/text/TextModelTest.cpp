// The variable-text model: the part list, a step, the current text, the
// stored block, and a part that follows another object's text.
#include "ConstTextVar.h"
#include "MarkToolPoint.h"
#include "PrevTextVar.h"
#include "TQText.h"
#include "TextClock.h"
#include "TextTestSupport.h"

#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// A part whose step fails, counting its steps.
class FailingPart : public ConstTextVar
{
public:
    explicit FailingPart(int* steps) : ConstTextVar(QStringLiteral("F")), m_pSteps(steps) {}
    QString GetNext(const QDateTime&, const QDateTime&, MarkShapeContainer*, bool& ok) override
    {
        // The counter lives outside the part, so clones count into the same int.
        ++*m_pSteps;
        ok = false;
        return QString();
    }
    // Clones share the counter so steps taken on copies are still counted.
    TQTextVar* Clone() const override { return new FailingPart(m_pSteps); }

private:
    int* m_pSteps;
};

TQTextProxy Const(const QString& text)
{
    return TQTextProxy(new ConstTextVar(text));
}

QStringList Names(const TQText& text)
{
    QStringList names;
    // The names have the form "Text:a", built from each constant part's text.
    for (int i = 0; i < text.Size(); ++i)
        names << text[i]->GetName();
    return names;
}

TQText ThreeParts()
{
    TQText text;
    text.SetVarText(true);
    text.AddTextVar(Const("a"));
    text.AddTextVar(Const("b"));
    text.AddTextVar(Const("c"));
    return text;
}

TQText SavedAndRead(const TQText& source, bool* whole = nullptr)
{
    QString block;
    QTextStream out(&block);
    source.Save(out);
    // Flushing puts every written line into the block before the read stream opens it.
    out.flush();
    QTextStream in(&block, QIODevice::ReadOnly);
    TQText read;
    // whole receives Read's result, false when the block was cut short.
    const bool ok = read.Read(in);
    if (whole)
        *whole = ok;
    return read;
}

class TextModelTest : public TextFixture
{
};

TEST_F(TextModelTest, PartListOperationsAsATable)
{
    struct Case {
        const char* what;
        std::function<void(TQText&)> change;
        QStringList names;
    };
    const QStringList abc = {"Text:a", "Text:b", "Text:c"};
    // Inserts clamp out-of-range positions to the ends. Swaps and removes with an out-of-range
    // index, or a swap of one index with itself, leave the list unchanged.
    const Case cases[] = {
        {"insert at -5 goes first", [](TQText& t) { t.InsertTextVar(-5, Const("x")); },
         {"Text:x", "Text:a", "Text:b", "Text:c"}},
        {"insert at Size()+3 appends", [](TQText& t) { t.InsertTextVar(t.Size() + 3, Const("x")); },
         {"Text:a", "Text:b", "Text:c", "Text:x"}},
        {"an empty handle adds nothing", [](TQText& t) { t.AddTextVar(TQTextProxy(nullptr)); }, abc},
        {"swap (1, 1)", [](TQText& t) { t.ChangeIndex(1, 1); }, abc},
        {"swap (-1, 0)", [](TQText& t) { t.ChangeIndex(-1, 0); }, abc},
        {"swap (0, Size())", [](TQText& t) { t.ChangeIndex(0, t.Size()); }, abc},
        {"swap (0, 2)", [](TQText& t) { t.ChangeIndex(0, 2); }, {"Text:c", "Text:b", "Text:a"}},
        {"remove -1 and 3", [](TQText& t) { t.RemoveAt(-1); t.RemoveAt(3); }, abc},
        {"remove 1", [](TQText& t) { t.RemoveAt(1); }, {"Text:a", "Text:c"}},
    };
    for (const Case& c : cases) {
        TQText text = ThreeParts();
        c.change(text);
        EXPECT_EQ(Names(text), c.names) << c.what;
    }
}

TEST_F(TextModelTest, CurrentTextAndStep)
{
    struct Case {
        const char* what;
        bool var;
        QVector<QString> parts;
        QString current;
    };
    const Case cases[] = {
        {"var on, no parts", true, {}, ""},
        {"var off shows the static text over its parts", false, {"a", "b"}, "Text"},
        {"three parts joined with nothing between", true, {"A-", "42", "-Z"}, "A-42-Z"},
    };
    for (const Case& c : cases) {
        TQText text;
        text.SetVarText(c.var);
        for (const QString& part : c.parts)
            text.AddTextVar(Const(part));
        // With var off the static text "Text" shows and the parts are not consulted.
        EXPECT_EQ(text.GetCurrent(nullptr), c.current) << c.what;
        // The last update stays invalid until the first Next, then takes the fixture clock's kNow.
        EXPECT_FALSE(text.GetLastUpdate().isValid()) << c.what;
        EXPECT_TRUE(text.Next(nullptr)) << c.what;
        EXPECT_EQ(text.GetLastUpdate(), kNow) << c.what;
    }
}

TEST_F(TextModelTest, AFailingPartFailsTheStepButEveryPartSteps)
{
    int steps = 0;
    TQText text;
    text.SetVarText(true);
    text.AddTextVar(TQTextProxy(new FailingPart(&steps)));
    text.AddTextVar(TQTextProxy(new FailingPart(&steps)));
    // Next fails, yet both parts step and the update time is still recorded.
    EXPECT_FALSE(text.Next(nullptr));
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(text.GetLastUpdate(), kNow);

    text.SetVarText(false);
    EXPECT_TRUE(text.Next(nullptr));
    EXPECT_EQ(steps, 2) << "a static text asks no part";
}

TEST_F(TextModelTest, SaveAndReadKeepEverythingToTheSecond)
{
    TQText text;
    text.SetVarText(true);
    text.SetStaticText("  spaced static  ");
    text.AddTextVar(Const("  padded  "));
    text.AddTextVar(TQTextProxy(new PrevTextVar(3)));
    // The clock carries 890 ms, and the saved line keeps whole seconds only, so the read time is
    // 05:06:07.
    TextClock::SetSource([] { return QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7, 890)); });
    text.Next(nullptr);

    const TQText read = SavedAndRead(text);
    EXPECT_TRUE(read.IsVarText());
    EXPECT_EQ(read.GetStaticText(), "  spaced static  ");
    EXPECT_EQ(read.GetLastUpdate(), QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7)));
    EXPECT_EQ(Names(read), (QStringList{"Text:padded", "PrevText"}));
    // operator-> gives the part behind the handle, and Names has already shown it is a PrevText.
    EXPECT_EQ(static_cast<const PrevTextVar*>(read[1].operator->())->GetIndex(), 3);
}

TEST_F(TextModelTest, TheLastUpdateLineIsFixedEnglishWhateverTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString line = TQText::FormatLastUpdate(kNow);
    const QDateTime back = TQText::ParseLastUpdate(line);
    // The locale is restored before any check, so a failing check cannot leave German as the
    // default for later tests.
    QLocale::setDefault(before);
    EXPECT_EQ(line, "Sat Dec 14 04:31:00 2024");
    EXPECT_EQ(back, kNow);
    EXPECT_EQ(TQText::FormatLastUpdate(QDateTime(QDate(2024, 12, 4), QTime(1, 2, 3))),
              "Wed Dec 4 01:02:03 2024");
    EXPECT_FALSE(TQText::ParseLastUpdate("").isValid());
    EXPECT_FALSE(TQText::ParseLastUpdate("yesterday").isValid());
}

TEST_F(TextModelTest, AStaticTextWithLineBreaksIsStoredOnOneLine)
{
    TQText text;
    text.SetStaticText("one\ntwo\r\nthree\rfour");
    // Each break becomes one space, with CR LF counting as a single break.
    EXPECT_EQ(text.GetStaticText(), "one two three four");
    EXPECT_EQ(SavedAndRead(text).GetStaticText(), "one two three four");
}

TEST_F(TextModelTest, AnUnknownPartEndsThePartListAndIsLogged)
{
    // The block declares three parts; reading stops at the unknown BlinkVar, so the part after it
    // is never read.
    QString block = Lines({"1", "static", "", "3", "ConstTextVar", "kept", "BlinkVar", "5",
                           "ConstTextVar", "dropped"});
    QTextStream in(&block, QIODevice::ReadOnly);
    TQText text;
    EXPECT_FALSE(text.Read(in));
    EXPECT_EQ(Names(text), QStringList{"Text:kept"});
    EXPECT_TRUE(ErrorLog().contains("BlinkVar")) << ErrorLog().toStdString();
}

TEST_F(TextModelTest, ACopyOwnsClonesOfTheParts)
{
    TQText source = ThreeParts();
    // Copying clones the parts, so editing or removing in the copy leaves the source intact.
    TQText copy = source;
    copy[0]->SetVarText(QString(), "changed");
    copy.RemoveAt(2);
    EXPECT_EQ(Names(source), (QStringList{"Text:a", "Text:b", "Text:c"}));
    EXPECT_EQ(Names(copy), (QStringList{"Text:changed", "Text:b"}));
}

TEST_F(TextModelTest, AnEarlierTextPartFollowsTheOtherToolsRunText)
{
    MarkShapeContainer doc;
    doc.AddMarkTool(new MarkTool(TtfText("first").release()));
    doc.AddMarkTool(new MarkTool(new MarkToolPoint(1, 1)));
    struct Case {
        int index;
        QString text;
    };
    // Index 0 is the TTF text tool; 1 is a point tool with no text; -1 and 2 are out of range. All
    // but 0 give an empty text while ok stays true.
    const Case cases[] = {{0, "first"}, {1, ""}, {-1, ""}, {2, ""}};
    for (const Case& c : cases) {
        PrevTextVar part(c.index);
        EXPECT_EQ(part.GetCurText(&doc), c.text) << c.index;
        bool ok = false;
        EXPECT_EQ(part.GetNext(QDateTime(), kNow, &doc, ok), c.text) << c.index;
        EXPECT_TRUE(ok);
    }
    // Without a document there is no other tool to follow.
    EXPECT_EQ(PrevTextVar(0).GetCurText(nullptr), "");

    auto* first = static_cast<Letterine*>(doc[0]->GetTool());
    first->Edit([](Letterine& t) { t.m_Text.SetStaticText("  second  "); });
    first->UpdateText(false);
    EXPECT_EQ(PrevTextVar(0).GetCurText(&doc), "second") << "the run text is trimmed";
    // Other blanks alone regenerate nothing (the font as the dialog left it).
    first->Edit([](Letterine& t) {
        t.m_Text.SetStaticText("second ");
        t.m_PrevFontName = t.m_TTFFontName;
    });
    first->UpdateText(false);
    // m_CurText keeps the earlier padded text, so the change to "second " was not taken up.
    first->Inspect([](const Letterine& t) { EXPECT_EQ(t.m_CurText, "  second  "); });
}

} // namespace
