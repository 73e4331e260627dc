// The entry editor and the job window's entry buttons: the documents
// offered, the pattern boxes, the two refusals, edit mode, and adding,
// editing, deleting and moving entries through the window.

#include "JobFixture.h"

#include "AddMultiDoc.h"
#include "PluginDialogRules.h"

#include <QComboBox>

namespace {

// Writes four files into the document folder before each test: two .mkf files that the editor
// offers, and a .txt file and an upper-case .MKF file that the first test expects it to leave out.
class JobEditorTest : public JobFixture
{
protected:
    // The base set-up runs first. Each file is then written with one byte, and a failed write
    // stops the test.
    void SetUp() override
    {
        JobFixture::SetUp();
        for (const char* name : {"Part_A.mkf", "b.mkf", "notes.txt", "Upper.MKF"})
            ASSERT_TRUE(Env().Dir().writeFile(QString::fromLatin1("MarkFile/") + name, "x"));
    }

    // Builds the check box's object name from a row letter and an input number; for example, row
    // 'M' and bit 3 give checkBoxM3. The tests use row 'M' for the mask and row 'V' for the level.
    static QCheckBox* Box(QDialog& dialog, char row, int bit)
    {
        return dialog.findChild<QCheckBox*>(QStringLiteral("checkBox%1%2").arg(row).arg(bit));
    }
    static QComboBox* Documents(QDialog& dialog) { return dialog.findChild<QComboBox*>("comboBox"); }
    // Reads the document box's item texts in order, so a comparison also checks their order.
    static QStringList Offered(QDialog& dialog)
    {
        QStringList names;
        for (int n = 0; n < Documents(dialog)->count(); ++n)
            names << Documents(dialog)->itemText(n);
        return names;
    }
    // Clicks OK directly; the tests read the outcome from dialog.result() afterwards.
    static void Ok(QDialog& dialog) { dialog.findChild<QPushButton*>("pushButtonOK")->click(); }
};

TEST_F(JobEditorTest, DocumentsAreOfferedByTheirStoredNamesAndNothingIsChosenAtFirst)
{
    StartJob();
    TrigerDoc entry;
    AddMultiDoc dialog(&entry, false);
    // Names are shown without their extension, and only the lower-case .mkf files appear.
    EXPECT_EQ(Offered(dialog), (QStringList{"Part_A", "b"}));
    EXPECT_EQ(Documents(dialog)->currentIndex(), -1);
    EXPECT_TRUE(Documents(dialog)->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("添加文档"));
    // Ten inputs can be chosen; a level box follows its mask box.
    for (int bit = 0; bit < 32; ++bit) {
        SCOPED_TRACE(bit);
        EXPECT_EQ(Box(dialog, 'M', bit)->isEnabled(), bit < 10);
        EXPECT_FALSE(Box(dialog, 'V', bit)->isEnabled());
    }

    // A missing document folder is made and offers nothing.
    QDir(Env().Path("MarkFile")).removeRecursively();
    // The folder was removed just above, so this dialog has to create it again.
    AddMultiDoc empty(&entry, false);
    EXPECT_TRUE(QDir(Env().Path("MarkFile")).exists());
    EXPECT_TRUE(Offered(empty).isEmpty());
}

TEST_F(JobEditorTest, OkStoresTheTickedBitsOrRefusesWithoutADocumentOrAMask)
{
    StartJob();
    // The masks and values are ticked in that order, then the unticked masks are cleared. The pick
    // flag chooses the first document. A refusal holds the expected box as title/text, and mask
    // and level are the expected bits.
    struct Case {
        const char* name;
        QVector<int> masks, values, unticked;
        bool pick;
        const char* refusal;
        quint32 mask, level;
    };
    // Input 3 is bit 3, which gives 0x8. In the last case, masks 3 and 5 and levels 3 and 5 are
    // ticked, then mask 5 is cleared: the mask becomes 0x8 but the level keeps 0x8|0x20 = 0x28.
    const Case cases[] = {
        {"no document", {3}, {3}, {}, false, "错误/请选择文件", 0, 0},
        {"no mask", {}, {}, {}, true, "错误/请设置触发输入", 0, 0},
        {"input 3 high", {3}, {3}, {}, true, nullptr, 0x8, 0x8},
        {"input 3 low", {3}, {}, {}, true, nullptr, 0x8, 0x0},
        {"a level kept under an unticked mask", {3, 5}, {3, 5}, {5}, true, nullptr, 0x8, 0x28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrigerDoc entry;
        entry.file = "old";
        AddMultiDoc dialog(&entry, false);
        for (int bit : c.masks)
            Box(dialog, 'M', bit)->setChecked(true);
        for (int bit : c.values)
            Box(dialog, 'V', bit)->setChecked(true);
        for (int bit : c.unticked) {
            Box(dialog, 'M', bit)->setChecked(false);
            EXPECT_FALSE(Box(dialog, 'V', bit)->isEnabled());
            EXPECT_TRUE(Box(dialog, 'V', bit)->isChecked());
        }
        if (c.pick)
            Documents(dialog)->setCurrentIndex(0);
        // The answer must be queued before OK, because the refusal's box appears while OK is being
        // handled.
        if (c.refusal)
            answers.AnswerNextBox(QMessageBox::Ok);
        Ok(dialog);
        if (c.refusal) {
            EXPECT_EQ(Boxes().last(), QString::fromUtf8(c.refusal));
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            // On a refusal the entry is not written, so the old file name and the zero mask
            // remain.
            EXPECT_EQ(entry.file, "old");
            EXPECT_EQ(entry.mask, 0u);
            continue;
        }
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // Index 0 is Part_A, the first name offered.
        EXPECT_EQ(entry.file, "Part_A");
        EXPECT_EQ(entry.mask, c.mask);
        EXPECT_EQ(entry.level, c.level);
    }
}

TEST_F(JobEditorTest, EditModeKeepsTheDocumentAndBitsAboveTheChoosableInputs)
{
    StartJob();
    TrigerDoc entry;
    entry.file = "Part_A";
    // Bit 12 is above the ten choosable inputs and bit 0 is one of them, so the mask is 0x1001.
    entry.mask = (1u << 12) | 1u;
    entry.level = 1u << 12;
    AddMultiDoc dialog(&entry, true);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("编辑文档"));
    EXPECT_FALSE(Documents(dialog)->isEnabled());
    EXPECT_EQ(Documents(dialog)->currentText(), "Part_A");
    EXPECT_TRUE(Box(dialog, 'M', 12)->isChecked());
    // A ticked mask above the inputs cannot be cleared, but its level box stays enabled because
    // its mask is ticked.
    EXPECT_FALSE(Box(dialog, 'M', 12)->isEnabled());
    EXPECT_TRUE(Box(dialog, 'V', 12)->isEnabled());
    EXPECT_TRUE(Box(dialog, 'V', 12)->isChecked());
    Box(dialog, 'V', 0)->setChecked(true);
    Ok(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Ticking level 0 adds bit 0 to the level, giving 0x1001, while the mask is unchanged.
    EXPECT_EQ(entry.mask, (1u << 12) | 1u);
    EXPECT_EQ(entry.level, (1u << 12) | 1u);

    // Another case than on disk, or a document gone: nothing chosen, OK refuses.
    for (const char* name : {"part_a", "gone"}) {
        SCOPED_TRACE(name);
        TrigerDoc other;
        other.file = QString::fromLatin1(name);
        other.mask = 1;
        AddMultiDoc edit(&other, true);
        EXPECT_EQ(Documents(edit)->currentIndex(), -1);
        answers.AnswerNextBox(QMessageBox::Ok);
        Ok(edit);
        EXPECT_EQ(Boxes().last(), QString::fromUtf8("错误/请选择文件"));
    }
}

// An entry with bits off the defaults (some above the choosable inputs):
// confirmed untouched it stays as it was, with OK or with Enter (OK is the
// first button); cancelled or closed after edits it stays too.
TEST_F(JobEditorTest, AnEntryConfirmedUntouchedOrCancelledStaysAsItWas)
{
    StartJob();
    // Bits 31 and 12 are set above the choosable inputs, so an untouched OK must carry them
    // through as they are.
    const TrigerDoc stored{0x80001005u, 0x80101001u, "b"};
    struct Case {
        const char* what;
        std::function<void(QDialog&)> act;
        bool accepted;
    };
    // Ticks mask 1 and level 0 so that a cancel or close has edits to discard.
    auto tickSome = [](QDialog& d) {
        Box(d, 'M', 1)->click();
        Box(d, 'V', 0)->click();
    };
    const Case cases[] = {
        {"OK", [](QDialog& d) { Ok(d); }, true},
        {"Enter", [](QDialog& d) {
             // Return is pressed on a mask check box, so the dialog is accepted through its
             // default button and not through the box itself.
             DialogRules::Focus(Box(d, 'M', 3));
             QTest::keyClick(Box(d, 'M', 3), Qt::Key_Return);
         }, true},
        {"Cancel after edits", [&](QDialog& d) {
             tickSome(d);
             d.findChild<QPushButton*>("pushButtonCancel")->click();
         }, false},
        {"closed after edits", [&](QDialog& d) {
             tickSome(d);
             DialogRules::Focus(Box(d, 'M', 3));
             d.close();
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrigerDoc entry = stored;
        AddMultiDoc dialog(&entry, true);
        c.act(dialog);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(entry.mask, stored.mask);
        EXPECT_EQ(entry.level, stored.level);
        EXPECT_EQ(entry.file, stored.file);
    }
}

TEST_F(JobEditorTest, TheWindowAddsEditsDeletesAndMovesEntries)
{
    MultiDocMark* job = StartJob();
    answers.AnswerNextDialog(TypeName("job1"));
    job->OnNew();
    // Returns an answer for the editor. A document of -1 leaves the document box alone, as edit
    // mode needs, and the given mask bit is ticked before OK.
    auto choose = [](int document, int bit) {
        return [document, bit](QDialog& dialog) {
            if (document >= 0)
                Documents(dialog)->setCurrentIndex(document);
            Box(dialog, 'M', bit)->setChecked(true);
            Ok(dialog);
            return dialog.result();
        };
    };
    // Adds Part_A on input 1, then b on input 2.
    answers.AnswerNextDialog(choose(0, 1));
    JobChild<QPushButton>("pushButtonAdd")->click();
    answers.AnswerNextDialog(choose(1, 2));
    JobChild<QPushButton>("pushButtonAdd")->click();
    auto* list = JobChild<QListWidget>("listWidget");
    ASSERT_EQ(job->Docs().size(), 2);
    EXPECT_EQ(list->item(1)->text(), "b");
    EXPECT_EQ(list->item(1)->sizeHint(), QSize(100, 32));

    // Edit changes the current entry in place.
    list->setCurrentRow(0);
    answers.AnswerNextDialog(choose(-1, 4));
    JobChild<QPushButton>("pushButtonEdit")->click();
    // Editing adds bit 4 to bit 1, so the mask is 0x2|0x10 = 0x12.
    EXPECT_EQ(job->Docs()[0].mask, 0x12u);
    EXPECT_EQ(job->Docs()[0].file, "Part_A");

    // Down, then Up at the top does nothing.
    JobChild<QPushButton>("pushButtonMoveDown")->click();
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(job->Docs()[1].file, "Part_A");
    // Down on the last row leaves the current row at 1.
    JobChild<QPushButton>("pushButtonMoveDown")->click();
    EXPECT_EQ(list->currentRow(), 1);
    list->setCurrentRow(0);
    JobChild<QPushButton>("pushButtonMoveUp")->click();
    // Up from row 0 did nothing, and b still heads the list from the earlier move.
    EXPECT_EQ(job->Docs()[0].file, "b");

    // Delete asks; No keeps, Yes removes the entry and its row.
    answers.AnswerNextBox(QMessageBox::No);
    JobChild<QPushButton>("pushButtonDel")->click();
    EXPECT_EQ(job->Docs().size(), 2);
    answers.AnswerNextBox(QMessageBox::Yes);
    JobChild<QPushButton>("pushButtonDel")->click();
    EXPECT_EQ(Boxes().last(), QString::fromUtf8("是否删除/是否删除指定文档"));
    ASSERT_EQ(job->Docs().size(), 1);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "Part_A");
    job->OnSave();
    // One entry is saved: its document, a level of 0, and a mask of 0x12 written as 18.
    EXPECT_EQ(JobBytes("job1"), "1\nPart_A\n0\n18\n");
}

} // namespace
