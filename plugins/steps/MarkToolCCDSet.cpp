/*
 * Implements the camera-step dialog, which works on a working copy of the step's settings and
 * writes it back only on OK. The constructor fills the template and photo-position lists, and
 * InitFromInstance copies the step and sets every control from the copy. Each editing slot writes
 * into the copy only while the ready flag is set, so the signals fired by filling the controls
 * change nothing. The attempt list holds one entry per attempt shown in the count box, and
 * choosing an attempt loads its exposure, template and photo position into the boxes below it. On
 * OK, values still being typed, and kept values the operator edited, are taken before the copy
 * replaces the step's settings.
 */
#include "MarkToolCCDSet.h"

#include "CCDPosSet.h"
#include "IMarkCardBase.h"
#include "LanguageManager.h"
#include "MarkCardInstance.h"
#include "MarkToolCCD.h"
#include "ModalSeam.h"
#include "SystemParam.h"
#include "ui_MarkToolCCDSet.h"

#include <cmath>

namespace {
const int kPositionItems = 40;
const int kTemplateItems = 40;
const char* const kComboStyle = "QComboBox{combobox-popup:0;}";

// The step's initial entries, which an empty list starts from.
const int kInitialExposure = -1;
const int kInitialTemplate = 0;
const int kInitialPosition = 0;

// Example: count 3 and an empty list give {initial, initial, initial}, and {7, 2} with count 4
// becomes {7, 2, 7, 7}. A count at or below the size leaves the list as it is, so a count of 0
// leaves an empty list empty.
void Grow(QVector<int>& list, int count, int initial)
{
    if (list.size() < count && list.isEmpty())
        list.append(initial);
    while (list.size() < count)
        list.append(list.first());
}

// The entry an attempt has, or the one it gets when the list grows to it.
int Entry(const QVector<int>& list, int i, int initial)
{
    // Example: for {5} with i = 2 the result is 5, and for an empty list it is the initial entry.
    // This matches what Grow would append, so a box shows the value the attempt will have.
    if (i < list.size())
        return list[i];
    return list.isEmpty() ? initial : list.first();
}

// With no system settings there are no positions, so the Go button keeps its plain text and does
// not move the galvo.
QVector<QPointF> PhotoPositions()
{
    const SystemParam* settings = SystemParam::Instance();
    return settings ? settings->GetCCDPos() : QVector<QPointF>();
}
}

MarkToolCCDSet::MarkToolCCDSet(MarkToolCCD* step, QWidget* parent)
    : QDialog(parent),
      ui(new Ui_MarkToolCCDSet),
      m_pStep(step)
{
    ui->setupUi(this);
    SetUIText();
    ui->checkBoxCustomPos->hide();
    ui->doubleSpinBoxX->hide();
    ui->doubleSpinBoxY->hide();
    for (QWidget* combo : {ui->comboBoxCCDPos, ui->comboBoxCCDIndex, ui->comboBoxModelIndex})
        combo->setStyleSheet(QString::fromLatin1(kComboStyle));
    // The labels count from 1 but the combo index is stored, so template 1 is stored as 0. The
    // same holds for the photo positions below.
    for (int i = 1; i <= kTemplateItems; ++i)
        ui->comboBoxModelIndex->addItem(LanguageManager::GetLanText("模板") + QString::number(i));
    for (int i = 1; i <= kPositionItems; ++i)
        ui->comboBoxCCDPos->addItem(LanguageManager::GetLanText("拍照位") + QString::number(i));
    InitFromInstance();
    m_bReady = true;
    // Typing what a box shows changes no value, so what was typed is taken
    // when the box is left.
    connect(ui->spinBoxCCDCnt, &QSpinBox::editingFinished, this, &MarkToolCCDSet::TakeTypedCount);
    connect(ui->spinBoxExposure, &QSpinBox::editingFinished, this, &MarkToolCCDSet::TakeTypedExposure);
}

// Defined here, where the generated UI class is complete, because the unique_ptr has to delete it.
MarkToolCCDSet::~MarkToolCCDSet() = default;

void MarkToolCCDSet::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("CCD设置"));
    ui->radioButtonCCDShot->setText(LanguageManager::GetLanText("CCD拍照校正"));
    ui->radioButtonClearCCD->setText(LanguageManager::GetLanText("清除CCD偏移量"));
    ui->radioButtonGetBufData->setText(LanguageManager::GetLanText("取缓存列表数据"));
    ui->radioButtonClearBuf->setText(LanguageManager::GetLanText("清除缓存列表"));
    ui->groupBoxCommonParam->setTitle(LanguageManager::GetLanText("基本参数"));
    ui->labelCCDCnt->setText(LanguageManager::GetLanText("NG拍照次数"));
    ui->labelDelay->setText(LanguageManager::GetLanText("重拍延时(ms))"));
    ui->labelCCDIndex->setText(LanguageManager::GetLanText("拍照序号"));
    ui->labelExposure->setText(LanguageManager::GetLanText("曝光"));
    ui->labelModeIndex->setText(LanguageManager::GetLanText("模板号"));
    ui->pushButtonEditCCDPos->setText(LanguageManager::GetLanText("编辑拍照位"));
    ui->checkBoxCustomPos->setText(LanguageManager::GetLanText("自定义拍照位"));
    ui->pushButtonMove2->setText(LanguageManager::GetLanText("Go"));
    ui->groupBoxFailProcess->setTitle(LanguageManager::GetLanText("失败处理流程"));
    ui->radioButtonEnd->setText(LanguageManager::GetLanText("终止流程"));
    ui->radioButtonIgnore->setText(LanguageManager::GetLanText("无补偿执行"));
    ui->radioButtonJumpCursor->setText(LanguageManager::GetLanText("跳转游标"));
    ui->groupBox->setTitle(LanguageManager::GetLanText("CCD数据作用对象"));
    ui->checkBoxMainSystem->setText(LanguageManager::GetLanText("主控系统"));
    ui->checkBoxMotionSystem->setText(LanguageManager::GetLanText("平台运控系统"));
    ui->checkBoxSaveInBuf->setText(LanguageManager::GetLanText("数据存入缓存列表"));
    ui->labelOffSetX->setText(LanguageManager::GetLanText("手动补偿量X"));
    ui->labelOffSetY->setText(LanguageManager::GetLanText("手动补偿量Y"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("取消"));
}

// Filling a control edits nothing of the working copy, with one exception:
// a cursor number beyond its box's range comes back as the range's end.
// Every other stored value the boxes cannot show (a retake delay, an
// attempt count of 0, offsets with more decimals) is kept until the operator
// edits its box.
void MarkToolCCDSet::InitFromInstance()
{
    m_copy = *m_pStep;
    // The box holds whole milliseconds, so a delay such as 10.5 shows as 10 while the copy keeps
    // 10.5.
    m_Delay.ShowInRange(ui->spinBoxDelay, static_cast<int>(std::trunc(m_copy.m_RetakeDelay)));
    // The lists are grown before any attempt is shown, so each attempt up to the stored count has
    // its own entry to edit.
    ResetData();

    // Any work mode other than 0, 1 or 2 checks the clear-buffer button. The copy keeps the stored
    // value until a mode button is clicked.
    switch (m_copy.m_WorkMode) {
    case MarkToolCCD::Shot: ui->radioButtonCCDShot->setChecked(true); break;
    case MarkToolCCD::ClearOffset: ui->radioButtonClearCCD->setChecked(true); break;
    case MarkToolCCD::TakeBuffered: ui->radioButtonGetBufData->setChecked(true); break;
    default: ui->radioButtonClearBuf->setChecked(true); break;
    }
    EnableGroups();

    m_Count.ShowInRange(ui->spinBoxCCDCnt, m_copy.m_CCDCnt);
    // The attempt list follows the value the box shows rather than the stored count, so a count
    // the box cannot show still gives a usable list.
    ResetCCDCnt();

    m_bReady = false;
    ui->spinBoxCursorNum->setValue(m_copy.m_CursorNum);
    m_copy.m_CursorNum = ui->spinBoxCursorNum->value();
    // Any fail mode other than 0 or 1 checks the jump button, matching how a run treats it.
    if (m_copy.m_FailMode == MarkToolCCD::FailEnds)
        ui->radioButtonEnd->setChecked(true);
    else if (m_copy.m_FailMode == MarkToolCCD::FailGoesOn)
        ui->radioButtonIgnore->setChecked(true);
    else
        ui->radioButtonJumpCursor->setChecked(true);

    ui->checkBoxMainSystem->setChecked(m_copy.m_MainSystem);
    ui->checkBoxMotionSystem->setChecked(m_copy.m_MotionSystem);
    ui->checkBoxSaveInBuf->setChecked(m_copy.m_SaveInBuf);
    m_OffSetX.ShowInRange(ui->doubleSpinBoxOffSetX, m_copy.m_OffSetX);
    m_OffSetY.ShowInRange(ui->doubleSpinBoxOffSetY, m_copy.m_OffSetY);
    ui->doubleSpinBoxOffSetX->setEnabled(m_copy.m_MotionSystem);
    ui->doubleSpinBoxOffSetY->setEnabled(m_copy.m_MotionSystem);
    m_bReady = true;

    // Selecting the same index again emits no signal, so the Go label is set here for a position
    // that was already selected.
    ShowPhotoPosition(ui->comboBoxCCDPos->currentIndex());
}

void MarkToolCCDSet::EnableGroups()
{
    // The basic parameters apply only to a shot. Failure handling applies to a shot and to taking
    // a buffered record, which are the two modes that can fail.
    ui->groupBoxCommonParam->setEnabled(m_copy.m_WorkMode == MarkToolCCD::Shot);
    ui->groupBoxFailProcess->setEnabled(m_copy.m_WorkMode == MarkToolCCD::Shot
                                        || m_copy.m_WorkMode == MarkToolCCD::TakeBuffered);
}

void MarkToolCCDSet::ResetData()
{
    Grow(m_copy.m_Exposure, m_copy.m_CCDCnt, kInitialExposure);
    Grow(m_copy.m_ModelIndex, m_copy.m_CCDCnt, kInitialTemplate);
    Grow(m_copy.m_CCDPosIndex, m_copy.m_CCDCnt, kInitialPosition);
}

// The list offers the attempts the count box shows: a stored count of 0,
// shown as 1, offers the one attempt the operator sees counted.
void MarkToolCCDSet::ResetCCDCnt()
{
    QComboBox* attempts = ui->comboBoxCCDIndex;
    const int selected = attempts->currentIndex();
    const int shown = ui->spinBoxCCDCnt->value();
    // Example: if the box shows 3 and the list has 1 item, items for the 2nd and 3rd attempts are
    // added. If the box drops to 1, the items after the first are removed.
    while (attempts->count() < shown)
        attempts->addItem(LanguageManager::GetLanText(QString::asprintf("第%d次拍照", attempts->count() + 1)));
    while (attempts->count() > std::max(shown, 0))
        attempts->removeItem(attempts->count() - 1);
    // The selected attempt is kept while it still exists, and otherwise the first one is selected.
    attempts->setCurrentIndex(selected >= 0 && selected < attempts->count() ? selected : 0);
    ResetCCDIndex();
}

void MarkToolCCDSet::ResetCCDIndex()
{
    // Without this, filling the boxes would fire their slots, and through EditedAttempt a count of
    // 0 would become 1 only because an attempt was viewed.
    m_bReady = false;
    const int i = ui->comboBoxCCDIndex->currentIndex();
    if (i >= 0) {
        m_Exposure.ShowInRange(ui->spinBoxExposure, Entry(m_copy.m_Exposure, i, kInitialExposure));
        ui->comboBoxModelIndex->setCurrentIndex(Entry(m_copy.m_ModelIndex, i, kInitialTemplate));
        ui->comboBoxCCDPos->setCurrentIndex(Entry(m_copy.m_CCDPosIndex, i, kInitialPosition));
    }
    m_bReady = true;
}

// An attempt the list offers beyond the stored count (a count of 0 shows
// as 1) becomes one once the operator edits it: the count is then the one
// shown, and the lists grow to it.
int MarkToolCCDSet::EditedAttempt()
{
    const int i = ui->comboBoxCCDIndex->currentIndex();
    if (i < 0)
        return -1;
    // Example: a stored count of 0 shows as 1, so the list offers attempt 1 at index 0. Editing it
    // sets the count to max(1, 1) = 1, and the lists grow to one entry.
    if (i >= m_copy.m_CCDCnt) {
        m_copy.m_CCDCnt = std::max(i + 1, ui->spinBoxCCDCnt->value());
        ResetData();
    }
    return i;
}

void MarkToolCCDSet::TakeTypedCount()
{
    // The value is compared with the stored count, so leaving the box unchanged does not rebuild
    // the lists.
    if (m_bReady && m_Count.Edited() && m_copy.m_CCDCnt != m_Count.Value())
        on_spinBoxCCDCnt_valueChanged(m_Count.Value());
}

void MarkToolCCDSet::TakeTypedExposure()
{
    if (m_bReady && m_Exposure.Edited())
        on_spinBoxExposure_valueChanged(m_Exposure.Value());
}

void MarkToolCCDSet::ShowPhotoPosition(int index)
{
    const QVector<QPointF> positions = PhotoPositions();
    // An index with no configured position, such as template 40 with only 10 positions, leaves the
    // label as it was.
    if (index < 0 || index >= positions.size())
        return;
    ui->pushButtonMove2->setText(LanguageManager::GetLanText("Go")
                                 + QString::asprintf("(%.3f,%.3f)", positions[index].x(), positions[index].y()));
}

void MarkToolCCDSet::ChooseWorkMode(const QAbstractButton* button, int mode)
{
    // Clicking an already checked button, or filling the controls, leaves the mode unchanged.
    if (!m_bReady || !button->isChecked())
        return;
    m_copy.m_WorkMode = mode;
    EnableGroups();
}

void MarkToolCCDSet::ChooseFailMode(const QAbstractButton* button, int mode)
{
    if (m_bReady && button->isChecked())
        m_copy.m_FailMode = mode;
}

void MarkToolCCDSet::on_radioButtonCCDShot_clicked()
{
    ChooseWorkMode(ui->radioButtonCCDShot, MarkToolCCD::Shot);
}

void MarkToolCCDSet::on_radioButtonClearCCD_clicked()
{
    ChooseWorkMode(ui->radioButtonClearCCD, MarkToolCCD::ClearOffset);
}

void MarkToolCCDSet::on_radioButtonGetBufData_clicked()
{
    ChooseWorkMode(ui->radioButtonGetBufData, MarkToolCCD::TakeBuffered);
}

void MarkToolCCDSet::on_radioButtonClearBuf_clicked()
{
    ChooseWorkMode(ui->radioButtonClearBuf, MarkToolCCD::ClearBuffer);
}

void MarkToolCCDSet::on_spinBoxCCDCnt_valueChanged(int value)
{
    if (!m_bReady)
        return;
    m_copy.m_CCDCnt = value;
    ResetData();
    ResetCCDCnt();
}

void MarkToolCCDSet::on_spinBoxDelay_valueChanged(const QString&)
{
    // The text overload fires on every keystroke, and the value is read back as an integer from
    // the box.
    if (m_bReady)
        m_copy.m_RetakeDelay = ui->spinBoxDelay->value();
}

void MarkToolCCDSet::on_comboBoxCCDIndex_currentIndexChanged(int)
{
    if (m_bReady)
        ResetCCDIndex();
}

void MarkToolCCDSet::on_spinBoxExposure_valueChanged(int value)
{
    if (!m_bReady)
        return;
    const int i = EditedAttempt();
    if (i >= 0 && i < m_copy.m_Exposure.size())
        m_copy.m_Exposure[i] = value;
}

void MarkToolCCDSet::on_comboBoxModelIndex_currentIndexChanged(int index)
{
    if (!m_bReady)
        return;
    const int i = EditedAttempt();
    if (i >= 0 && i < m_copy.m_ModelIndex.size())
        m_copy.m_ModelIndex[i] = index;
}

void MarkToolCCDSet::on_comboBoxCCDPos_currentIndexChanged(int index)
{
    // The Go label is updated even while filling, so it always names the selected position.
    if (m_bReady) {
        const int i = EditedAttempt();
        if (i >= 0 && i < m_copy.m_CCDPosIndex.size())
            m_copy.m_CCDPosIndex[i] = index;
    }
    ShowPhotoPosition(index);
}

void MarkToolCCDSet::on_pushButtonMove2_clicked()
{
    const QVector<QPointF> positions = PhotoPositions();
    const int index = ui->comboBoxCCDPos->currentIndex();
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (index < 0 || index >= positions.size() || !card)
        return;
    // Makes the same galvo move that a shot makes before each attempt at this position.
    card->MoveMirrorPos(positions[index].x(), positions[index].y(), 1000.0, 0);
}

void MarkToolCCDSet::on_pushButtonEditCCDPos_clicked()
{
    // A visible position editor is hidden before the modal one opens, so only one is shown at a
    // time.
    if (CCDPosSet::IsVisible())
        CCDPosSet::HideCCDPos();
    CCDPosSet editor(this);
    ModalSeam::ExecDialog(editor);
}

void MarkToolCCDSet::on_radioButtonEnd_clicked()
{
    ChooseFailMode(ui->radioButtonEnd, MarkToolCCD::FailEnds);
}

void MarkToolCCDSet::on_radioButtonIgnore_clicked()
{
    ChooseFailMode(ui->radioButtonIgnore, MarkToolCCD::FailGoesOn);
}

void MarkToolCCDSet::on_radioButtonJumpCursor_clicked()
{
    ChooseFailMode(ui->radioButtonJumpCursor, MarkToolCCD::FailJumps);
}

void MarkToolCCDSet::on_spinBoxCursorNum_valueChanged(int value)
{
    if (m_bReady)
        m_copy.m_CursorNum = value;
}

void MarkToolCCDSet::on_checkBoxMainSystem_stateChanged(int state)
{
    if (m_bReady)
        m_copy.m_MainSystem = state == Qt::Checked;
}

void MarkToolCCDSet::on_checkBoxMotionSystem_stateChanged(int state)
{
    if (!m_bReady)
        return;
    m_copy.m_MotionSystem = state == Qt::Checked;
    ui->doubleSpinBoxOffSetX->setEnabled(m_copy.m_MotionSystem);
    ui->doubleSpinBoxOffSetY->setEnabled(m_copy.m_MotionSystem);
}

void MarkToolCCDSet::on_checkBoxSaveInBuf_stateChanged(int state)
{
    if (m_bReady)
        m_copy.m_SaveInBuf = state == Qt::Checked;
}

void MarkToolCCDSet::on_doubleSpinBoxOffSetX_valueChanged(double value)
{
    if (m_bReady)
        m_copy.m_OffSetX = value;
}

void MarkToolCCDSet::on_doubleSpinBoxOffSetY_valueChanged(double value)
{
    if (m_bReady)
        m_copy.m_OffSetY = value;
}

void MarkToolCCDSet::on_pushButtonOK_clicked()
{
    // A count or exposure still being typed is taken first. For the count, this may rebuild the
    // lists before they are written.
    TakeTypedCount();
    TakeTypedExposure();
    // The delay and offsets replace the stored values only if the operator edited them, so
    // fractional values the boxes cannot show survive.
    if (m_Delay.Edited())
        m_copy.m_RetakeDelay = m_Delay.Value();
    if (m_OffSetX.Edited())
        m_copy.m_OffSetX = m_OffSetX.Value();
    if (m_OffSetY.Edited())
        m_copy.m_OffSetY = m_OffSetY.Value();
    // Only the settings part of the step is assigned, so its shown shapes and other tool state
    // stay as they were.
    static_cast<CCDStepSettings&>(*m_pStep) = m_copy;
    accept();
}

void MarkToolCCDSet::on_pushButtonCancel_clicked()
{
    // The working copy is dropped and the step is left unchanged.
    reject();
}
