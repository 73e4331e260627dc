// The main window's form as built: widgets and their cells, tool bars,
// menus and the 80 actions with their texts, icons and states; the texts
// that follow the language; the overlay labels; the launchers.

#include "MainWindowFixture.h"

#include "LanSelect.h"
#include "ShowDebugInfo.h"

#include <QFrame>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QDateTime>
#include <QTest>
#include <QToolBar>

namespace {

// Checks the main window's form after a normal start: the central grid and its cells, the four
// tool bars, the 80 named actions and the containers they appear in, how texts follow a language
// file, where the overlay labels sit, and two launchers. The tables below hold the expected form.
// ActionNames turns a tool bar's or menu's actions into names that can be compared with a table
// row, and IconImage renders icons so they can be compared pixel by pixel. Translated builds the
// fake translation that is both written to the language file and expected afterwards. The K and F
// flags in each row decide whether a text should come back translated.
constexpr bool K = true;   // the text is a language key
constexpr bool F = false;  // the form's own text, the same in every language

// One expected action: its object name, its text and tool tip in UTF-8 with a K or F flag for
// each, and its resource icon path, where an empty path means the action has no icon.
struct ActionRow {
    const char* name;
    const char* text;
    bool textIsKey;
    const char* toolTip;
    bool toolTipIsKey;
    const char* icon;
};

// One row for each named plain action of the window; the set is compared after sorting, so the
// order of the rows does not matter. An empty text, as for actionOpenFlie, means the action shows
// only its icon and is also skipped when the language file is written.
const ActionRow kActions[] = {
        {"Select", "Select", F, "选择对象", K, ":/Icon/Res/Lefttool/00hand.bmp"},
        {"actionAddPoint", "AddPoint", F, "绘制点", K, ":/Icon/Res/01point.bmp"},
        {"actionaddLine", "addLine", F, "addLine", F, ":/Icon/Res/Lefttool/02line.bmp"},
        {"actionAddRect", "AddRect", F, "矩形", K, ":/Icon/Res/Lefttool/30RectROI.bmp"},
        {"actionAddCircle", "AddCircle", F, "圆形", K, ":/Icon/Res/Lefttool/04circle.bmp"},
        {"actionImportCAD", "ImportCAD", F, "ImportCAD", F, ":/Icon/Res/Lefttool/06plt.bmp"},
        {"actionAddText", "AddText", F, "绘制文字", K, ":/Icon/Res/Lefttool/08Nstring.bmp"},
        {"actionTeaching", "Teaching", F, "示教", K, ":/Icon/Res/Uptool/16teach.bmp"},
        {"actionTeachCircle", "TeachCircle", F, "示教圆", K, ":/Res/teachCircle.png"},
        {"actionTeachArc", "TeachArc", F, "示教圆弧", K, ":/Res/TeachArc.png"},
        {"actionarrayObj", "arrayObj", F, "对象阵列", K, ":/Icon/Res/Uptool/19Array.bmp"},
        {"actionalienation", "alienation", F, "曲线异化", K, ":/Icon/Res/Uptool/20Dissimilation.bmp"},
        {"actionmirrorTB", "mirrorTB", F, "上下镜像", K, ":/Icon/Res/Uptool/17MapUD.bmp"},
        {"actionmirrorLR", "mirrorLR", F, "左右镜像", K, ":/Icon/Res/Uptool/18MapLR.bmp"},
        {"actionComposite", "组合对象", F, "对象组合", K, ":/Icon/Res/Uptool/13composite.bmp"},
        {"actionUnComposite", "打散组合", F, "打散组合", K, ":/Icon/Res/Uptool/14resolution.bmp"},
        {"actionCompositeLine", "组合线阵", F, "CompositeLine", K, ":/Icon/Res/Uptool/1401.bmp"},
        {"actionUnCompositeLine", "拆分线阵", F, "DeCompositeLine", K, ":/Icon/Res/Uptool/1402.bmp"},
        {"actionAlignLeft", "AlignLeft", F, "左对齐", K, ":/Icon/Res/Uptool/07Left.bmp"},
        {"actionAlignCenterH", "AlignCenterH", F, "上下排列", K, ":/Icon/Res/Uptool/08UpDown.bmp"},
        {"actionAlignRight", "AlignRight", F, "右对齐", K, ":/Icon/Res/Uptool/09Right.bmp"},
        {"actionAlignTop", "AlignTop", F, "上对齐", K, ":/Icon/Res/Uptool/10Up.bmp"},
        {"actionAlignCenterV", "AlignCenterV", F, "左右排列", K, ":/Icon/Res/Uptool/11LeftRight.bmp"},
        {"actionAlignBottom", "AlignBottom", F, "下对齐", K, ":/Icon/Res/Uptool/12down.bmp"},
        {"actionsameWidth", "使宽度相同", K, "使宽度相同", K, ":/Icon/Res/Uptool/SameWidth.png"},
        {"actionsameHeight", "使高度相同", K, "使高度相同", K, ":/Icon/Res/Uptool/SameHeight.png"},
        {"actionsameSize", "使大小相同", K, "使大小相同", K, ":/Icon/Res/Uptool/sameSize.png"},
        {"actionRedLoopPreview", "红光预览循环", F, "红光预览循环", F, ":/Icon/Res/Uptool/redloop.bmp"},
        {"action_NewFile", "新建", K, "新建", K, ":/Icon/Res/Uptool/01new.bmp"},
        {"actionOpenFlie", "", F, "打开", K, ":/Icon/Res/Uptool/02open.bmp"},
        {"actionSaveFile", "", F, "保存", K, ":/Icon/Res/Uptool/03save.bmp"},
        {"actionSaveAll", "", F, "保存所有", K, ":/Icon/Res/Uptool/04saveall.bmp"},
        {"actionUnDo", "UnDo", F, "撤销", K, ":/Icon/Res/Uptool/05last.bmp"},
        {"actionReDo", "ReDo", F, "恢复", K, ":/Icon/Res/Uptool/06next.bmp"},
        {"actionSort", "Sort", F, "排序", K, ":/Icon/Res/Uptool/12ObjSort.bmp"},
        {"actionscaleSelect", "scaleSelect", F, "放大选中对象", K, ":/Icon/Orbisk/Res/Uptool/23Selectlook.bmp"},
        {"actionscaleRegion", "scaleRegion", F, "框选放大", K, ":/Icon/Res/Uptool/22Rectlook.bmp"},
        {"actionzoomIn", "放大", K, "放大", K, ":/Icon/Res/Uptool/24RectUp.bmp"},
        {"actionzoomOut", "缩小", K, "缩小", K, ":/Icon/Res/Uptool/23RectDown.bmp"},
        {"actionMark", "运行", K, "运行", K, ":/Icon/Res/Uptool/15Run.bmp"},
        {"actionMultiDocMark", "多文档运行", K, "多文档运行", K, ":/Icon/Res/Uptool/15RunMFiles.bmp"},
        {"actionNew", "新建", K, "新建", K, ""},
        {"actionOpen", "打开", K, "打开", K, ""},
        {"actionSave", "保存", K, "保存", K, ""},
        {"actionSaveAs", "另存为", K, "另存为", K, ""},
        {"actionFileManager", "文件管理", K, "文件管理", K, ""},
        {"actionSoftUpdate", "软件更新", K, "软件更新", K, ""},
        {"actionSoftBackup", "软件备份", F, "软件备份", F, ""},
        {"actionHardUpdate", "固件更新", K, "固件更新", K, ""},
        {"actionSetResolution", "分辨率设置", F, "分辨率设置", F, ""},
        {"actionUpdateTime_2", "更新时间", K, "更新时间", K, ""},
        {"actionSetTime", "设置时间", K, "设置时间", K, ""},
        {"actionImportTTFFont", "ImportTTFFont", K, "ImportTTFFont", K, ""},
        {"actionReboot", "重启设备", K, "重启设备", K, ""},
        {"actionShutdown", "关机", K, "关机", K, ""},
        {"actionOpenTerminal", "打开终端", K, "打开终端", K, ""},
        {"actionSetBackImage", "设置背景图", K, "设置背景图", K, ""},
        {"actionSetSplashImage", "SplashSetting", K, "SplashSetting", K, ""},
        {"actionShowDebugInfo", "ShowDebugInfo", F, "ShowDebugInfo", F, ""},
        {"actionSystemSet", "系统设置", K, "系统设置", K, ""},
        {"actionMotionSet", "运控设置", K, "运控设置", K, ""},
        {"actionChangeUser", "切换用户", K, "切换用户", K, ""},
        {"actionChangePassWord", "修改密码", K, "修改密码", K, ""},
        {"actionNewUser", "新建用户", K, "新建用户", K, ""},
        {"actionViewPermission", "查看权限", K, "查看权限", K, ""},
        {"actionBoxCalib", "Box校正", K, "Box校正", K, ""},
        {"actionIOSet", "IO设置", K, "IO设置", K, ""},
        {"actionCCD", "CCD拍照位设置", K, "CCD拍照位设置", K, ""},
        {"actionLaserTypeSet", "激光器主机设置", K, "激光器主机设置", K, ""},
        {"action_LaserHostLayin", "镭锳激光器设置", K, "镭锳激光器设置", K, ""},
        {"action_LaserHostMAX", "创鑫激光器", K, "创鑫激光器", K, ""},
        {"actionSplitLaserSet", "高速分光设置", K, "高速分光设置", K, ""},
        {"actionFlyMarkingSetting", "FlyMarkSetting", K, "FlyMarkSetting", K, ""},
        {"actionResetTQCard", "振镜卡初始复位", K, "振镜卡初始复位", K, ""},
        {"actionSetLan", "语言选择", K, "语言选择", K, ""},
        {"action_ResolutionSet", "分辨率设置", K, "分辨率设置", K, ""},
        {"actionChangeDebug", "切换调试模式", K, "切换调试模式", K, ""},
        {"actionShowDoc", "ShowDoc", F, "ShowDoc", F, ""},
        {"actionscaleReset", "自适应显示", K, "ResetScale", K, ":/Icon/Res/Uptool/21Rectlook.bmp"},
        {"actionUpdateTime", "网络对时", F, "网络对时", F, ""},
};

// One tool bar or menu, given by object name, with the names it must list in order.
struct ContainerRow {
    const char* name;
    QStringList actions;  // "-" is a separator
};

// Lists are compared whole, so the order of the actions and the position of every separator count.
const ContainerRow kToolBars[] = {
    {"toolbar_AddMarkTool",
     {"Select", "actionAddPoint", "actionaddLine", "actionAddRect", "actionAddCircle", "actionImportCAD",
      "actionAddText"}},
    {"toolBarAuxiliary",
     {"actionTeaching", "actionTeachCircle", "actionTeachArc", "-", "actionarrayObj", "actionalienation",
      "actionmirrorTB", "actionmirrorLR", "-", "actionComposite", "actionUnComposite", "actionCompositeLine",
      "actionUnCompositeLine", "-", "actionAlignLeft", "actionAlignCenterH", "actionAlignRight",
      "actionAlignTop", "actionAlignCenterV", "actionAlignBottom", "actionsameWidth", "actionsameHeight",
      "actionsameSize", "actionRedLoopPreview"}},
    {"toolBar_main",
     {"action_NewFile", "actionOpenFlie", "actionSaveFile", "actionSaveAll", "-", "actionUnDo", "actionReDo",
      "-", "actionSort", "-", "actionscaleSelect", "actionscaleRegion", "actionzoomIn", "actionzoomOut"}},
    {"toolBar", {"actionMark", "actionMultiDocMark"}},
};

// A sub-menu appears under its menu's object name, as menuUserManager and menu_4 do inside menu_2;
// menu ends with a separator, which must stay last.
const ContainerRow kMenus[] = {
    {"menuTest", {"actionNew", "actionOpen", "actionSave", "actionSaveAs", "-", "actionFileManager"}},
    {"menu",
     {"actionSoftUpdate", "actionSoftBackup", "actionHardUpdate", "actionSetResolution", "-",
      "actionUpdateTime_2", "actionSetTime", "-", "actionImportTTFFont", "-", "actionReboot",
      "actionShutdown", "actionOpenTerminal", "actionSetBackImage", "actionSetSplashImage", "-",
      "actionShowDebugInfo", "-"}},
    {"menu_2",
     {"actionSystemSet", "actionMotionSet", "menuUserManager", "actionBoxCalib", "actionIOSet", "actionCCD",
      "-", "actionLaserTypeSet", "menu_4", "actionSplitLaserSet", "-", "actionFlyMarkingSetting", "-",
      "actionResetTQCard", "-", "actionSetLan", "action_ResolutionSet"}},
    {"menuUserManager", {"actionChangeUser", "actionChangePassWord", "actionNewUser", "actionViewPermission"}},
    {"menu_4", {"action_LaserHostLayin", "action_LaserHostMAX"}},
    {"menu_3", {"actionChangeDebug", "actionShowDoc"}},
};

// Pairs of a menu's object name and its expected title, used both for the default titles and as
// keys in the language file.
const char* const kMenuTitles[][2] = {{"menuTest", "文件"}, {"menu", "工具"},       {"menu_2", "设置"},
                                      {"menu_3", "UI切换"}, {"menuUserManager", "用户管理"}, {"menu_4", "激光器监控"}};

// The names of a container's actions in order; a sub-menu by its menu's name.
QStringList ActionNames(const QList<QAction*>& actions)
{
    QStringList names;
    for (QAction* action : actions) {
        // Separators are checked first, so the result reads like the kMenus rows, with "-" in
        // their place.
        if (action->isSeparator())
            names << "-";
        else if (action->menu())
            names << action->menu()->objectName();
        else
            names << action->objectName();
    }
    return names;
}

QImage IconImage(const QIcon& icon)
{
    // Both icons are rendered at 24 by 24 and converted to one pixel format, so the test compares
    // what is drawn and not how the icons were built.
    return icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QString Translated(const char* text)
{
    // For example 运行 becomes T(运行), so a translated text can be told apart from the form's own
    // text without a real language.
    return QStringLiteral("T(") + QString::fromUtf8(text) + QLatin1Char(')');
}

class MainWindowFormTest : public MainWindowFixture
{
protected:
    // Searches the whole tree under the window by object name, records a failure naming what is
    // missing and returns null; callers that go on to use the result assert on it first.
    template <class T> static T* Find(const char* name)
    {
        T* widget = MainWindow::Instance()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
};

TEST_F(MainWindowFormTest, WindowAndCentralLayout)
{
    MainWindow* window = StartWindow();
    EXPECT_EQ(window->objectName(), "MainWindow");
    EXPECT_EQ(window->minimumSize(), QSize(800, 600));
    EXPECT_EQ(window->maximumSize(), QSize(100000, 100000));
    EXPECT_EQ(window->font().pointSize(), 10);
    EXPECT_EQ(window->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);

    auto* grid = Find<QGridLayout>("gridLayout");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->horizontalSpacing(), 0);
    EXPECT_EQ(grid->contentsMargins(), QMargins());
    const char* const cells[] = {"frameObjList", "toolbar_AddMarkTool", "tabWidgetMian", "toolBarAuxiliary",
                                 "widgetRight"};
    // Row 0 must hold five widgets from left to right: the object-list frame, the drawing tool
    // bar, the tabs, the auxiliary tool bar and the right panel; rowCount then rules out a second
    // row.
    for (int column = 0; column < 5; ++column) {
        QLayoutItem* item = grid->itemAtPosition(0, column);
        ASSERT_NE(item, nullptr) << column;
        ASSERT_NE(item->widget(), nullptr) << column;
        EXPECT_EQ(item->widget()->objectName(), cells[column]);
    }
    EXPECT_EQ(grid->rowCount(), 1);

    auto* frame = Find<QFrame>("frameObjList");
    // Equal minimum and maximum pin the object-list frame at 205 pixels wide.
    EXPECT_EQ(frame->minimumWidth(), 205);
    EXPECT_EQ(frame->maximumWidth(), 205);
    EXPECT_EQ(frame->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(frame->frameShadow(), QFrame::Raised);
    EXPECT_EQ(Find<QWidget>("widgetRight")->minimumWidth(), 245);

    auto* tabs = Find<QTabWidget>("tabWidgetMian");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->widget(0)->objectName(), "tabFile");
    EXPECT_EQ(tabs->widget(1)->objectName(), "tabDoc");
    // The document tab is current at start.
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabText(0), QString::fromUtf8("文档"));
    EXPECT_EQ(tabs->tabText(1), QString::fromUtf8("说明书"));
    // No manual yet: its tab stays hidden, and so does its check mark.
    EXPECT_FALSE(tabs->isTabVisible(1));
    EXPECT_FALSE(Find<QAction>("actionShowDoc")->isChecked());
    EXPECT_TRUE(window->statusBar()->isSizeGripEnabled());
}

TEST_F(MainWindowFormTest, ToolBars)
{
    StartWindow();
    struct Row {
        const char* name;
        Qt::Orientation orientation;
        QSize icons;
        bool movable;
        Qt::ToolButtonStyle style;
        const char* styleSheet;
    };
    // An invalid QSize marks toolBarAuxiliary, whose icon size is not checked.
    const Row rows[] = {
        {"toolbar_AddMarkTool", Qt::Vertical, QSize(24, 24), true, Qt::ToolButtonIconOnly, ""},
        {"toolBarAuxiliary", Qt::Vertical, QSize(), false, Qt::ToolButtonIconOnly,
         "background-color: rgb(225, 225, 225);"},
        {"toolBar_main", Qt::Horizontal, QSize(24, 24), false, Qt::ToolButtonIconOnly,
         "background-color: rgb(190, 190, 190);"},
        {"toolBar", Qt::Horizontal, QSize(20, 20), false, Qt::ToolButtonTextUnderIcon,
         "background-color: rgb(190, 190, 190);"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* bar = Find<QToolBar>(row.name);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->orientation(), row.orientation);
        if (row.icons.isValid()) {
            EXPECT_EQ(bar->iconSize(), row.icons);
        }
        EXPECT_EQ(bar->isMovable(), row.movable);
        // None of the four bars may float off the window.
        EXPECT_FALSE(bar->isFloatable());
        EXPECT_EQ(bar->toolButtonStyle(), row.style);
        EXPECT_EQ(bar->styleSheet(), row.styleSheet);
    }
    EXPECT_TRUE(Find<QToolBar>("toolbar_AddMarkTool")->autoFillBackground());
    EXPECT_EQ(Find<QToolBar>("toolBar_main")->allowedAreas(), Qt::TopToolBarArea);
    EXPECT_EQ(MainWindow::Instance()->toolBarArea(Find<QToolBar>("toolBar_main")), Qt::TopToolBarArea);
    EXPECT_EQ(MainWindow::Instance()->toolBarArea(Find<QToolBar>("toolBar")), Qt::TopToolBarArea);
    // Nothing is drawn before a document is open.
    EXPECT_FALSE(Find<QToolBar>("toolbar_AddMarkTool")->isEnabled());
    EXPECT_TRUE(Find<QAction>("Select")->isChecked());
}

TEST_F(MainWindowFormTest, EightyActionsInTheirContainersWithTextsIconsAndStates)
{
    MainWindow* window = StartWindow();
    QStringList all;
    // Only named plain actions that are direct children of the window count; sub-menu actions and
    // separators are left out so they do not get mixed into the 80.
    for (QAction* action : window->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        if (!action->objectName().isEmpty() && !action->menu() && !action->isSeparator())
            all << action->objectName();
    QStringList expected;
    for (const ActionRow& row : kActions)
        expected << row.name;
    // Sorting both sides makes the check independent of creation order and of table order, so a
    // missing or extra action shows up as a difference.
    all.sort();
    expected.sort();
    EXPECT_EQ(all, expected);
    // Guards the table itself: dropping or duplicating a row would change this count.
    EXPECT_EQ(expected.size(), 80);

    for (const ContainerRow& bar : kToolBars)
        EXPECT_EQ(ActionNames(Find<QToolBar>(bar.name)->actions()), bar.actions) << bar.name;
    // The menu bar holds only the four top menus; menuUserManager and menu_4 appear only as
    // sub-menus.
    EXPECT_EQ(ActionNames(Find<QMenuBar>("menuBar")->actions()),
              (QStringList{"menuTest", "menu", "menu_2", "menu_3"}));
    for (const ContainerRow& menu : kMenus)
        EXPECT_EQ(ActionNames(Find<QMenu>(menu.name)->actions()), menu.actions) << menu.name;
    for (const auto& title : kMenuTitles)
        EXPECT_EQ(Find<QMenu>(title[0])->title(), QString::fromUtf8(title[1])) << title[0];

    for (const ActionRow& row : kActions) {
        SCOPED_TRACE(row.name);
        QAction* action = Find<QAction>(row.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(action->toolTip(), QString::fromUtf8(row.toolTip));
        // With a path, the resource must load first, so that two empty icons cannot compare equal;
        // without a path, the action's icon must be empty.
        if (*row.icon) {
            const QIcon picture(QString::fromLatin1(row.icon));
            ASSERT_FALSE(picture.pixmap(24, 24).isNull()) << row.icon;
            EXPECT_EQ(IconImage(action->icon()), IconImage(picture));
        } else {
            EXPECT_TRUE(action->icon().isNull());
        }
    }

    // Exactly these eleven actions are checkable: the drawing tools, the three teaching tools,
    // region zoom and the manual toggle.
    const QStringList checkable{"Select", "actionAddPoint", "actionaddLine", "actionAddRect", "actionAddCircle",
                                "actionAddText", "actionTeaching", "actionTeachArc", "actionTeachCircle",
                                "actionscaleRegion", "actionShowDoc"};
    // The four composite actions are visible but disabled at start.
    const QStringList disabled{"actionComposite", "actionUnComposite", "actionCompositeLine",
                               "actionUnCompositeLine"};
    // Hidden by the form, by the card (none here hides the motion settings)
    // and until the Modbus laser panels exist. A hidden action is disabled too.
    const QStringList hidden{"actionSoftBackup", "actionSetResolution", "actionChangeDebug",
                             "action_LaserHostLayin", "action_LaserHostMAX"};
    for (const ActionRow& row : kActions) {
        SCOPED_TRACE(row.name);
        QAction* action = Find<QAction>(row.name);
        EXPECT_EQ(action->isCheckable(), checkable.contains(row.name));
        // For example actionSoftBackup is hidden, so it is expected to be neither visible nor
        // enabled, while actionComposite is visible but disabled.
        EXPECT_EQ(action->isEnabled(), !disabled.contains(row.name) && !hidden.contains(row.name));
        EXPECT_EQ(action->isVisible(), !hidden.contains(row.name));
    }
}

TEST_F(MainWindowFormTest, ALanguageFileChangesTheKeyedTextsAndLeavesTheFormTexts)
{
    // Every text of the form gets a translation, form texts included: only
    // the keyed ones may take it.
    QByteArray lines;
    // Each non-empty text becomes a key=T(key) line, so the file offers a translation for every
    // text, including those the form must keep.
    auto translate = [&lines](const char* text) {
        if (*text)
            lines += QByteArray(text) + '=' + Translated(text).toUtf8() + '\n';
    };
    for (const ActionRow& row : kActions) {
        translate(row.text);
        translate(row.toolTip);
    }
    for (const auto& title : kMenuTitles)
        translate(title[1]);
    translate("文档");
    translate("说明书");
    // The language file and the CurentLan file that names it are written before StartWindow, so
    // the window loads the translation while it starts.
    ASSERT_TRUE(Env().Dir().writeFile("Language/Deutsch.lan", lines));
    ASSERT_TRUE(Env().Dir().writeFile("Language/CurentLan", "Deutsch\n"));
    StartWindow();

    for (const ActionRow& row : kActions) {
        SCOPED_TRACE(row.name);
        QAction* action = Find<QAction>(row.name);
        // A K text must come back as T(text); an F text must stay as the form has it, even though
        // the file offers a translation for it.
        EXPECT_EQ(action->text(), row.textIsKey ? Translated(row.text) : QString::fromUtf8(row.text));
        EXPECT_EQ(action->toolTip(), row.toolTipIsKey ? Translated(row.toolTip) : QString::fromUtf8(row.toolTip));
    }
    // Two spot checks of F texts that must stay untranslated.
    EXPECT_EQ(Find<QAction>("Select")->text(), "Select");
    EXPECT_EQ(Find<QAction>("actionShowDoc")->text(), "ShowDoc");
    for (const auto& title : kMenuTitles)
        EXPECT_EQ(Find<QMenu>(title[0])->title(), Translated(title[1]));
    auto* tabs = Find<QTabWidget>("tabWidgetMian");
    EXPECT_EQ(tabs->tabText(0), Translated("文档"));
    EXPECT_EQ(tabs->tabText(1), Translated("说明书"));
}

TEST_F(MainWindowFormTest, OverlayLabelsFollowTheirBars)
{
    // In system mode the card fields stay empty, so the status bar fits a
    // window 1302 pixels wide.
    Env().SetKey("OTHER", "m_bSysMode", 1);
    MainWindow* window = StartWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->resize(1302, 770);
    // Waits until the resize has been applied: a right edge of 1301 means a status bar 1302 pixels
    // wide starting at 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->statusBar()->geometry().right() == 1301; }));
    ASSERT_EQ(window->statusBar()->geometry().left(), 0);

    QLabel* clock = nullptr;
    for (QLabel* label : window->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (QDateTime::fromString(label->text(), "yyyy-MM-dd hh:mm:ss").isValid())
            clock = label;
    ASSERT_NE(clock, nullptr);
    // Left edge 430 and right edge 829 give a clock 400 pixels wide, laid over the status bar at
    // its top and height.
    EXPECT_EQ(clock->geometry().left(), 430);
    EXPECT_EQ(clock->geometry().right(), 829);
    EXPECT_EQ(clock->geometry().top(), window->statusBar()->geometry().top());
    EXPECT_EQ(clock->height(), window->statusBar()->height());

    const QRect bar = Find<QToolBar>("toolBar")->geometry();
    QLabel* cardOpen = WindowLabelEndingWith(QString::fromUtf8("卡打开失败  "));
    ASSERT_NE(cardOpen, nullptr);
    // The card label is 140 pixels wide and ends at the toolBar's right edge; for example a bar at
    // x 600 and 300 pixels wide puts the label at x 760, with the bar's top and height.
    EXPECT_EQ(cardOpen->geometry(), QRect(bar.x() + bar.width() - 140, bar.y(), 140, bar.height()));
    EXPECT_EQ(cardOpen->font().pixelSize(), 18);
    EXPECT_EQ(cardOpen->alignment(), Qt::AlignRight | Qt::AlignVCenter);
}

TEST_F(MainWindowFormTest, LaunchersOpenTheLanguageChoiceAndTheDebugWindow)
{
    StartWindow();
    bool languageChoice = false;
    // The callback records only whether the dialog handed over is a LanSelect, then rejects it so
    // nothing changes.
    answers.AnswerNextDialog([&](QDialog& dialog) {
        languageChoice = qobject_cast<LanSelect*>(&dialog) != nullptr;
        return int(QDialog::Rejected);
    });
    Find<QAction>("actionSetLan")->trigger();
    EXPECT_EQ(answers.DialogsAsked(), 1);
    EXPECT_TRUE(languageChoice);

    Find<QAction>("actionShowDebugInfo")->trigger();
    // The debug window appears without a modal dialog, so it is checked through its instance and
    // hidden afterwards.
    EXPECT_TRUE(ShowDebugInfo::Instance()->isVisible());
    ShowDebugInfo::Instance()->hide();
}

} // namespace
