// The main window's panels as the program shows them, in its interface
// font: the captions their code fills in are shown whole, and so is every
// field of the status bar on the screens operators use.

#include "MainWindowFixture.h"

#include "TextsFit.h"

namespace {
class TextsFitTest : public MainWindowFixture
{
protected:
    ProgramInterfaceFont font{Env().Dir()};
};

// What the operator cannot read on the status bar of a window that starts at
// the screen's left edge: a text or picture over another one (the clock
// laid over the bar included), one past the bar or the screen, and a text cut
// without the whole of it in the tool tip. One line for each.
QStringList StatusBarFaults(MainWindow& window, int screenWidth)
{
    const QRect bar = window.statusBar()->geometry();
    struct Shown {
        QString name;
        QRect rect;
    };
    QList<Shown> shown;
    QStringList faults;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->window() != &window || !label->isVisible())
            continue;
        const QRect rect(label->mapTo(&window, QPoint(0, 0)), label->size());
        const bool picture = !label->pixmap(Qt::ReturnByValue).isNull();
        if (!rect.intersects(bar) || (label->text().isEmpty() && !picture))
            continue;
        const QString name = picture ? QStringLiteral("picture at %1").arg(rect.x()) : '"' + label->text() + '"';
        if (rect.left() < qMax(bar.left(), 0) || rect.right() > qMin(bar.right(), screenWidth - 1))
            faults << QStringLiteral("%1 lies past the bar or the screen: %2 to %3")
                          .arg(name).arg(rect.left()).arg(rect.right());
        const int room = label->contentsRect().width();
        if (picture && label->pixmap(Qt::ReturnByValue).width() > room)
            faults << QStringLiteral("%1 is cut").arg(name);
        const int needs = label->fontMetrics().horizontalAdvance(label->text());
        if (needs > room)
            faults << QStringLiteral("%1 needs %2 px, has %3").arg(name).arg(needs).arg(room);
        const QString whole = label->toolTip().isEmpty() ? label->text() : label->toolTip();
        if (label->text() != whole
            && label->text() != label->fontMetrics().elidedText(whole, Qt::ElideRight, room))
            faults << QStringLiteral("%1 is not the tool tip %2 cut to its width").arg(name, whole);
        for (const Shown& other : shown)
            if (other.rect.intersects(rect))
                faults << QStringLiteral("%1 lies over %2").arg(name, other.name);
        shown << Shown{name, rect};
    }
    return faults;
}

// The screens operators use: panel PCs of 1280 x 800, and 1920 x 1080.
const QSize kScreens[] = {QSize(1280, 800), QSize(1920, 1080)};

// The shown window as the program places it on such a screen: all of it less
// the task bar's rows at the bottom.
void PlaceOnScreen(MainWindow& window, const QSize& screen)
{
    window.setGeometry(QRect(QPoint(0, 0), screen - QSize(0, 50)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.statusBar()->width() == screen.width(); }))
        << "the window is " << window.width() << " pixels wide";
}
} // namespace

TEST_F(TextsFitTest, TheWindowShowsItsPanelsWhole)
{
    ASSERT_TRUE(font.IsLinked());
    MainWindow* window = StartWindow();
    ASSERT_NE(window, nullptr);
    window->show();
    QStringList valueOnly;
    for (const QStringList& boxes : RightColumnValueOnlyBoxes())
        valueOnly += boxes;
    for (const QSize& screen : kScreens) {
        SCOPED_TRACE(screen.width());
        PlaceOnScreen(*window, screen);
        EXPECT_EQ(CutTexts(*window, {}, valueOnly), QStringList());
    }
}

TEST_F(TextsFitTest, TheStatusBarShowsEveryFieldApartAndReadableOnTheOperatorsScreens)
{
    ASSERT_TRUE(font.IsLinked());
    // The clock's longest readings: a hot board with 32 GB, fully loaded.
    ASSERT_TRUE(Env().Dir().writeFile("thermal_zone0_temp", "65250\n"));
    recorder.commandOutputs["free -m"] =
        "               total        used        free      shared  buff/cache   available\n"
        "Mem:           31950       15890       10000          10        6050       16000\n";
    MainWindow* window = StartWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The buffer field holds a run's time.
    QLabel* buffer = StatusFields().at(2);
    MarkASquare();
    ASSERT_TRUE(QTest::qWaitFor([&] { return buffer->text().startsWith("BT: "); })) << buffer->text().toStdString();

    int busyTicks = 0;
    for (const QSize& screen : kScreens) {
        SCOPED_TRACE(screen.width());
        PlaceOnScreen(*window, screen);
        // Every tick since the last reading busy: 100.00%.
        busyTicks += 1000000;
        recorder.commandOutputs["cat /proc/stat"] =
            QStringLiteral("cpu  %1 0 100 800 0 0 0 0 0 0\n").arg(100 + busyTicks).toUtf8();
        window->countTime();
        QCoreApplication::processEvents();
        EXPECT_EQ(StatusBarFaults(*window, screen.width()), QStringList());
        // Whatever else the clock cuts, the date and time show.
        QStringList clock;
        for (QLabel* label : window->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            if (label->geometry().intersects(window->statusBar()->geometry()))
                clock << label->text();
        ASSERT_EQ(clock.size(), 1);
        EXPECT_TRUE(QDateTime::fromString(clock[0].left(19), "yyyy-MM-dd hh:mm:ss").isValid()) << clock[0].toStdString();
    }
}
