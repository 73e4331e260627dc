// The main window's small periphery dialogs on their own: the splash picture
// and its text colour, the import of fonts from the drives, and the manual
// viewer.

#include "BackImgWidget.h"
#include "DialogChildren.h"
#include "ImportTTFFont.h"
#include "LanguageManager.h"
#include "ModalAnswers.h"
#include "PDFWidgets.h"
#include "ProgramDirFixture.h"
#include "SplashSetting.h"
#include "TestSystemActions.h"

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfPageNavigation>
#include <QPdfView>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Prints a QString as its text in double quotes.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class PeripheryDialogsTest : public ProgramDirFixture
{
protected:
    // The language manager is set up again after the base set-up and after its tear-down, so a
    // language chosen in one test does not carry into the next.
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        LanguageManager::InitLanInstance();
    }
    void TearDown() override
    {
        ProgramDirFixture::TearDown();
        LanguageManager::InitLanInstance();
    }

    // Every path a test uses lies inside the fixture's temporary directory.
    QString Path(const QString& relative) const { return dir.filePath(relative); }

    // A picture file of the given format.
    QString Picture(const QString& relative, const char* format, const QColor& colour)
    {
        // An 8 x 6 picture of one colour; the preview tests recognise a loaded file by that size.
        // Missing parent folders are created first, and a failed save is only reported, so the
        // path is still returned.
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(colour);
        QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
        EXPECT_TRUE(image.save(Path(relative), format));
        return Path(relative);
    }

    QStringList Boxes() const
    {
        QStringList boxes;
        // Each box asked becomes "title/text", in the order asked.
        for (const ModalAnswers::AskedBox& box : answers.AskedBoxes())
            boxes << box.request.title + "/" + box.request.text;
        return boxes;
    }

    TestSystemActions recorder;
    ModalAnswers answers;
};

// --- splash picture and text colour ---

using SplashSettingTest = PeripheryDialogsTest;

TEST_F(SplashSettingTest, WithoutFilesThePreviewIsWhiteAndTheTextBlack)
{
    SplashSetting dialog;
    EXPECT_EQ(dialog.Preview()->Pixmap().size(), QSize(640, 480));
    dialog.Preview()->resize(100, 80);
    const QImage shown = dialog.Preview()->grab().toImage();
    // Both sampled pixels, one near the top-left corner and one near the right edge of the 100 x
    // 80 grab, must be white.
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(97, 10), QColor(Qt::white));
    EXPECT_EQ(dialog.TextColor(), QColor(Qt::black));
    EXPECT_EQ(Child<QLabel>(*dialog.Preview(), "label")->styleSheet(), "color: rgb(0,0,0);");
}

TEST_F(SplashSettingTest, TheColourFileAndThePictureAreReadBack)
{
    // The three lines give red, green and blue; "x" is no number and becomes 0, so 12, 34, x gives
    // (12, 34, 0).
    ASSERT_TRUE(WriteFile("ini/splash.ini", "12\n34\nx\n"));
    Picture("Res/splash.png", "PNG", QColor(200, 10, 10));
    SplashSetting dialog;
    EXPECT_EQ(dialog.TextColor(), QColor(12, 34, 0));
    EXPECT_EQ(Child<QLabel>(*dialog.Preview(), "label")->styleSheet(), "color: rgb(12,34,0);");
    EXPECT_EQ(dialog.Preview()->Pixmap().size(), QSize(8, 6));
}

TEST_F(SplashSettingTest, AChosenJpegIsStoredUnchangedAsTheSplashPictureAndStillLoads)
{
    const QString jpeg = Picture("drive/photo.jpg", "JPG", QColor(10, 200, 10));
    SplashSetting dialog;
    answers.AnswerNextOpenFile(jpeg);
    Click(dialog, "pushButtonSetImage");
    ASSERT_EQ(answers.AskedOpenFiles().size(), 1);
    EXPECT_EQ(answers.AskedOpenFiles()[0].caption, "open a file.");
    EXPECT_EQ(answers.AskedOpenFiles()[0].filter, "images(*.png *jpeg *bmp);;All files(*.*)");
    // The chosen bytes are copied unchanged, so splash.png holds JPEG data and must still load,
    // with its format taken from the content.
    EXPECT_EQ(ReadFile("Res/splash.png"), ReadFile("drive/photo.jpg"));
    EXPECT_FALSE(QPixmap(Path("Res/splash.png")).isNull());
    EXPECT_EQ(dialog.Preview()->Pixmap().size(), QSize(8, 6));
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
}

TEST_F(SplashSettingTest, ACancelledOrUnusableChoiceKeepsTheOldPicture)
{
    Picture("Res/splash.png", "PNG", QColor(200, 10, 10));
    const QByteArray old = ReadFile("Res/splash.png");
    ASSERT_TRUE(WriteFile("drive/notes.png", "not a picture"));
    SplashSetting dialog;
    // Every message box is answered with Ok.
    answers.AnswerBoxesWith([](const MessageBoxRequest&) { return int(QMessageBox::Ok); });

    // An empty path stands for a cancelled file dialog.
    answers.AnswerNextOpenFile(QString());
    Click(dialog, "pushButtonSetImage");
    EXPECT_TRUE(answers.AskedBoxes().isEmpty()) << "a cancel is said nothing about";

    // A file that is no picture, and one that cannot be read whole.
    answers.AnswerNextOpenFile(Path("drive/notes.png"));
    Click(dialog, "pushButtonSetImage");
    // This file exists but cannot be read whole, so it is the second unusable choice.
    answers.AnswerNextOpenFile("/proc/self/mem");
    Click(dialog, "pushButtonSetImage");
    EXPECT_EQ(ReadFile("Res/splash.png"), old);
    EXPECT_EQ(dialog.Preview()->Pixmap().size(), QSize(8, 6));
    // One warning for each unusable choice and none for the cancel; the first names the rejected
    // file at its end.
    ASSERT_EQ(answers.AskedBoxes().size(), 2);
    EXPECT_EQ(answers.AskedBoxes()[0].request.icon, QMessageBox::Warning);
    EXPECT_TRUE(answers.AskedBoxes()[0].request.text.endsWith(Path("drive/notes.png")));
    EXPECT_EQ(QDir(Path("Res")).entryList(QDir::Files), QStringList{"splash.png"}) << "no copy left beside it";
}

TEST_F(SplashSettingTest, AChosenColourIsWrittenAndACancelledOneChangesNothing)
{
    ASSERT_TRUE(WriteFile("ini/splash.ini", "1\n2\n3\n"));
    SplashSetting dialog;
    QColor offered;
    // The colour dialog is answered in code: the colour it starts from is recorded and another one
    // is set, but the answer is Rejected, so nothing may change.
    answers.AnswerNextDialog([&offered](QDialog& asked) {
        auto& colours = dynamic_cast<QColorDialog&>(asked);
        offered = colours.currentColor();
        colours.setCurrentColor(QColor(12, 34, 56));
        return int(QDialog::Rejected);
    });
    Click(dialog, "pushButtonSetColor");
    EXPECT_EQ(offered, QColor(1, 2, 3)) << "the dialog starts from the current colour";
    EXPECT_EQ(ReadFile("ini/splash.ini"), "1\n2\n3\n");
    EXPECT_EQ(dialog.TextColor(), QColor(1, 2, 3));

    answers.AnswerNextDialog([](QDialog& asked) {
        dynamic_cast<QColorDialog&>(asked).setCurrentColor(QColor(12, 34, 56));
        return int(QDialog::Accepted);
    });
    Click(dialog, "pushButtonSetColor");
    // An accepted colour is written as three lines, red, green and blue, and applied to the
    // preview label.
    EXPECT_EQ(ReadFile("ini/splash.ini"), "12\n34\n56\n");
    EXPECT_EQ(dialog.TextColor(), QColor(12, 34, 56));
    EXPECT_EQ(Child<QLabel>(*dialog.Preview(), "label")->styleSheet(), "color: rgb(12,34,56);");
}

// --- fonts from the drives ---

class FontImportTest : public PeripheryDialogsTest
{
protected:
    void SetUp() override
    {
        PeripheryDialogsTest::SetUp();
        // Drives and the user font folder are redirected into the test directory, and fc-cache
        // gets a prepared answer.
        recorder.mediaRoot = Path("media");
        recorder.fontFolder = Path("fonts/fontusers");
        recorder.programAnswers["fc-cache"] = {0, {}, {}};
        QDir().mkpath(recorder.mediaRoot);
    }

    void Font(const QString& relative, const QByteArray& bytes = "font bytes")
    {
        ASSERT_TRUE(WriteFile("media/" + relative, bytes));
    }
    static QStringList Items(QListWidget* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }
    static void DoubleClick(QListWidget* list, int row)
    {
        // The current row is set before the signal is emitted so the dialog sees the same item
        // both ways.
        list->setCurrentRow(row);
        emit list->itemDoubleClicked(list->item(row));
    }
    // Hidden files are listed too, so a leftover partial copy would show up.
    QStringList Installed() const { return QDir(recorder.fontFolder).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(FontImportTest, FontsAreFoundLowerCasedOnceEachDownToEightLevelsWithoutFollowingLinks)
{
    // Two names that differ only in case, a file that is no font, a font eight folders down and
    // one nine down, a link to a folder outside and a link to a font.
    Font("usb/Arial.TTF", "first");
    Font("usb/sub/ARIAL.ttf", "second");
    Font("usb/readme.txt");
    Font("usb/1/2/3/4/5/6/7/deep.ttf");
    Font("usb/1/2/3/4/5/6/7/8/deeper.ttf");
    ASSERT_TRUE(WriteFile("outside/linked.ttf", "font bytes"));
    ASSERT_TRUE(QFile::link(Path("outside"), Path("media/usb/link")));
    ASSERT_TRUE(QFile::link(Path("media/usb/Arial.TTF"), Path("media/usb/alias.ttf")));

    ImportTTFFont dialog;
    // Both Arial files become one arial.ttf; deep.ttf lies eight levels below the media root (usb,
    // then 1 to 7) and is found, deeper.ttf at nine is not, and neither link is followed or
    // listed.
    EXPECT_EQ(dialog.FoundNames(), (QVector<QString>{"arial.ttf", "deep.ttf"}));
    EXPECT_EQ(dialog.FoundPaths()[0], Path("media/usb/Arial.TTF")) << "the first path of a name wins";
    EXPECT_EQ(Items(Child<QListWidget>(dialog, "listWidget")), (QStringList{"arial.ttf", "deep.ttf"}));
}

TEST_F(FontImportTest, ChoosingAndRemovingKeepEachFontOnce)
{
    Font("usb/a.ttf");
    Font("usb/b.ttf");
    ImportTTFFont dialog;
    auto* found = Child<QListWidget>(dialog, "listWidget");
    auto* chosen = Child<QListWidget>(dialog, "listWidget_2");
    // The same row double-clicked twice is chosen only once.
    DoubleClick(found, 1);
    DoubleClick(found, 1);
    EXPECT_EQ(Items(chosen), QStringList{"b.ttf"});
    // pushButton adds every found font not yet chosen, after those already chosen.
    Click(dialog, "pushButton");
    EXPECT_EQ(Items(chosen), (QStringList{"b.ttf", "a.ttf"}));
    // A double-click in the chosen list removes that font, and pushButton_2 clears the whole
    // choice.
    DoubleClick(chosen, 0);
    EXPECT_EQ(dialog.ChosenNames(), QVector<QString>{"a.ttf"});
    Click(dialog, "pushButton_2");
    EXPECT_TRUE(dialog.ChosenNames().isEmpty());
    EXPECT_EQ(chosen->count(), 0);

    // A new search keeps the choice.
    DoubleClick(found, 0);
    Font("usb/c.ttf");
    Click(dialog, "pushButtonSearch");
    EXPECT_EQ(Items(found), (QStringList{"a.ttf", "b.ttf", "c.ttf"}));
    EXPECT_EQ(Items(chosen), QStringList{"a.ttf"});
}

TEST_F(FontImportTest, ImportedFontsAreCountedCachedOnceAndNeverReplaceAnInstalledOne)
{
    Font("usb/Arial.TTF", "new arial");
    Font("usb/b.ttf", "b");
    Font("usb/c.ttf", "c");
    Font("usb/gone.ttf", "gone");
    ASSERT_TRUE(WriteFile("fonts/fontusers/c.ttf", "installed c"));
    ImportTTFFont dialog;
    // All four found fonts are chosen; gone.ttf is then deleted so its copy fails.
    Click(dialog, "pushButton");
    QFile::remove(Path("media/usb/gone.ttf"));
    answers.AnswerNextBox(QMessageBox::Ok);
    Click(dialog, "pushButtonImport");

    EXPECT_EQ(ReadFile("fonts/fontusers/arial.ttf"), "new arial");
    EXPECT_EQ(ReadFile("fonts/fontusers/b.ttf"), "b");
    // The installed c.ttf is kept, and the imported Arial is stored under its lower-case name.
    EXPECT_EQ(ReadFile("fonts/fontusers/c.ttf"), "installed c");
    EXPECT_EQ(Installed(), (QStringList{"arial.ttf", "b.ttf", "c.ttf"})) << "no partial copy stays";
    EXPECT_TRUE(QFileInfo(Path("fonts/fontusers/b.ttf")).permissions() & QFileDevice::ReadOther);
    EXPECT_EQ(recorder.Commands(), QStringList{"fc-cache"});
    EXPECT_EQ(recorder.CommandTimeouts(), QList<int>{120000});
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    // The count is 2: arial.ttf and b.ttf, since c.ttf was already installed and gone.ttf could
    // not be copied.
    EXPECT_EQ(Boxes()[0], "Import TTF/Import OK:2 ,please restart");
    EXPECT_EQ(dialog.ChosenNames().size(), 4) << "an import keeps the choice";
}

TEST_F(FontImportTest, NothingInstalledRunsNoCacheAndSaysNothing)
{
    Font("usb/c.ttf", "c");
    ASSERT_TRUE(WriteFile("fonts/fontusers/c.ttf", "installed c"));
    ImportTTFFont dialog;
    Click(dialog, "pushButton");
    Click(dialog, "pushButtonImport");
    // With nothing new installed, fc-cache does not run and no box is shown.
    EXPECT_TRUE(recorder.Commands().isEmpty());
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
    EXPECT_EQ(ReadFile("fonts/fontusers/c.ttf"), "installed c");

    // Without a drive nothing is found.
    QDir(recorder.mediaRoot).removeRecursively();
    // Without the media root a new search finds nothing.
    Click(dialog, "pushButtonSearch");
    EXPECT_TRUE(dialog.FoundNames().isEmpty());
}

// --- manual ---

// Two pages of 200 x 200 points and one bookmark that leads to the second.
QByteArray TwoPagesWithOneBookmark()
{
    // Object i + 1 is row i, so a reference such as "2 0 R" points to the second row.
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>",
        "<< /Title (Second page) /Parent 5 0 R /Dest [4 0 R /Fit] >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < 6; ++i) {
        // Each object's byte offset is taken before it is appended; the xref table needs it.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = pdf.size();
    // Seven entries: the free head, then one per object, each exactly 20 bytes as the format
    // requires.
    pdf += "xref\n0 7\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QString::asprintf("%010d 00000 n \n", offset).toLatin1();
    // startxref gives the byte offset where the xref table begins.
    pdf += "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

using ManualViewerTest = PeripheryDialogsTest;

TEST_F(ManualViewerTest, TheManualOfTheLanguageLoadsAndABookmarkShowsItsPage)
{
    ASSERT_TRUE(WriteFile("Language/English.lan", ""));
    // The manual is found as Doc/ followed by the current language's name and .pdf.
    ASSERT_TRUE(WriteFile("Doc/English.pdf", TwoPagesWithOneBookmark()));
    LanguageManager::InitLanInstance();
    LanguageManager::SetCurrentLan("English");
    ASSERT_EQ(LanguageManager::GetCurrentLan(), "English");

    PDFWidgets viewer;
    EXPECT_EQ(viewer.Document()->status(), QPdfDocument::Ready);
    EXPECT_EQ(viewer.Document()->pageCount(), 2);
    EXPECT_EQ(viewer.View()->objectName(), "pdfView");
    EXPECT_EQ(viewer.View()->pageMode(), QPdfView::MultiPage);
    auto* tree = Child<QTreeView>(viewer, "bookmarkView");
    ASSERT_EQ(tree->model()->rowCount(), 1);
    const QModelIndex bookmark = tree->model()->index(0, 0);
    EXPECT_EQ(bookmark.data().toString(), "Second page");
    EXPECT_EQ(viewer.View()->pageNavigation()->currentPage(), 0);
    // Activating the bookmark moves the view from page index 0 to page index 1.
    emit tree->activated(bookmark);
    EXPECT_EQ(viewer.View()->pageNavigation()->currentPage(), 1);

    // Another language later does not reload the manual.
    LanguageManager::SetCurrentLan("Chinese");
    EXPECT_EQ(viewer.Document()->pageCount(), 2);
}

TEST_F(ManualViewerTest, WithoutTheManualOrWithABrokenOneTheViewerStaysEmpty)
{
    ASSERT_TRUE(WriteFile("Language/English.lan", ""));
    LanguageManager::InitLanInstance();
    LanguageManager::SetCurrentLan("English");
    {
        PDFWidgets viewer;
        EXPECT_EQ(viewer.Document()->pageCount(), 0);
        EXPECT_EQ(Child<QTreeView>(viewer, "bookmarkView")->model()->rowCount(), 0);
        EXPECT_TRUE(ErrorLog().isEmpty()) << "a missing manual is no error";
    }
    // The first 120 bytes hold the header and the start of the objects but no xref table, so
    // loading fails and the error log names the file.
    ASSERT_TRUE(WriteFile("Doc/English.pdf", TwoPagesWithOneBookmark().left(120)));
    PDFWidgets viewer;
    EXPECT_EQ(viewer.Document()->pageCount(), 0);
    EXPECT_EQ(Child<QTreeView>(viewer, "bookmarkView")->model()->rowCount(), 0);
    EXPECT_TRUE(ErrorLog().contains(Path("Doc/English.pdf"))) << ErrorLog().toStdString();
}

}
