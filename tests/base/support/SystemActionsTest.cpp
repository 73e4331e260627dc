// The real program runner of the operating-system seam, on harmless shell
// one-liners: exit codes, output, closed input, failures and time-outs.

#include "SystemActions.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Commands run through sh -c, so an exit code, output or a signal can each be produced in one
// line.
const QString kShell = QStringLiteral("sh");

// name becomes the test's name suffix. code is the expected RunProgram result, either an exit code
// or an ISystemActions failure code. output is compared only when code is not negative.
struct RunCase {
    const char* name;
    QString program;
    QStringList arguments;
    int timeoutMs;
    int code;
    QByteArray output;
};

class ProgramRunnerTest : public ::testing::TestWithParam<RunCase>
{
};

TEST_P(ProgramRunnerTest, GivesTheExitCodeAndTheOutput)
{
    const RunCase& run = GetParam();
    SystemActions actions;
    // Starts non-empty, so output the runner never wrote cannot pass for the empty output that cat
    // gives.
    QByteArray output = "untouched";
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(actions.RunProgram(run.program, run.arguments, run.timeoutMs, &output), run.code);
    if (run.code >= 0) {
        EXPECT_EQ(output, run.output);
    }
    // The sleep 30 case has a 300 ms time-out; finishing under 5 s shows the program was killed,
    // not waited for.
    EXPECT_LT(clock.elapsed(), 5000) << "a time-out ends the wait";
}

// The last argument names each instance after its name field, for example
// Runs/ProgramRunnerTest.GivesTheExitCodeAndTheOutput/ExitZero.
INSTANTIATE_TEST_SUITE_P(
    Runs, ProgramRunnerTest,
    ::testing::Values(
        RunCase{"ExitZero", kShell, {"-c", "echo hello"}, 5000, 0, "hello\n"},
        RunCase{"ExitCode", kShell, {"-c", "echo partial; exit 3"}, 5000, 3, "partial\n"},
        // The argument is one argument: no shell sees the semicolon.
        RunCase{"ArgumentsStayWhole", QStringLiteral("echo"), {"a;reboot", "b c"}, 5000, 0, "a;reboot b c\n"},
        // Nothing can wait for input: the program reads end of file at once.
        RunCase{"InputClosed", QStringLiteral("cat"), {}, 5000, 0, ""},
        RunCase{"NotStarted", QStringLiteral("/nonexistent/program"), {}, 5000, ISystemActions::ProgramNotStarted, ""},
        RunCase{"Crashed", kShell, {"-c", "kill -SEGV $$"}, 5000, ISystemActions::ProgramCrashed, ""},
        RunCase{"KilledAtItsTimeOut", kShell, {"-c", "sleep 30"}, 300, ISystemActions::ProgramTimedOut, ""}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(ProgramStarterTest, ReportsTheEndInTheContextsThread)
{
    SystemActions actions;
    QObject context;
    // 99 is not the program's exit code, so the check for 4 can only pass once the callback has
    // set it.
    int code = 99;
    QByteArray output;
    bool done = false;
    actions.StartProgram(kShell, {"-c", "echo started; exit 4"}, 5000, &context,
                         [&](int c, const QByteArray& o) {
                             code = c;
                             output = o;
                             done = true;
                         });
    EXPECT_FALSE(done) << "the caller does not wait";
    // The callback is delivered to the context's thread, here this one, so it arrives while
    // qWaitFor processes events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_EQ(code, 4);
    EXPECT_EQ(output, "started\n");
}

TEST(ProgramStarterTest, KillsAtTheTimeOutAndReportsFailures)
{
    SystemActions actions;
    QObject context;
    QList<int> codes;
    // Two programs run at once: one killed after 200 ms and one that never starts. Their order of
    // arrival is not fixed, hence the checks use contains.
    actions.StartProgram(kShell, {"-c", "sleep 30"}, 200, &context, [&](int c, const QByteArray&) { codes << c; });
    actions.StartProgram(QStringLiteral("/nonexistent/program"), {}, 5000, &context,
                         [&](int c, const QByteArray&) { codes << c; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return codes.size() == 2; }, 5000));
    EXPECT_TRUE(codes.contains(ISystemActions::ProgramTimedOut));
    EXPECT_TRUE(codes.contains(ISystemActions::ProgramNotStarted));
    // A further 300 ms lets any second report of either program arrive before the count is
    // checked.
    QTest::qWait(300);
    EXPECT_EQ(codes.size(), 2) << "each program is reported once";
}

TEST(ProgramStarterTest, NothingIsReportedToAContextThatIsGone)
{
    SystemActions actions;
    bool called = false;
    {
        QObject context;
        // The context is destroyed as soon as the program is started; half a second later, the
        // callback must still not have run.
        actions.StartProgram(kShell, {"-c", "exit 0"}, 5000, &context, [&](int, const QByteArray&) { called = true; });
    }
    QTest::qWait(500);
    EXPECT_FALSE(called);
}
}
