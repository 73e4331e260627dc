// What the canvas and its object list offer to users with and without the
// rights to add and to edit objects, while user management is on.
#include "AuthorityManager.h"
#include "CanvasTestSupport.h"
#include "MarkToolPoint.h"
#include "SystemParam.h"
#include "TQListViewEx.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace {

class CanvasRightsTest : public CanvasFixture
{
protected:
    // Runs the base setup first because it switches user management off. Only then does it write
    // the rights file, read it with InitUsers and switch user management back on, so the four
    // accounts are in force for the test.
    void SetUp() override
    {
        CanvasFixture::SetUp();
        // Each user's rights in file order: add objects first, edit objects sixth.
        ASSERT_TRUE(WriteFile("ini/Permission.ini",
                              "\n4\n"
                              "all\n1\n1\n1\n1\n1\n1\n1\npw\n"
                              "adder\n1\n1\n1\n1\n1\n0\n1\npw\n"
                              "editor\n0\n1\n1\n1\n1\n1\n1\npw\n"
                              "viewer\n0\n0\n0\n0\n0\n0\n0\npw\n"));
        // InitUsers comes after WriteFile so that it reads the file just written.
        AuthorityManager::InitUsers();
        SystemParam::Instance()->SetEnableUserManager(true);
    }
    // Logs out first, then removes the four accounts, and only then runs the base teardown, which
    // frees the view.
    void TearDown() override
    {
        AuthorityManager::Loginout();
        // The accounts live as long as the process; these go with the test.
        for (const char* name : {"all", "adder", "editor", "viewer"})
            AuthorityManager::DeleteUser(name);
        CanvasFixture::TearDown();
    }

    // Returns the enabled state of the first entry whose text matches exactly. A missing entry
    // records a non-fatal failure and returns false, so any expectation of true for it fails as
    // well.
    static bool Enabled(const MenuRequest& menu, const char* text)
    {
        for (const MenuEntry& e : menu.entries) {
            if (e.text == QString::fromUtf8(text))
                return e.enabled;
        }
        ADD_FAILURE() << "no entry " << text;
        return false;
    }
};

TEST_F(CanvasRightsTest, EachRightOpensItsOwnCommands)
{
    struct Case {
        const char* user;
        bool add, edit;
    };
    // These match the rights file: adder lacks the sixth right, the edit right, and editor lacks
    // the first, the add right.
    const Case cases[] = {{"all", true, true}, {"adder", true, false},
                          {"editor", false, true}, {"viewer", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // An assertion failure here ends the whole test, not just this user's case.
        ASSERT_TRUE(AuthorityManager::ChangeCurrentUser(c.user, "pw"));
        EXPECT_EQ(AuthorityManager::CanAddMarkShape(), c.add);
        EXPECT_EQ(AuthorityManager::CanEditMarkTool(), c.edit);
        // Each user gets a new canvas holding two points, with point 0 selected and copied and an
        // undo step stored.
        MakeView();
        TQListViewEx* list = view->GetObjListView();
        Put(new MarkToolPoint(-10, -10));
        Put(new MarkToolPoint(10, 10));
        view->UpdateListView();
        Doc()->SelectItems({0});
        view->CopySelectObj();
        view->AddContainer();

        // The canvas menu: object entries follow the add right, undo and
        // redo the edit right.
        answers.PickInNextMenu(QString());
        // The empty pick is queued before the click, so the menu gets an answer without a choice.
        // The click at (30, -30) lands away from both points.
        RightClick(WindowPixel(QPointF(30, -30)));
        const MenuRequest menu = answers.AskedMenus().last();
        for (const char* entry : {"复制", "粘贴", "删除", "编辑", "线条倒置"})
            EXPECT_EQ(Enabled(menu, entry), c.add) << entry;
        EXPECT_EQ(Enabled(menu, "撤销"), c.edit);
        EXPECT_FALSE(Enabled(menu, "重做"));

        // Keys, select-all and double click follow the edit right.
        view->SetActiveVariable(true);
        // The key move distance is 0.01, set in the fixture, so one Right key takes x from -10 to
        // -9.99, but only with the edit right.
        Key(Qt::Key_Right);
        view->OnKeyUpDonwEvent(0, false);
        EXPECT_EQ(dynamic_cast<MarkToolPoint*>((*Doc())[0]->GetTool())->GetPos().x(),
                  c.edit ? -9.99 : -10.0);
        // Ctrl+Z leaves -10 in both cases: for an editor it undoes the move, and for anyone else
        // there was no move.
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(dynamic_cast<MarkToolPoint*>((*Doc())[0]->GetTool())->GetPos().x(), -10.0);
        Doc()->UnselectAll();
        Key(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(Doc()->GetSelectedToolCnt(), c.edit ? 2 : 0);
        view->SelectAllObj();
        EXPECT_EQ(Doc()->GetSelectedToolCnt(), c.edit ? 2 : 0);
        Doc()->SelectItems({0});
        // With the edit right, the double click opens one dialog, and the queued rejection closes
        // it. Without the right, no answer is queued and the count must stay the same.
        const int dialogs = answers.DialogsAsked();
        if (c.edit)
            answers.AnswerNextDialog([](QDialog&) { return QDialog::Rejected; });
        DoubleClick(WindowPixel(QPointF(-10, -10)));
        EXPECT_EQ(answers.DialogsAsked(), dialogs + (c.edit ? 1 : 0));

        // The list: clicks select whatever the rights; its menu, drag and
        // double click follow the edit right.
        SendMouse(list, QEvent::MouseButtonPress, QPoint(50, 10 + 26), Qt::LeftButton, Qt::LeftButton);
        SendMouse(list, QEvent::MouseButtonRelease, QPoint(50, 10 + 26), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(Doc()->GetSelectedIndex(), QVector<int>{1});
        const int menus = answers.AskedMenus().size();
        if (c.edit)
            answers.PickInNextMenu(QString());
        SendMouse(list, QEvent::MouseButtonPress, QPoint(50, 10), Qt::RightButton, Qt::RightButton);
        EXPECT_EQ(answers.AskedMenus().size(), menus + (c.edit ? 1 : 0));
        QSignalSpy open(list, &TQListViewEx::itemDoubleClicked);
        if (c.edit)
            answers.AnswerNextDialog([](QDialog&) { return QDialog::Rejected; });
        SendMouse(list, QEvent::MouseButtonDblClick, QPoint(50, 10 + 26), Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(open.count(), c.edit ? 1 : 0);
        // The record is held by pointer so that the drag of the second row up over the first can
        // be checked by identity. With the edit right it moves to index 0; without it, it stays at
        // 1.
        MarkTool* second = (*Doc())[1];
        SendMouse(list, QEvent::MouseButtonPress, QPoint(50, 10 + 26), Qt::LeftButton, Qt::LeftButton);
        SendMouse(list, QEvent::MouseMove, QPoint(50, 5), Qt::NoButton, Qt::LeftButton);
        SendMouse(list, QEvent::MouseButtonRelease, QPoint(50, 5), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(Doc()->GetMarkTools().indexOf(second), c.edit ? 0 : 1);
        // Logging out ends each case, so the next ChangeCurrentUser starts with no current user.
        AuthorityManager::Loginout();
    }
}

} // namespace
