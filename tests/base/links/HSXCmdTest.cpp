/*
 * Tests the HSXCmd line format with a table of cases. IsHSXCmd decides whether a line is
 * recognised, and FromString parses it into type, name, tag, index and params. ToString writes a
 * record back as a line that both of them accept.
 */
#include "HSXCmd.h"

#include <gtest/gtest.h>

namespace {
// parses is the expected FromString result and recognised is the expected IsHSXCmd result. The
// other fields are compared only when parses is true.
struct ParseCase
{
    const char* what;
    QString line;
    bool parses;
    bool recognised;
    int type;
    QString name;
    int tag;
    int index;
    QStringList params;
};
}

TEST(HSXCmdTest, LinesAreRecognisedParsedOrRefused)
{
    // Recognising and parsing disagree here: a line without its final field parses but is not
    // recognised, while type 2 or a field that is not a number is recognised but refused. Params
    // split on commas and keep their blanks, and an empty field gives one empty string.
    const ParseCase cases[] = {
        {"plain", "TQU5000;0;Name;0;1;a,b;", true, true, 0, "Name", 0, 1, {"a", "b"}},
        {"without the final field", "TQU5000;0;Name;0;1;a,b", true, false, 0, "Name", 0, 1, {"a", "b"}},
        {"carriage return and line feed", "TQU5000;1;Name;7;-3;x;\r\n", true, true, 1, "Name", 7, -3, {"x"}},
        {"no parameters", "TQU5000;0;N;0;2;;", true, true, 0, "N", 0, 2, {""}},
        {"blanks round the field kept round the commas", "TQU5000;0;N;0;3; a , b ;", true, true, 0, "N", 0, 3,
         {"a ", " b"}},
        {"blanks inside the name", "TQU5000;0;Run Manual Start;0;4;;", true, true, 0, "Run Manual Start", 0, 4,
         {""}},
        {"type -1", "TQU5000;-1;N;0;5;;", true, true, -1, "N", 0, 5, {""}},
        {"type 2", "TQU5000;2;N;0;6;;", false, true, 0, "", 0, 0, {}},
        {"magic word in lower case", "tqu5000;0;N;0;7;;", false, false, 0, "", 0, 0, {}},
        {"eight fields", "TQU5000;0;N;0;8;a;;", false, false, 0, "", 0, 0, {}},
        {"five fields", "TQU5000;0;N;0;9", false, false, 0, "", 0, 0, {}},
        {"tag no number", "TQU5000;0;N;x;10;;", false, true, 0, "", 0, 0, {}},
        {"index no number", "TQU5000;0;N;0;;;", false, true, 0, "", 0, 0, {}},
        {"type no number", "TQU5000;zero;N;0;1;;", false, true, 0, "", 0, 0, {}},
        {"empty", "", false, false, 0, "", 0, 0, {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HSXCmd::IsHSXCmd(c.line), c.recognised);
        HSXCmd cmd;
        // ASSERT ends the test on the first case whose parse result is wrong, since its fields
        // would mean nothing.
        ASSERT_EQ(HSXCmd::FromString(c.line, cmd), c.parses);
        if (!c.parses)
            continue;
        EXPECT_EQ(cmd.type, c.type);
        EXPECT_EQ(cmd.name, c.name);
        EXPECT_EQ(cmd.tag, c.tag);
        EXPECT_EQ(cmd.index, c.index);
        EXPECT_EQ(cmd.params, c.params);
    }
}

TEST(HSXCmdTest, WrittenLinesReadBackToTheSameRecord)
{
    HSXCmd cmd;
    cmd.type = 0;
    cmd.name = "RunManualStart";
    cmd.index = 12;
    cmd.params = QStringList{"0", "1"};
    // The fields are written in order: magic word, type, name, tag (0 by default), index, then the
    // comma-joined params, a final semicolon and a newline.
    EXPECT_EQ(cmd.ToString(), "TQU5000;0;RunManualStart;0;12;0,1;\n");

    HSXCmd bare;
    bare.name = "N";
    bare.tag = -4;
    // Empty params write an empty field, which reads back as one empty string and not as an empty
    // list.
    EXPECT_EQ(bare.ToString(), "TQU5000;0;N;-4;0;;\n");
    HSXCmd back;
    ASSERT_TRUE(HSXCmd::IsHSXCmd(bare.ToString()));
    ASSERT_TRUE(HSXCmd::FromString(bare.ToString(), back));
    EXPECT_EQ(back.tag, -4);
    EXPECT_EQ(back.params, QStringList{""});
}
