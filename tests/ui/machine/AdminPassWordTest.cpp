/*
 * Drives the administrator password dialog through its keypad signal, its text field and its OK,
 * Cancel and Return handling. Digits and edit keys reach the field through the keypad's BtnClicked
 * signal; OK compares the field with the administrator password held by AuthorityManager and
 * either accepts or shows an error box and rejects. Each test gets a fresh dialog that is
 * destroyed before the machine fixture tears down.
 */
#include "MachineFixture.h"

#include "AdminPassWord.h"
#include "AuthorityManager.h"
#include "MachineDialogRules.h"
#include "PassWordCtrl.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
class AdminPassWordTest : public MachineFixture
{
protected:
    void SetUp() override
    {
        MachineFixture::SetUp();
        owner = std::make_unique<AdminPassWord>();
    }
    void TearDown() override
    {
        owner.reset();
        MachineFixture::TearDown();
    }

    QLineEdit* Field() { return owner->findChild<QLineEdit*>("lineEditPassWd"); }
    void Keys(std::initializer_list<int> keys)
    {
        // Emits the keypad's signal directly, bypassing its buttons and the focus moves a real
        // press makes.
        for (int key : keys)
            emit owner->findChild<PassWordCtrl*>()->BtnClicked(key);
    }
    void PressOK() { QTest::mouseClick(owner->findChild<QPushButton*>("pushButtonOK"), Qt::LeftButton); }

    std::unique_ptr<AdminPassWord> owner;
};

TEST_F(AdminPassWordTest, TheKeypadEditsTheEntry)
{
    // Traced: 1 and 2 give "12", DeleteLast leaves "1", and 3 gives "13".
    Keys({1, 2, PassWordCtrl::DeleteLast, 3});
    EXPECT_EQ(Field()->text(), "13");
    Keys({PassWordCtrl::Clear});
    EXPECT_EQ(Field()->text(), "");
    // 12 and -1 lie outside the keypad's keys.
    Keys({PassWordCtrl::DeleteLast, 12, -1});
    EXPECT_EQ(Field()->text(), "") << "backspace on nothing, and unknown keys, do nothing";
    EXPECT_EQ(Field()->echoMode(), QLineEdit::Password);
}

TEST_F(AdminPassWordTest, OnlyTheExactPasswordIsAccepted)
{
    // A blank more, or a typed entry, is compared as it stands.
    for (const char* wrong : {"4862 ", " 4862", "486", "abc"}) {
        Field()->setText(QString::fromLatin1(wrong));
        Answer();
        PressOK();
        EXPECT_EQ(owner->result(), QDialog::Rejected) << wrong;
        EXPECT_EQ(Field()->text(), QString::fromLatin1(wrong)) << "the entry stays";
    }
    // One error box per wrong entry, four in all.
    EXPECT_EQ(Boxes(), Repeated(4, QString::fromUtf8("错误 / 请输入正确的管理员密码")));

    Field()->clear();
    Keys({4, 8, 6, 2});
    PressOK();
    EXPECT_EQ(owner->result(), QDialog::Accepted) << "the factory password";
}

TEST_F(AdminPassWordTest, APasswordChangedElsewhereAppliesAtOnce)
{
    // The password is changed after the dialog was built; the rejected factory password shows OK
    // reads the current one at the press.
    ASSERT_TRUE(AuthorityManager::ChangePassWord(QStringLiteral("Admin"), QStringLiteral("Secret9")));
    Field()->setText("4862");
    Answer();
    PressOK();
    EXPECT_EQ(owner->result(), QDialog::Rejected);
    Field()->setText("Secret9");
    PressOK();
    EXPECT_EQ(owner->result(), QDialog::Accepted);
}

TEST_F(AdminPassWordTest, CancelRejects)
{
    owner->show();
    QTest::mouseClick(owner->findChild<QPushButton*>("pushButtonCancel"), Qt::LeftButton);
    EXPECT_EQ(owner->result(), QDialog::Rejected);
    EXPECT_FALSE(owner->isVisible());
}

TEST_F(AdminPassWordTest, EnterAfterTheKeypadConfirms)
{
    ASSERT_TRUE(Activate(*owner));
    // Pressed through the window, as a touch or a mouse press arrives, which
    // moves the focus to a key that takes it.
    for (const char* key : {"pushButton4", "pushButton8", "pushButton6", "pushButton2"}) {
        QPushButton* button = owner->findChild<QPushButton*>(key);
        // The click goes through the window at the button's centre, so the press moves focus to
        // the key as a real touch does.
        QTest::mouseClick(owner->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          button->mapTo(owner.get(), button->rect().center()));
    }
    ASSERT_EQ(Field()->text(), "4862");
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // Return goes to the focused key, and must confirm without adding a digit to the entry.
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_EQ(owner->result(), QDialog::Accepted);
    EXPECT_EQ(Field()->text(), "4862");
}
}
