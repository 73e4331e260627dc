// The calibration dialogs offscreen on a recording marking card: the wizard's
// hand-overs, the standard values with their files and test figure, the scale
// calculator, the splice square, teaching, and the high-precision list reset
// and refused correction runs, a reset whose files cannot be written, and
// the wizard beside an active run.

#include "CalibrationFixture.h"

#include "ActiveRuns.h"
#include "BoxCalibStandard.h"
#include "BoxRunStatus.h"
#include "BoxSpliceParam.h"
#include "CalcScale.h"
#include "CalibrationMarking.h"
#include "FailingWrites.h"
#include "FormTeaching.h"
#include "Form_ShowImportInfo.h"
#include "Form_Splice.h"
#include "LanguageManager.h"
#include "LayerData.h"
#include "ListHookCard.h"
#include "ManualHighCarlibration.h"
#include "MarkCardInstance.h"
#include "ModalAnswers.h"
#include "QStringPrinter.h"
#include "SystemParam.h"
#include "TQBoxWizard.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// Each test gets a recording card that is opened, stopped and cleared of calls, plus a
// ModalAnswers that answers the message boxes and dialogs the code under test raises. The helpers
// find widgets by object name and read back the card's list calls and the files under the fixture
// directory.
class DialogTest : public CalibrationFixture
{
protected:
    void SetUp() override
    {
        // The base set-up runs before the language, system parameters and layer data are
        // initialised, and its tear-down runs last, after the card is closed and unregistered.
        CalibrationFixture::SetUp();
        LanguageManager::InitLanInstance();
        SystemParam::Init();
        LayerData::InitLayerData();
        // Registers the recording card as the global card instance, so the dialogs that reach for
        // the card through MarkCardInstance use it. TearDown sets the instance back to null before
        // the fixture's card is destroyed.
        MarkCardInstance::SetMarkCardInstance(&card);
        // An ASSERT that fails in SetUp ends the set-up, so no test body runs against a card that
        // did not open.
        ASSERT_TRUE(card.OpenCard());
        // Because each test starts stopped with an empty log, its checks on calls and mark status
        // see only what that test caused.
        card.SetMarkStaus(MarkStatus_Stop);
        card.ClearCalls();
    }
    void TearDown() override
    {
        card.CloseCard();
        MarkCardInstance::SetMarkCardInstance(nullptr);
        CalibrationFixture::TearDown();
    }
    // Looks up a child widget by its object name. A missing name fails the current test, and the
    // name appears in the failure message.
    template <class T>
    static T* Child(QWidget& dialog, const char* name)
    {
        T* child = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Presses a named push button. click() emits the button's signals from within the call, so the
    // handlers connected to it react before the next line runs.
    static void Click(QWidget& dialog, const char* name) { Child<QPushButton>(dialog, name)->click(); }
    // Keeps only the AddListSub entries of the call log. Each entry records the list number, the
    // point count and the points, and the tests check each figure's geometry through these
    // entries.
    QStringList Lists() const { return card.Calls().filter(QStringLiteral("AddListSub")); }
    // Reads a file under the fixture directory as UTF-8 text, so a whole file can be compared as
    // one string.
    QString Text(const char* name) const { return QString::fromUtf8(ReadFile(QString::fromUtf8(name))); }
    // The store's pair list, ideal and measured point of each pair in turn.
    static QVector<QPointF> Pairs()
    {
        // Each pair adds two entries, so comparing two of these vectors checks both coordinates of
        // every pair and the order of the pairs.
        QVector<QPointF> points;
        for (const BoxManualData& pair : Store()->m_PointList)
            points << pair.m_IdealPoint << pair.m_MeasuredPoint;
        return points;
    }

    // The switch on, a 3 x 3 list over 80 mm reset, imports paired in file
    // order.
    static void ReadyToImport(ManualHighCarlibration& dialog)
    {
        Child<QCheckBox>(dialog, "checkBox_EnableHighCarlibration")->setChecked(true);
        Child<QDoubleSpinBox>(dialog, "doubleSpinBox_Range")->setValue(80);
        Child<QComboBox>(dialog, "comboBox_Points")->setCurrentIndex(0);
        // The reset builds the nine pairs that an import later fills with measured values.
        Click(dialog, "pushButton_ResetLIst");
        // With sorting off, line i of the measured file goes to pair i.
        Child<QCheckBox>(dialog, "checkBox_ImportSort")->setChecked(false);
    }
    // The import's file dialog, answered with the file at `path`.
    static ModalAnswers::DialogAnswer ChooseFile(const QString& path)
    {
        // The path is captured by value because the answer runs later, when the dialog opens,
        // after ChooseFile has returned.
        return [path](QDialog& asked) {
            auto* chooser = qobject_cast<QFileDialog*>(&asked);
            EXPECT_NE(chooser, nullptr);
            if (!chooser)
                return int(QDialog::Rejected);
            // A chooser in any other mode fails this check, but the answer still selects the file.
            EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile) << "one file";
            chooser->selectFile(path);
            return int(QDialog::Accepted);
        };
    }

    // The card stays registered as the global instance from SetUp to TearDown.
    ListHookCard card;
    // Answers are queued before the click that raises them, because the boxes and dialogs are
    // modal.
    ModalAnswers answers;
};

}

TEST_F(DialogTest, StandardOkAppliesSavesAndMarksTheFigure)
{
    // The 3 passed to the constructor is the list number in every AddListSub call checked below.
    BoxCalibStandard dialog(3, 200, 2000);
    EXPECT_TRUE(BoxRunStatus::Instance()->m_bStandardOpen);
    Child<QDoubleSpinBox>(dialog, "doubleSpinBoxMaxArea")->setValue(100);
    Child<QDoubleSpinBox>(dialog, "doubleSpinBoxSize")->setValue(80);
    Click(dialog, "pushButtonOK");
    // Marking finishes only after the click returns, so the test polls IsMarking for up to 5 s.
    // The checks on files and lists below depend on that run having ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsMarking(); }, 5000));

    // The saved file holds one value per line, starting with the two spin box values, 100 and 80.
    EXPECT_EQ(Text("ini/StandardBoxCalib.ini"),
              QStringLiteral("100\n80\n0\n0\n0\n1\n0\n0\n1\n0\n0\n0\n1\n0\n0\n0\n1\n0\n1\n0\n"));
    const QString cfg = Text("ini/REDuroRiza.cfg");
    EXPECT_TRUE(cfg.contains(QStringLiteral("TQU1000_NO0_CaliKx=5368627.2"))) << cfg.toStdString();
    EXPECT_TRUE(cfg.contains(QStringLiteral("TQU1000_NO0_CaliKy=5368627.2")));
    EXPECT_TRUE(card.Calls().contains(QStringLiteral("SetCalibrationParamSub(100)")));
    const QStringList lists = Lists();
    // The figure takes seven lists. The first is the 80 mm square around the origin, whose corners
    // sit at half of 80, that is ±40.
    ASSERT_EQ(lists.size(), 7);
    EXPECT_EQ(lists[0], "AddListSub(3,5:-40 -40;40 -40;40 40;-40 40;-40 -40)");
    EXPECT_EQ(lists[3], "AddListSub(3,3:1.333333333 40;4 36;6.666666667 40)");
    EXPECT_EQ(lists[4], "AddListSub(3,2:4 36;4 32)");
    EXPECT_EQ(lists[5], "AddListSub(3,2:33.33333333 0;38.66666667 8)");
    EXPECT_TRUE(card.Calls().filter("InitList").first().startsWith("InitList(1,")) << "red light";
    // Once the run ends, the card is back at stop and the busy flag is cleared.
    EXPECT_EQ(card.GetMarkStatus(), MarkStatus_Stop);
    EXPECT_FALSE(BoxRunStatus::Instance()->m_bCalibBusy);
}

TEST_F(DialogTest, StandardOkRefusesAFieldOfZeroAndACardThatRefuses)
{
    // The first press is refused for the zero field. The second press is refused because the card
    // reports result 23.
    BoxCalibStandard dialog(0, 200, 2000);
    Child<QDoubleSpinBox>(dialog, "doubleSpinBoxMaxArea")->setValue(0);
    answers.AnswerNextBox(QMessageBox::Ok);
    Click(dialog, "pushButtonOK");
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    EXPECT_TRUE(answers.AskedBoxes()[0].request.text.startsWith(QString::fromUtf8("数据格式错误")));

    Child<QDoubleSpinBox>(dialog, "doubleSpinBoxMaxArea")->setValue(120);
    // The card's calibration call is made to return 23, which the dialog reports as a failure.
    card.calibrationResult = 23;
    answers.AnswerNextBox(QMessageBox::Ok);
    Click(dialog, "pushButtonOK");
    ASSERT_EQ(answers.AskedBoxes().size(), 2);
    EXPECT_TRUE(answers.AskedBoxes()[1].request.text.startsWith(QString::fromUtf8("BOX校正失败")));
    // A refused run saves no file, opens no list, and leaves the card's MaxArea at 100.0 instead
    // of the 120 from the box.
    EXPECT_FALSE(QFile::exists(dir.filePath("ini/StandardBoxCalib.ini")));
    EXPECT_TRUE(Lists().isEmpty());
    EXPECT_EQ(card.GetStabtadrCalibParam()->MaxArea, 100.0);
}

// Opening a list clears the card's memory of a stop: a stop that comes as
// the standard figure's or the splice square's list is about to be opened is
// kept by the marking, which ends the list unmarked.
TEST_F(DialogTest, AStopJustBeforeAFiguresListIsOpenedEndsIt)
{
    // Each entry runs one dialog up to the point where its list would be opened.
    const std::pair<const char*, std::function<void()>> figures[] = {
        {"standard figure",
         [] {
             BoxCalibStandard dialog(3, 200, 2000);
             Child<QDoubleSpinBox>(dialog, "doubleSpinBoxMaxArea")->setValue(100);
             Click(dialog, "pushButtonOK");
             EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.IsMarking(); }, 5000));
         }},
        {"splice square",
         [] {
             Form_Splice dialog(3, 300, 3000);
             Click(dialog, "pushButtonOK");
         }},
    };
    for (const auto& figure : figures) {
        SCOPED_TRACE(figure.first);
        card.ClearCalls();
        // The hook fires just before the card opens a list, so StopAll simulates a stop that
        // arrives at exactly that moment. Clearing the hook afterwards keeps it from stopping the
        // next figure.
        card.beforeList = [] { CalibrationMarking::StopAll(); };
        figure.second();
        card.beforeList = nullptr;
        // No AddListSub means the marking kept the stop and ended the list unmarked. On failure
        // the whole call log is printed.
        EXPECT_TRUE(Lists().isEmpty()) << card.Calls().join(' ').toStdString();
        EXPECT_FALSE(card.ListOpen());
        EXPECT_EQ(card.GetMarkStatus(), MarkStatus_Stop);
        EXPECT_FALSE(CalibrationMarking::IsBusy());
    }
}

TEST_F(DialogTest, ScaleCalculator)
{
    // With 80 expected and 80.4 measured, the scale is 80 / 80.4 = 0.995025.
    CalcScale calc(80, 1, nullptr);
    calc.findChild<QDoubleSpinBox*>("doubleSpinBoxCurValue")->setValue(80.4);
    Click(calc, "pushButton");
    EXPECT_NEAR(calc.GetScale(), 0.995025, 1e-6);
    CalcScale zero(80, 1, nullptr);
    // If the measured value is never entered, the scale stays 1.0.
    Click(zero, "pushButton");
    EXPECT_EQ(zero.GetScale(), 1.0);
}

TEST_F(DialogTest, SpliceSquareFollowsTheOffsets)
{
    Form_Splice dialog(3, 300, 3000);
    Child<QCheckBox>(dialog, "checkBoxEnableSplice")->setChecked(true);
    Child<QDoubleSpinBox>(dialog, "doubleSpinBoxCenterOffsetX")->setValue(1);
    Child<QDoubleSpinBox>(dialog, "doubleSpinBoxCenterOffsetY")->setValue(2);
    Child<QDoubleSpinBox>(dialog, "doubleSpinBoxAngleOffset")->setValue(0);
    Click(dialog, "pushButtonOK");
    // The corners run from -9 to 11 in x and from -8 to 12 in y. That is a 20 mm square centred on
    // the offsets (1, 2), and the angle of 0 leaves it unrotated.
    EXPECT_EQ(Lists(), QStringList{"AddListSub(3,5:-9 -8;-9 12;11 12;11 -8;-9 -8)"});
    ASSERT_EQ(card.DownloadedTables().size(), 1);
    // The constructor's 300 becomes the velocity of layer 3 in the single downloaded table.
    EXPECT_EQ(card.DownloadedTables()[0].m_LayerData[3].Vel, 300.0);
    EXPECT_EQ(BoxSpliceParam::m_EnableSplice, 1);

    // Nothing is saved or marked for a test size of 0.
    card.ClearCalls();
    Child<QDoubleSpinBox>(dialog, "doubleSpinBoxRectSize")->setValue(0);
    Child<QDoubleSpinBox>(dialog, "doubleSpinBoxCenterOffsetX")->setValue(7);
    answers.AnswerNextBox(QMessageBox::Ok);
    Click(dialog, "pushButtonOK");
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    EXPECT_TRUE(card.Calls().isEmpty());
    // The refused press keeps the offset of 7 out of the stored parameters, so the earlier 1
    // remains.
    EXPECT_EQ(BoxSpliceParam::m_OffsetX, 1.0);
    // The splice switch is static, so it is turned off here to keep later tests from seeing it
    // enabled.
    BoxSpliceParam::m_EnableSplice = 0;
}

TEST_F(DialogTest, TeachingJogsFromTheLastPosition)
{
    FormTeaching teaching(nullptr);
    // Each jog moves one step from the last position, not from the origin. Two Up presses and one
    // Right press give (1, 2), so the step is 1 mm here.
    Click(teaching, "pushButtonUp");
    Click(teaching, "pushButtonUp");
    Click(teaching, "pushButtonRight");
    EXPECT_EQ(teaching.Position(), QPointF(1, 2));
    EXPECT_EQ(Child<QLineEdit>(teaching, "lineEditMirrX")->text(), "1.000");
    EXPECT_EQ(Child<QLineEdit>(teaching, "lineEditMirrY")->text(), "2.000");
    // Each jog sends one MoveMirrorPosSub call with the new position.
    EXPECT_EQ(card.Calls().filter("MoveMirrorPosSub"),
              (QStringList{"MoveMirrorPosSub(0,1,1000,0)", "MoveMirrorPosSub(0,2,1000,0)", "MoveMirrorPosSub(1,2,1000,0)"}));
    // Positions are shown rounded to three decimals, so 12.3456 becomes 12.346.
    teaching.onChangePos(QPointF(12.3456, -7.8));
    EXPECT_EQ(Child<QLineEdit>(teaching, "lineEditMirrX")->text(), "12.346");
    EXPECT_EQ(Child<QLineEdit>(teaching, "lineEditMirrY")->text(), "-7.800");
    // After centring, one Left jog with X5 selected lands at -100, so that step is 100 mm.
    Child<QRadioButton>(teaching, "radioButtonX5")->setChecked(true);
    Click(teaching, "pushButtonMoveCenter");
    Click(teaching, "pushButtonLeft");
    EXPECT_EQ(teaching.Position(), QPointF(-100, 0));
}

TEST_F(DialogTest, HighPrecisionResetAndRefusedRuns)
{
    ManualHighCarlibration dialog(0, 200, 2000);
    EXPECT_TRUE(BoxRunStatus::Instance()->m_bHighPreOpen);
    Child<QCheckBox>(dialog, "checkBox_EnableHighCarlibration")->setChecked(true);
    // Checking the switch writes it to the card settings at once.
    EXPECT_TRUE(Text("ini/REDuroRiza.cfg").contains("bHighPrecisionCali=1"));
    Child<QDoubleSpinBox>(dialog, "doubleSpinBox_Range")->setValue(80);
    Child<QComboBox>(dialog, "comboBox_Points")->setCurrentIndex(0);
    Click(dialog, "pushButton_ResetLIst");
    QTableWidget* table = Child<QTableWidget>(dialog, "tableWidget_DataShow");
    // A 3 x 3 grid gives nine rows. The 80 mm range puts the first point at (-40, -40) and the
    // last at +40.
    ASSERT_EQ(table->rowCount(), 9);
    EXPECT_EQ(table->item(0, 1)->text(), "(-40.0000,-40.0000)");
    EXPECT_EQ(table->item(8, 2)->text(), "40.0000");
    EXPECT_EQ(PointFileLines("ManualCarlib3.txt").first(), "-40,-40");

    // Another grid selected without a reset, then a cell that is no number.
    Child<QComboBox>(dialog, "comboBox_Points")->setCurrentIndex(1);
    // The grid was changed to 5 x 5 without a reset. Yes confirms the run, and Ok closes the
    // refusal, which is the second box asked.
    answers.AnswerNextBox(QMessageBox::Yes);
    answers.AnswerNextBox(QMessageBox::Ok);
    Click(dialog, "pushButton_Laser");
    // Back on 3 x 3, the refusal now comes from the cell that is not a number, which is the fourth
    // box.
    Child<QComboBox>(dialog, "comboBox_Points")->setCurrentIndex(0);
    table->item(4, 3)->setText("1x");
    answers.AnswerNextBox(QMessageBox::Yes);
    answers.AnswerNextBox(QMessageBox::Ok);
    Click(dialog, "pushButton_Laser");
    ASSERT_EQ(answers.AskedBoxes().size(), 4);
    EXPECT_EQ(answers.AskedBoxes()[1].request.text,
              LanguageManager::GetLanText("校正点数与校正列表不一致,请先重置校正列表"));
    EXPECT_TRUE(answers.AskedBoxes()[3].request.text.startsWith(QString::fromUtf8("数据格式错误")));
    // Neither refused run writes the correction file.
    EXPECT_FALSE(QFile::exists(dir.filePath("ini/HighPrecisionCali.cl")));

    // Marking with the platform but no motion card marks nothing.
    Child<QCheckBox>(dialog, "checkBox_PlatformEnable")->setChecked(true);
    answers.AnswerNextBox(QMessageBox::Ok);
    Click(dialog, "pushButton_Mark1");
    EXPECT_EQ(answers.AskedBoxes().size(), 5);
    EXPECT_TRUE(Lists().isEmpty());
}

// A stop that comes while the grid run gets ready, before its worker has
// started, ends it before anything is marked; the next run is not stopped.
TEST_F(DialogTest, AStopWhileTheGridRunGetsReadyEndsIt)
{
    ManualHighCarlibration dialog(0, 200, 2000);
    Child<QCheckBox>(dialog, "checkBox_EnableHighCarlibration")->setChecked(true);
    Child<QComboBox>(dialog, "comboBox_Points")->setCurrentIndex(0);
    card.ClearCalls();
    // Runs as the dialog first processes events after the press.
    QTimer::singleShot(0, [] { CalibrationMarking::StopAll(); });
    Click(dialog, "pushButton_Mark1");
    EXPECT_TRUE(Lists().isEmpty()) << card.Calls().join(' ').toStdString();
    EXPECT_TRUE(card.Calls().filter("StartMark").isEmpty());
    EXPECT_FALSE(CalibrationMarking::IsBusy());

    // The stop of the first run does not carry over, so the second press marks all 19 lists.
    Click(dialog, "pushButton_Mark1");
    EXPECT_EQ(Lists().size(), 9 * 2 + 1);
}

TEST_F(DialogTest, AHighPrecisionResetThatCannotBeWrittenChangesNothing)
{
    ManualHighCarlibration dialog(0, 200, 2000);
    Child<QCheckBox>(dialog, "checkBox_EnableHighCarlibration")->setChecked(true);
    auto* range = Child<QDoubleSpinBox>(dialog, "doubleSpinBox_Range");
    auto* grid = Child<QComboBox>(dialog, "comboBox_Points");
    QTableWidget* table = Child<QTableWidget>(dialog, "tableWidget_DataShow");
    range->setValue(80);
    grid->setCurrentIndex(0);
    Click(dialog, "pushButton_ResetLIst");
    ASSERT_EQ(Store()->m_PointList.size(), 9);
    // The pairs and the three files are recorded so that each failed reset can be checked against
    // them.
    const QVector<QPointF> pairs = Pairs();
    const QStringList files = {"ini/ManualCarlib/ManualCarlib.ini", "ini/ManualCarlib/ManualCarlib3.txt",
                               "ini/ManualCarlib/ManualCarlib5.txt"};
    QVector<QByteArray> before;
    for (const QString& file : files)
        before << ReadFile(file);
    // The expected message is the translated save-failure text, followed by a colon and the file
    // name.
    const auto failed = [](const char* file) {
        return LanguageManager::GetLanText("保存失败") + ':' + QString::fromLatin1(file);
    };

    // The refinement to 5x5, and the 3x3 grid over a new range.
    const struct {
        int grid;
        double range;
        const char* file;
    } resets[] = {{1, 80, "ManualCarlib5.txt"}, {0, 120, "ManualCarlib3.txt"}};
    for (const auto& reset : resets) {
        SCOPED_TRACE(reset.grid);
        grid->setCurrentIndex(reset.grid);
        range->setValue(reset.range);
        const int asked = answers.AskedBoxes().size();
        answers.AnswerNextBox(QMessageBox::Ok);
        {
            // Writes fail only inside this block. The checks that follow run after the scope has
            // ended.
            FailingWrites failing(dir.filePath("ini/ManualCarlib"));
            Click(dialog, "pushButton_ResetLIst");
        }
        ASSERT_EQ(answers.AskedBoxes().size(), asked + 1);
        EXPECT_EQ(answers.AskedBoxes().last().request.text, failed(reset.file));
        EXPECT_EQ(Pairs(), pairs);
        // The point index and the 80 mm range stay as the first reset left them, although the
        // range box now shows a different value.
        EXPECT_EQ(Store()->m_Point, 0);
        EXPECT_EQ(Store()->m_RealArange, 80);
        EXPECT_EQ(table->rowCount(), 9);
        for (int i = 0; i < files.size(); ++i)
            EXPECT_EQ(ReadFile(files[i]), before[i]) << files[i].toStdString();
        // A failed reset leaves the dialog enabled, so the operator can try again.
        EXPECT_TRUE(dialog.isEnabled());
    }

    // Written, the 3x3 reset takes the new range.
    const int asked = answers.AskedBoxes().size();
    // With writes allowed, the same press raises no box. The 120 mm range puts the first point at
    // half of it, -60.
    Click(dialog, "pushButton_ResetLIst");
    EXPECT_EQ(answers.AskedBoxes().size(), asked);
    EXPECT_EQ(Store()->m_RealArange, 120);
    EXPECT_EQ(PointFileLines("ManualCarlib3.txt").first(), "-60,-60");

    // Points written but not the settings: the operator is told, and the
    // point file goes back to what the settings still describe.
    const QVector<QPointF> pairsOf120 = Pairs();
    // Replacing the settings file with a directory makes only that write fail, while the point
    // files can still be written.
    ASSERT_TRUE(QFile::remove(dir.filePath(files[0])));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(files[0])));
    answers.AnswerNextBox(QMessageBox::Ok);
    grid->setCurrentIndex(1);
    Click(dialog, "pushButton_ResetLIst");
    ASSERT_EQ(answers.AskedBoxes().size(), asked + 1);
    EXPECT_EQ(answers.AskedBoxes().last().request.text, failed("ManualCarlib.ini"));
    EXPECT_EQ(Pairs(), pairsOf120);
    EXPECT_EQ(Store()->m_Point, 0);
    // The 5 x 5 point file is back to its recorded contents, and the pairs still describe the 120
    // mm 3 x 3 grid.
    EXPECT_EQ(ReadFile(files[2]), before[2]);
    // The directory is removed again so that no stray folder is left in place of the settings
    // file.
    ASSERT_TRUE(QDir(dir.filePath(files[0])).removeRecursively());
}

TEST_F(DialogTest, ImportReadsTheFileChosenInTheFileDialog)
{
    ManualHighCarlibration dialog(0, 200, 2000);
    ReadyToImport(dialog);
    // The measured grid lies 10 mm off, its first and last points 0.9 mm
    // further out in x: the offset goes, the deviations stay.
    QByteArray lines;
    const QVector<BoxManualData> pairs = Store()->m_PointList;
    ASSERT_EQ(pairs.size(), 9);
    for (int i = 0; i < pairs.size(); ++i) {
        // The x offsets add up to 9 x 10 - 0.9 + 0.9 = 90, a mean of 10, and y is offset by 10
        // throughout. Removing that mean leaves the first point at ideal - 0.9, the last at ideal
        // + 0.9 and the rest at their ideal values.
        const QPointF p = pairs[i].m_IdealPoint + QPointF(10 + (i == 0 ? -0.9 : i == 8 ? 0.9 : 0), 10);
        lines += QByteArray::number(p.x()) + "," + QByteArray::number(p.y()) + "\n";
    }
    ASSERT_TRUE(WriteFile("measured.txt", lines));
    QTableWidget* table = Child<QTableWidget>(dialog, "tableWidget_DataShow");
    // The first measured x is recorded before any import, so the cancelled import can be shown to
    // change nothing.
    const QString idealFirst = table->item(0, 2)->text();

    // A cancelled file dialog reads nothing.
    answers.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    Click(dialog, "pushButton_ImportData");
    EXPECT_EQ(table->item(0, 2)->text(), idealFirst);
    EXPECT_TRUE(Child<QLineEdit>(dialog, "lineEdit_ImportPath")->text().isEmpty());

    const QString path = dir.filePath("measured.txt");
    answers.AnswerNextDialog(ChooseFile(path));
    Click(dialog, "pushButton_ImportData");
    // Two file dialogs were asked in total: the cancelled one and the answered one.
    EXPECT_EQ(answers.DialogsAsked(), 2);
    EXPECT_EQ(Child<QLineEdit>(dialog, "lineEdit_ImportPath")->text(), path);
    EXPECT_EQ(table->item(0, 2)->text(), QString::number(pairs[0].m_IdealPoint.x() - 0.9, 'f', 4));
    EXPECT_EQ(table->item(8, 2)->text(), QString::number(pairs[8].m_IdealPoint.x() + 0.9, 'f', 4));
    EXPECT_EQ(table->item(4, 3)->text(), QString::number(pairs[4].m_IdealPoint.y(), 'f', 4));
    // The report opens beside the dialog.
    int reports = 0;
    // The report is found among the top-level windows and deleted, so it does not carry over into
    // later checks.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* report = qobject_cast<Form_ShowImportInfo*>(window)) {
            ++reports;
            delete report;
        }
    }
    EXPECT_EQ(reports, 1);
}

// A measured coordinate that is no finite number (nan for a mark the
// measuring system did not find, an infinity, a value beyond single
// precision) reads 0 like any text that is no number: the other points keep
// their values, and the report counts the point out of range.
TEST_F(DialogTest, ImportedCoordinatesThatAreNoFiniteNumbersReadZero)
{
    ManualHighCarlibration dialog(0, 200, 2000);
    ReadyToImport(dialog);
    const QVector<BoxManualData> pairs = Store()->m_PointList;
    ASSERT_EQ(pairs.size(), 9);
    QTableWidget* table = Child<QTableWidget>(dialog, "tableWidget_DataShow");
    const QString path = dir.filePath("measured.txt");
    // Each of the four first lines makes coordinate text that is not a finite number, including a
    // value beyond single precision, which then reads as 0.
    for (const char* first : {"NaN,NaN", "inf,-inf", "1e39,-1e39", "nan,0"}) {
        SCOPED_TRACE(first);
        // The grid measured where it lies, but for its first mark (-40, -40).
        QByteArray lines = QByteArray(first) + "\n";
        for (int i = 1; i < pairs.size(); ++i)
            lines += QByteArray::number(pairs[i].m_IdealPoint.x()) + "," + QByteArray::number(pairs[i].m_IdealPoint.y()) + "\n";
        ASSERT_TRUE(WriteFile("measured.txt", lines));
        answers.AnswerNextDialog(ChooseFile(path));
        Click(dialog, "pushButton_ImportData");
        // (0, 0) in place of (-40, -40) moves the centre by (40, 40) / 9.
        const double shift = 40.0 / 9;
        for (int i = 0; i < pairs.size(); ++i) {
            // The ideal 3 x 3 points sum to zero. Reading (0, 0) in place of (-40, -40) adds (40,
            // 40), so the mean moves by 40 / 9 and every point shifts back by that amount.
            const QPointF expected = (i == 0 ? QPointF(0, 0) : pairs[i].m_IdealPoint) - QPointF(shift, shift);
            EXPECT_EQ(table->item(i, 2)->text(), QString::number(expected.x(), 'f', 4)) << i;
            EXPECT_EQ(table->item(i, 3)->text(), QString::number(expected.y(), 'f', 4)) << i;
        }
        // If several reports are open, the last one found is the one checked.
        Form_ShowImportInfo* report = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<Form_ShowImportInfo*>(window))
                report = shown;
        }
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(Child<QLabel>(*report, "label_OutRowsInfo")->text(), QString::fromUtf8("1(第0行)"));
        EXPECT_EQ(Child<QLabel>(*report, "label_ResultInfo")->text(), QString::fromUtf8("成功"));
        // Each pass deletes its report, so the next pass finds only its own.
        delete report;
    }
}

TEST_F(DialogTest, WizardHandsItsSpeedsOn)
{
    TQBoxWizard wizard(nullptr);
    Child<QDoubleSpinBox>(wizard, "doubleSpinBoxSpeed")->setValue(199.99);
    Child<QDoubleSpinBox>(wizard, "doubleSpinBoxJumpSpeed")->setValue(2000.5);
    Child<QComboBox>(wizard, "comboBoxLayerParam")->setCurrentIndex(5);
    // The splice dialog is answered by pressing its OK button, which downloads the table before
    // the dialog closes.
    answers.AnswerNextDialog([](QDialog& dialog) {
        EXPECT_NE(qobject_cast<Form_Splice*>(&dialog), nullptr);
        dialog.findChild<QPushButton*>("pushButtonOK")->click();
        return QDialog::Accepted;
    });
    Click(wizard, "pushButton_Splice");
    ASSERT_EQ(card.DownloadedTables().size(), 1);
    // The speeds land in layer 5, the index chosen in the layer combo box.
    EXPECT_EQ(card.DownloadedTables()[0].m_LayerData[5].Vel, 199.99);
    EXPECT_EQ(card.DownloadedTables()[0].m_LayerData[5].JumpVel, 2000.5);

    // The 9-point type downloads the layers and opens nothing; without a
    // document the speeds go to layer 0.
    card.ClearCalls();
    Child<QComboBox>(wizard, "comboBoxCalibType")->setCurrentIndex(1);
    Click(wizard, "pushButtonStandardCalib");
    // The count stays at 1, so the 9-point type opened no dialog.
    EXPECT_EQ(answers.DialogsAsked(), 1);
    ASSERT_EQ(card.DownloadedTables().size(), 2);
    EXPECT_EQ(card.DownloadedTables()[1].m_LayerData[0].Vel, 199.99);
}

TEST_F(DialogTest, TheWizardLeavesTheCardAloneWhileARunIsActive)
{
    // A run of the run windows or the host, seen as the main window sets it up.
    struct ActiveRun {
        bool running = true;
        ActiveRun()
        {
            // The query returns running, so setting it to false ends the run while the
            // registration stays in place.
            ActiveRuns::Register(this, [this] { return running; });
            CalibrationMarking::SetRunsActiveQuery([] { return ActiveRuns::AnyActive(); });
        }
        ~ActiveRun()
        {
            CalibrationMarking::SetRunsActiveQuery(nullptr);
            ActiveRuns::Unregister(this);
        }
    } run;
    // Opened like this, the high-precision dialog has the card reload its settings.
    Store()->m_CarlibEnable = true;
    // The settings are recorded so the test can show that neither press made the card reload or
    // rewrite them.
    const QByteArray cardSettings = ReadFile("ini/REDuroRiza.cfg");
    TQBoxWizard wizard(nullptr);
    // Both buttons are refused with the same box, so one Ok is queued before each click.
    for (const char* button : {"pushButtonStandardCalib", "pushButtonHighPreCalib"}) {
        answers.AnswerNextBox(QMessageBox::Ok);
        Click(wizard, button);
    }
    ASSERT_EQ(answers.AskedBoxes().size(), 2);
    for (const ModalAnswers::AskedBox& box : answers.AskedBoxes())
        EXPECT_EQ(box.request.text, LanguageManager::GetLanText("文档正在运行中"));
    EXPECT_EQ(answers.DialogsAsked(), 0);
    // While the run is active, no table reaches the card and no dialog opens.
    EXPECT_TRUE(card.DownloadedTables().isEmpty());
    EXPECT_EQ(ReadFile("ini/REDuroRiza.cfg"), cardSettings);

    // The run over, the standard button sends its table again.
    run.running = false;
    Child<QComboBox>(wizard, "comboBoxCalibType")->setCurrentIndex(1);
    Click(wizard, "pushButtonStandardCalib");
    EXPECT_EQ(card.DownloadedTables().size(), 1);
    EXPECT_EQ(answers.AskedBoxes().size(), 2);
}
