// The serial-number, date and time parts, stepped and read at the moments
// the text clock gives, and their record lines.
#include "DateVar.h"
#include "SerialNumberVar.h"
#include "TQText.h"
#include "TextClock.h"
#include "TimeVar.h"

#include <QTextStream>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QDate kDay(2024, 12, 13);  // a Friday

// Builds a moment on kDay unless another date is given, so most cases spell out only the time.
QDateTime At(int hour, int minute, int second = 0, QDate date = kDay)
{
    return QDateTime(date, QTime(hour, minute, second));
}

class ClockTest : public ::testing::Test
{
protected:
    // Clears the clock source so no fixed moment outlasts the test.
    void TearDown() override { TextClock::SetSource(nullptr); }
    static void SetClock(const QDateTime& now)
    {
        // The lambda holds its own copy of the moment, so the clock stays at it until the source
        // is replaced.
        TextClock::SetSource([now] { return now; });
    }
};

// A part read back from its record lines (class-name line first).
template <typename Part>
std::unique_ptr<Part> Read(const QString& lines)
{
    // QTextStream needs a non-const string, so it reads from a copy.
    QString copy = lines;
    QTextStream in(&copy, QIODevice::ReadOnly);
    // Read picks the concrete part from the class-name line; ownership moves to the result only
    // when the part is the requested type, otherwise the unique_ptr frees it and null is returned.
    std::unique_ptr<TQTextVar> part(TQTextVar::Read(in));
    auto* typed = dynamic_cast<Part*>(part.get());
    if (typed)
        part.release();
    return std::unique_ptr<Part>(typed);
}

using SerialSetUp = std::function<void(SerialNumberVar&)>;

TEST_F(ClockTest, SerialNumbersStepFormatWrapSkipAndReset)
{
    struct Step {
        QDateTime at;
        QString text;  // the current text after the step
        bool ok;
    };
    struct Case {
        const char* what;
        SerialSetUp setUp;
        QDateTime lastUpdate;  // unset: never stepped
        std::vector<Step> steps;
    };
    const QDateTime never;
    // Each case sets fields on a fresh part, reads it back inside a text record with the given
    // last update, then steps at each moment; the expected text is the value after that step. For
    // example, pattern *04* with current 3 steps to 4, which is padded to 0004 and matches, so 5
    // is taken.
    const Case cases[] = {
        {"defaults: 1, then 2, four characters", nullptr, never,
         {{At(9, 0), "0001", true}, {At(9, 1), "0002", true}}},
        {"past the end back to the start",
         [](SerialNumberVar& s) { s.m_nStart = 5; s.m_nEnd = 7; s.m_nCurrent = 7; }, never,
         {{At(9, 0), "0005", true}}},
        {"a negative step counts down, below zero to the start",
         [](SerialNumberVar& s) { s.m_nStart = 3; s.m_nCurrent = 1; s.m_nStep = -1; }, never,
         {{At(9, 0), "0000", true}, {At(9, 1), "0003", true}}},
        {"hexadecimal, capitals",
         [](SerialNumberVar& s) { s.m_nNumberSystem = 2; s.m_nCurrent = 254; }, never,
         {{At(9, 0), "00FF", true}}},
        {"hexadecimal, small letters",
         [](SerialNumberVar& s) { s.m_nNumberSystem = 3; s.m_nCurrent = 254; }, never,
         {{At(9, 0), "00ff", true}}},
        {"octal too long for two characters shows the highest digit",
         [](SerialNumberVar& s) { s.m_nNumberSystem = 1; s.m_nCurrent = 63; s.m_nFixLength = 2; }, never,
         {{At(9, 0), "77", true}}},
        {"the default digit table",
         [](SerialNumberVar& s) { s.m_nNumberSystem = 4; s.m_nCurrent = 254; s.m_bFixSize = false; }, never,
         {{At(9, 0), "FF", true}}},
        {"a table of three digits",
         [](SerialNumberVar& s) {
             // The step takes 4 to 5, which is 12 in base three and is written with the table as
             // BC; with fixed size off, nothing pads it.
             s.m_nNumberSystem = 4;
             s.m_DigitTable = {{0, "A"}, {1, "B"}, {2, "C"}};
             s.m_bFixSize = false;
             s.m_nCurrent = 4;
         },
         never, {{At(9, 0), "BC", true}}},
        {"a table of one digit pads an empty text",
         [](SerialNumberVar& s) { s.m_nNumberSystem = 4; s.m_DigitTable = {{0, "A"}}; }, never,
         {{At(9, 0), "0000", true}}},
        {"padded text meets the pattern",
         [](SerialNumberVar& s) { s.m_bSkip = true; s.m_SkipPatterns = QStringList{"*04*"}; s.m_nCurrent = 3; }, never,
         {{At(9, 0), "0005", true}}},
        {"every value skipped: 1 to 1001 tested, the step fails one further",
         [](SerialNumberVar& s) { s.m_bSkip = true; s.m_SkipPatterns = QStringList{"*0*"}; }, never,
         {{At(9, 0), "1002", false}}},
        {"a step of 0 on a skipped number fails",
         [](SerialNumberVar& s) { s.m_nStep = 0; s.m_nCurrent = 13; s.m_bSkip = true; s.m_SkipPatterns = QStringList{"0013"}; }, never,
         {{At(9, 0), "0013", false}}},
        {"a reset time passed since the last step: back to the start, no step added",
         [](SerialNumberVar& s) {
             // The stored update at 7:59:30 lies before the 8:00 reset and the step at 8:00:10
             // after it, so the value returns to the start of 100 without adding the step; the
             // step a minute later is an ordinary one, to 101.
             s.m_nStart = 100; s.m_nCurrent = 120;
             s.m_ResetEnabled[1] = true; s.m_ResetTimes[1] = QTime(8, 0);
         },
         At(7, 59, 30), {{At(8, 0, 10), "0100", true}, {At(8, 1), "0101", true}}},
        {"stored last update before the reset time, stepped after it",
         [](SerialNumberVar& s) {
             // Reset slot 0 at 8:00 falls between the stored 7:00 update and the 9:00 step, so the
             // value goes back to the default start and shows as 0000.
             s.m_nCurrent = 50; s.m_ResetEnabled[0] = true; s.m_ResetTimes[0] = QTime(8, 0);
         },
         At(7, 0), {{At(9, 0), "0000", true}}},
        {"stored last update after the reset time",
         [](SerialNumberVar& s) {
             // The stored update at 8:30 is already past the reset time, so no reset falls in
             // between and 50 simply steps to 51.
             s.m_nCurrent = 50; s.m_ResetEnabled[0] = true; s.m_ResetTimes[0] = QTime(8, 0);
         },
         At(8, 30), {{At(9, 0), "0051", true}}},
        {"never stepped, a reset time of today passed",
         [](SerialNumberVar& s) {
             // With no stored update, a reset time earlier today than the step still counts as
             // passed.
             s.m_nCurrent = 50; s.m_ResetEnabled[2] = true; s.m_ResetTimes[2] = QTime(8, 0);
         },
         never, {{At(9, 0), "0000", true}}},
        {"a reset time that passed on an earlier day",
         [](SerialNumberVar& s) {
             // The 8:00 that passed yesterday, after the update two days back, does not reset;
             // today's 8:00 has not yet come at 7:00, so 50 steps to 51.
             s.m_nCurrent = 50; s.m_ResetEnabled[0] = true; s.m_ResetTimes[0] = QTime(8, 0);
         },
         At(9, 0, 0, kDay.addDays(-2)), {{At(7, 0), "0051", true}}},
        {"a disabled slot never resets",
         [](SerialNumberVar& s) { s.m_nCurrent = 50; s.m_ResetTimes[0] = QTime(8, 0); }, never,
         {{At(9, 0), "0051", true}}},
    };
    // When every candidate is skipped, the step stops after testing 1 to 1001, reports false and
    // leaves the value one further on, as in the *0* case that ends at 1002.
    for (const Case& c : cases) {
        SerialNumberVar serial;
        if (c.setUp)
            c.setUp(serial);
        // As a stored record has it: var flag, static text, last update,
        // one part.
        QString block = QStringLiteral("1\nText\n%1\n1\n").arg(TQText::FormatLastUpdate(c.lastUpdate))
                        + serial.Saved();
        QTextStream in(&block, QIODevice::ReadOnly);
        TQText text;
        ASSERT_TRUE(text.Read(in)) << c.what;
        for (const Step& step : c.steps) {
            SetClock(step.at);
            // Next steps every part at the clock's moment, and the last update becomes that moment
            // even when the step fails.
            EXPECT_EQ(text.Next(nullptr), step.ok) << c.what;
            EXPECT_EQ(text.GetCurrent(nullptr), step.text) << c.what;
            EXPECT_EQ(text.GetLastUpdate(), step.at) << c.what;
        }
    }
}

TEST(SerialNumber, SkipPatterns)
{
    struct Case {
        QStringList patterns;
        std::vector<int> skipped;
        std::vector<int> kept;
    };
    // Patterns must match the whole text, with * standing for any run of characters: *4* matches
    // anywhere, 13* a prefix, *3 a suffix and a bare 13 only 13 itself. Blank patterns, patterns
    // with a space and patterns made only of asterisks match nothing.
    const Case cases[] = {
        {{"*4*", "13"}, {4, 14, 40, 45, 49, 104, 13}, {3, 130, 5, 31}},
        {{"13*"}, {13, 130, 135, 139}, {113, 3, 31}},
        {{"*3"}, {3, 13, 2023}, {30, 31}},
        {{"   ", "* *", "**"}, {}, {0, 1, 44}},
        {{"*"}, {}, {0, 1, 44}},
    };
    for (const Case& c : cases) {
        SerialNumberVar serial;
        // Fixed size is off so the bare number is compared; with padding on, 13 would be tested as
        // 0013.
        serial.m_bFixSize = false;
        serial.m_bSkip = true;
        serial.m_SkipPatterns = c.patterns;
        for (int n : c.skipped)
            EXPECT_FALSE(serial.IsLegal(quint64(n))) << c.patterns.join(' ').toStdString() << " " << n;
        for (int n : c.kept)
            EXPECT_TRUE(serial.IsLegal(quint64(n))) << c.patterns.join(' ').toStdString() << " " << n;
        serial.m_bSkip = false;
        for (int n : c.skipped)
            EXPECT_TRUE(serial.IsLegal(quint64(n))) << "the skip flag off passes everything";
    }
    // The static overload tests one text against one pattern: a lone * does not match even the
    // text *, and letters must agree in case.
    EXPECT_FALSE(SerialNumberVar::IsLegal("*", "*"));
    EXPECT_TRUE(SerialNumberVar::IsLegal("ab", "AB")) << "case counts";
}

TEST(SerialNumber, TheRecordKeepsSixtyFourBitValuesAndTheDigitTable)
{
    SerialNumberVar source;
    source.m_nStart = 5000000000ULL;
    source.m_nCurrent = 18446744073709551615ULL;
    source.m_nEnd = 99999999999ULL;
    source.m_nStep = -7;
    source.m_nNumberSystem = 4;
    for (int i = 0; i < 20; ++i)
        source.m_DigitTable.insert(i, SerialNumberVar::GetDefaultValue(i));
    source.m_nDigitCount = 20;
    source.m_ResetEnabled = {false, true, false};
    source.m_ResetTimes = {QTime(1, 2, 3), QTime(23, 59, 58), QTime(12, 0)};
    source.m_bSkip = true;
    source.m_SkipPatterns = QStringList{"*4*", "13"};
    source.m_nMarkCount = 7;
    const auto read = Read<SerialNumberVar>(source.Saved());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Saved(), source.Saved());
    EXPECT_EQ(read->m_nStart, source.m_nStart);
    EXPECT_EQ(read->m_nCurrent, source.m_nCurrent);
    // GetDefaultValue leaves a letter out, so index 17 is H and index 18 is J, and indexes past
    // the last letter give ?.
    EXPECT_EQ(read->m_DigitTable.size(), 20);
    EXPECT_EQ(read->m_nDigitCount, 16) << "not stored";
    EXPECT_EQ(read->m_DigitTable.value(17), "H");
    EXPECT_EQ(read->m_DigitTable.value(18), "J");
    EXPECT_EQ(SerialNumberVar::GetDefaultValue(33), "Z");
    EXPECT_EQ(SerialNumberVar::GetDefaultValue(34), "?");
}

TEST(SerialNumber, AResetCountOtherThanThreeKeepsTheFirstThreeSlots)
{
    SerialNumberVar source;
    source.m_SkipPatterns = QStringList{"x"};
    source.m_bSkip = true;
    const QString three = source.Saved();
    // Five groups: the last two are read past, the patterns after them kept.
    QString five = three;
    // The reset block is a slot count followed by four lines per slot: the enabled flag, then
    // hour, minute and second. The replacement makes five slots with slot 0 on at 1:02:03, and
    // slots 3 and 4 on but read past.
    five.replace("\n3\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n",
                 "\n5\n1\n1\n2\n3\n0\n0\n0\n0\n0\n0\n0\n0\n1\n9\n9\n9\n1\n8\n8\n8\n");
    ASSERT_NE(five, three);
    auto read = Read<SerialNumberVar>(five);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->m_ResetEnabled, (QVector<bool>{true, false, false}));
    EXPECT_EQ(read->m_ResetTimes[0], QTime(1, 2, 3));
    EXPECT_EQ(read->m_SkipPatterns, QStringList{"x"});
    // One group: the missing slots off at midnight.
    QString one = three;
    one.replace("\n3\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n", "\n1\n1\n6\n0\n0\n");
    read = Read<SerialNumberVar>(one);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->m_ResetEnabled, (QVector<bool>{true, false, false}));
    EXPECT_EQ(read->m_ResetTimes, (QVector<QTime>{QTime(6, 0), QTime(0, 0), QTime(0, 0)}));
    EXPECT_EQ(read->m_SkipPatterns, QStringList{"x"});
}

TEST_F(ClockTest, DatesAndTimesFollowTheClock)
{
    struct Case {
        const char* what;
        QDateTime now;
        bool isDate;
        int kind;
        bool userDefine;
        QString text;
    };
    const QDate friday(2024, 12, 13);
    // Kinds for dates: 0 year, 1 two-digit year, 2 month, 3 ISO week, 5 day of the year, 6
    // weekday. Kinds for times: 0 hour of 24, 1 hour of 12, 2 minute, 7 second; an unknown kind
    // gives an empty text. The user-defined flag takes table entries, which can differ from the
    // plain form: the weekday shows 5 plain but 05 from the table, and a year beyond the table
    // falls back to the number.
    const Case cases[] = {
        {"2050 is beyond the year table", At(10, 0, 0, QDate(2050, 6, 1)), true, 0, true, "2050"},
        {"two-digit 2050", At(10, 0, 0, QDate(2050, 6, 1)), true, 1, true, "50"},
        {"two-digit 2024 from the table", At(10, 0, 0, friday), true, 1, true, "24"},
        {"day 366 of a leap year", At(10, 0, 0, QDate(2024, 12, 31)), true, 5, true, "366"},
        {"day 5 of the year, plain", At(10, 0, 0, QDate(2024, 1, 5)), true, 5, false, "005"},
        {"Friday, plain", At(10, 0, 0, friday), true, 6, false, "5"},
        {"Friday from the table", At(10, 0, 0, friday), true, 6, true, "05"},
        {"ISO week of 30 December 2024", At(10, 0, 0, QDate(2024, 12, 30)), true, 3, false, "01"},
        {"month", At(10, 0, 0, friday), true, 2, false, "12"},
        {"a kind that does not exist", At(10, 0, 0, friday), true, 9, true, ""},
        {"12-hour clock after midnight", At(0, 10), false, 1, false, "12"},
        {"12-hour clock at noon, table", At(12, 30), false, 1, true, "12"},
        {"12-hour clock at half past one", At(13, 30), false, 1, false, "01"},
        {"12-hour clock at half past one, table", At(13, 30), false, 1, true, "01"},
        {"24-hour clock", At(13, 30), false, 0, false, "13"},
        {"minute", At(13, 7), false, 2, false, "07"},
        {"kind 7 is the second", At(13, 7, 42), false, 7, true, "42"},
    };
    for (const Case& c : cases) {
        SetClock(c.now);
        std::unique_ptr<TQTextVar> part;
        if (c.isDate) {
            auto* date = new DateVar;
            date->m_nKind = c.kind;
            date->m_bUserDefine = c.userDefine;
            part.reset(date);
        } else {
            auto* time = new TimeVar;
            time->m_nKind = c.kind;
            time->m_bUserDefine = c.userDefine;
            part.reset(time);
        }
        // The current text and GetNext at the same moment must agree, and GetNext reports success
        // even for an unknown kind.
        EXPECT_EQ(part->GetCurText(nullptr), c.text) << c.what;
        bool ok = false;
        EXPECT_EQ(part->GetNext(QDateTime(), c.now, nullptr, ok), c.text) << c.what;
        EXPECT_TRUE(ok) << c.what;
    }
}

TEST_F(ClockTest, DateAndTimeRecords)
{
    SetClock(At(10, 0, 0, QDate(2024, 3, 9)));
    DateVar date;
    // These line counts fix the size of a default record, so adding or dropping a field or a table
    // entry breaks them.
    EXPECT_EQ(date.Saved().count('\n'), 1 + 3 + 7 + 2 * 589);
    TimeVar time;
    EXPECT_EQ(time.Saved().count('\n'), 1 + 3 + 4 + 2 * 158);

    date.m_nKind = 2;
    date.m_bUserDefine = true;
    // Padding spaces and an empty entry both survive the round trip: the saved texts match, and
    // GetCurText returns the entries as they were stored.
    date.m_Tables[2][3] = "  March  ";
    date.m_Tables[4][9] = "";
    const auto readDate = Read<DateVar>(date.Saved());
    ASSERT_TRUE(readDate);
    EXPECT_EQ(readDate->Saved(), date.Saved());
    EXPECT_EQ(readDate->GetCurText(nullptr), "  March  ");
    readDate->m_nKind = 4;
    EXPECT_EQ(readDate->GetCurText(nullptr), "") << "an empty entry is an empty text";

    time.m_nKind = 7;
    const auto readTime = Read<TimeVar>(time.Saved());
    ASSERT_TRUE(readTime);
    EXPECT_EQ(readTime->Saved(), time.Saved());
    EXPECT_EQ(readTime->m_nKind, 7);

    // Malformed fields fall back: the kind is 0, and with no tables read the user-defined form has
    // nothing to use, so the plain year from the clock shows.
    const auto odd = Read<DateVar>("DateVar\nabc\n1\n0\n");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->m_nKind, 0);
    EXPECT_TRUE(odd->m_bUserDefine);
    EXPECT_TRUE(odd->m_Tables.isEmpty());
    EXPECT_EQ(odd->GetCurText(nullptr), "2024") << "no tables: the plain form";
}

} // namespace
