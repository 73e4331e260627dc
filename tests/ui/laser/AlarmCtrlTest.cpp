// The alarm indicator: its lamp colours, its text and its clicks.

#include "AlarmCtrl.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Samples the lamp label's pixmap at pixel (7,7), the middle of its 16×16 image, so the colour can
// be compared with a resource sampled the same way.
QColor LampColour(const AlarmCtrl& indicator)
{
    return indicator.findChild<QLabel*>("label")->pixmap(Qt::ReturnByValue).toImage().pixelColor(7, 7);
}

QString Text(const AlarmCtrl& indicator)
{
    return indicator.findChild<QLabel*>("label_2")->text();
}

// Scales the resource to 16×16 like the lamp, so both samples at (7,7) come from matching pixels.
QColor Resource(const char* name)
{
    return QPixmap(QString::fromLatin1(name)).scaled(16, 16).toImage().pixelColor(7, 7);
}

TEST(AlarmCtrlTest, RedForTwoGreenForZeroAndYellowForEveryOtherValueKeepingTheText)
{
    AlarmCtrl indicator;
    EXPECT_EQ(Text(indicator), "TextLabel");
    // This text must survive each colour-only SetStatus below; only the two-argument form at the
    // end replaces it.
    indicator.SetStatus(QStringLiteral("安全报警"));
    struct Case {
        int colour;
        const char* picture;
    };
    // Values 1, 3 and -1 all expect yellow: every value but 0 and 2, even outside the enum, falls
    // to yellow.
    const Case cases[] = {
        {2, ":/Icon/Res/red.png"}, {0, ":/Icon/Res/green.png"}, {1, ":/Icon/Res/yellow.png"},
        {3, ":/Icon/Res/yellow.png"}, {-1, ":/Icon/Res/yellow.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        indicator.SetStatus(AlarmColor(c.colour));
        EXPECT_EQ(LampColour(indicator), Resource(c.picture));
        EXPECT_EQ(Text(indicator), QStringLiteral("安全报警"));
    }
    indicator.SetStatus(AlarmColor_Red, QStringLiteral("激光器报警"));
    EXPECT_EQ(LampColour(indicator), Resource(":/Icon/Res/red.png"));
    EXPECT_EQ(Text(indicator), QStringLiteral("激光器报警"));
    EXPECT_EQ(indicator.findChild<QLabel*>("label")->size(), QSize(16, 16));
    EXPECT_EQ(indicator.maximumHeight(), 16);
}

TEST(AlarmCtrlTest, AClickIsReportedOnlyWhenReportingIsOn)
{
    AlarmCtrl indicator;
    indicator.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&indicator));
    QSignalSpy clicked(&indicator, &AlarmCtrl::clicked);
    // With m_EnableClick at its default, the click emits nothing; once it is true, the next click
    // emits once.
    QTest::mouseClick(&indicator, Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 0);
    indicator.m_EnableClick = true;
    QTest::mouseClick(&indicator, Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1);
}

} // namespace
