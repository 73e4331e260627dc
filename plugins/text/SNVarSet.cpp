/*
 * Edits a serial-number part through local copies: ResetTextFromTQText copies the held part into
 * members and controls, and Update writes everything back only when all three number fields fit in
 * signed 64 bits. FormatSN shows start, end and current in the chosen system, SNFromFormatStr
 * reads typed text back, and FieldValue keeps a stored number whose field was left untouched.
 * m_bReady stays false while the controls are filled, so their change slots do not act on half-set
 * state.
 */
#include "SNVarSet.h"

#include "AddIgnoreData.h"
#include "LanguageManager.h"
#include "ModalSeam.h"
#include "NumberTypeSet.h"
#include "ReservedText.h"
#include "SerialNumberVar.h"
#include "ui_SNVarSet.h"

#include <QRegularExpression>

namespace {
// Index of the fifth combo entry added in SetUIText; in this system the digits come from the digit
// table.
const int kCustomSystem = 4;
}

SNVarSet::SNVarSet(QWidget* parent)
    : QWidget(parent),
      ui(new Ui_SNVarSet),
      m_Part(new SerialNumberVar)
{
    ui->setupUi(this);
    // Boxes and time edits pair by slot index, and the loops index the times by the boxes' count,
    // so both vectors must stay the same length.
    m_vResetBoxes = {ui->checkBoxReset1, ui->checkBoxReset2, ui->checkBoxReset3};
    m_vResetTimes = {ui->timeEditReset1, ui->timeEditReset2, ui->timeEditReset3};
    SetUIText();
    // The button is shown only when the operator picks the custom entry (activated), not when a
    // part is loaded.
    ui->pushButtonSetType->hide();
    ResetTextFromTQText();
}

SNVarSet::~SNVarSet()
{
    delete ui;
}

SerialNumberVar& SNVarSet::Part()
{
    // The cast holds because the constructor starts with a serial-number part and SetTextVar
    // accepts no other kind.
    return static_cast<SerialNumberVar&>(*m_Part.operator->());
}

void SNVarSet::SetUIText()
{
    ui->label->setText(LanguageManager::GetLanText("开始序列号"));
    ui->label_2->setText(LanguageManager::GetLanText("结束序列号"));
    ui->labelIncreace->setText(LanguageManager::GetLanText("序列号增量"));
    ui->labelMarkCnt->setText(LanguageManager::GetLanText("标刻个数"));
    ui->checkBoxFixSize->setText(LanguageManager::GetLanText("定长"));
    ui->pushButtonSetType->setText(LanguageManager::GetLanText("设置"));
    ui->checkBoxIgnoreSN->setText(LanguageManager::GetLanText("过滤下列序号"));
    ui->pushButtonAdd->setText(LanguageManager::GetLanText("添加"));
    ui->pushButtonDel->setText(LanguageManager::GetLanText("删除"));
    ui->groupBoxReset->setTitle(LanguageManager::GetLanText("复位"));
    for (const char* key : {"十进制", "八进制", "十六进制HEX", "十六进制hex", "自定义"})
        ui->comboBoxNumType->addItem(LanguageManager::GetLanText(key));
}

void SNVarSet::SetTextVar(const TQTextProxy& part)
{
    if (part.IsEmpty() || part->VarType() != TextVarType_SerialNumber)
        return;
    m_Part = part;
    ResetTextFromTQText();
}

void SNVarSet::ResetTextFromTQText()
{
    m_bReady = false;
    const SerialNumberVar& part = Part();
    m_nStart = qint64(part.m_nStart);
    m_nEnd = qint64(part.m_nEnd);
    m_nCurrent = qint64(part.m_nCurrent);
    m_nNumberSystem = part.m_nNumberSystem;
    m_DigitTable = part.m_DigitTable;
    m_nDigitCount = part.m_nDigitCount;
    m_MarkCount.Show(ui->spinBoxMarkCnt, part.m_nMarkCount);
    m_Step.Show(ui->spinBoxIncreace, part.m_nStep);
    ui->checkBoxFixSize->setChecked(part.m_bFixSize);
    m_FixLength.Show(ui->spinBoxFixSize, part.m_nFixLength);
    ui->spinBoxFixSize->setEnabled(part.m_bFixSize);
    ui->checkBoxIgnoreSN->setChecked(part.m_bSkip);
    // A stored system outside the entries selects nothing (index -1); since m_bReady is false
    // here, the change slot does not overwrite m_nNumberSystem.
    ui->comboBoxNumType->setCurrentIndex(
        m_nNumberSystem >= 0 && m_nNumberSystem < ui->comboBoxNumType->count() ? m_nNumberSystem : -1);
    for (int slot = 0; slot < m_vResetBoxes.size(); ++slot) {
        m_vResetTimes[slot]->setTime(part.m_ResetTimes.value(slot, QTime(0, 0)));
        m_vResetBoxes[slot]->setChecked(part.m_ResetEnabled.value(slot, false));
        EnableResetSlot(slot);
    }
    m_SkipPatterns = part.m_SkipPatterns;
    ui->listWidgetIgnoneStr->clear();
    ui->listWidgetIgnoneStr->addItems(m_SkipPatterns);
    ui->listWidgetIgnoneStr->setEnabled(ui->checkBoxIgnoreSN->isChecked());
    // Setting the fields' text clears their modified mark, so FieldValue treats them as untouched
    // until the operator types.
    FormatSN();
    m_bReady = true;
}

QString SNVarSet::Shown(qint64 value) const
{
    // A scratch part carries just the display settings, so the preview follows the check box and
    // spin box before Update stores them.
    SerialNumberVar format;
    format.m_nNumberSystem = m_nNumberSystem;
    format.m_DigitTable = m_DigitTable;
    format.m_bFixSize = ui->checkBoxFixSize->isChecked();
    format.m_nFixLength = ui->spinBoxFixSize->value();
    return format.FormatString(quint64(value));
}

void SNVarSet::FormatSN()
{
    ui->lineEditCurrenSN->setText(Shown(m_nCurrent));
    ui->lineEditStartSn->setText(Shown(m_nStart));
    ui->lineEditEndSN->setText(Shown(m_nEnd));
}

namespace {
// Whether the text is a number of the base as QString::toLongLong reads
// one, so that a refusal of it can only mean it is too large.
bool IsNumberText(const QString& text, int base)
{
    static const QRegularExpression decimal(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    static const QRegularExpression octal(QStringLiteral("^\\s*[+-]?[0-7]+\\s*$"));
    static const QRegularExpression hex(QStringLiteral("^\\s*[+-]?(0[xX])?[0-9A-Fa-f]+\\s*$"));
    // Bases 8 and 16 use their own patterns and any other base the decimal one; the hex pattern
    // allows a "0x" prefix.
    const QRegularExpression& pattern = base == 8 ? octal : base == 16 ? hex : decimal;
    return pattern.match(text).hasMatch();
}
}

qint64 SNVarSet::SNFromFormatStr(const QString& text, bool* inRange) const
{
    if (inRange)
        *inRange = true;
    auto outOfRange = [inRange] {
        if (inRange)
            *inRange = false;
        return qint64(0);
    };
    // Systems 0 to 3 read as bases 10, 8, 16 and 16; any other value uses the digit table.
    const int bases[] = {10, 8, 16, 16};
    if (m_nNumberSystem >= 0 && m_nNumberSystem < 4) {
        const int base = bases[m_nNumberSystem];
        bool ok = false;
        const qint64 value = text.toLongLong(&ok, base);
        // toLongLong answers 0 for a number too large as for no number.
        if (!ok && IsNumberText(text, base))
            return outOfRange();
        return value;
    }
    const qint64 base = m_DigitTable.size();
    qint64 value = 0;
    qint64 weight = 1;
    // Leading zero digits may go on past the place values 64 bits can hold.
    bool weightFits = true;
    for (int i = text.size() - 1; i >= 0; --i) {
        int digit = 0;
        for (auto it = m_DigitTable.cbegin(); it != m_DigitTable.cend(); ++it) {
            // A character that matches no digit string counts as 0; when two digits share a
            // string, the lower key wins.
            if (it.value() == text.at(i)) {
                digit = it.key();
                break;
            }
        }
        // Zero digits add nothing, so leading zeros beyond 64-bit place values are accepted. With
        // 16 digits, "1" followed by 16 zeros puts the 1 at weight 16^16, which overflowed, so it
        // is out of range.
        if (digit != 0) {
            qint64 term = 0;
            if (!weightFits || __builtin_mul_overflow(qint64(digit), weight, &term)
                || __builtin_add_overflow(value, term, &value))
                return outOfRange();
        }
        if (weightFits && __builtin_mul_overflow(weight, base, &weight))
            weightFits = false;
    }
    return value;
}

qint64 SNVarSet::FieldValue(QLineEdit* field, qint64 shown, bool* inRange) const
{
    // Typing marks the field modified, also when the typed text is the one
    // shown; showing a number (FormatSN) clears the mark.
    if (!field->isModified() && field->text() == Shown(shown)) {
        *inRange = true;
        // inRange must be non-null here; every caller passes one.
        return shown;
    }
    // Spaces are trimmed because in the custom system a trailing space would count as a zero digit
    // and shift the others up one place.
    return SNFromFormatStr(field->text().trimmed(), inRange);
}

void SNVarSet::ShowOutOfRange()
{
    ModalSeam::Inform(LanguageManager::GetLanText("Error"), LanguageManager::GetLanText("序列号超出范围"), this,
                      QMessageBox::Warning);
}

// A number too large is refused and the field shows the number it had.
void SNVarSet::on_lineEditStartSn_editingFinished()
{
    if (!m_bReady)
        return;
    bool inRange = true;
    const qint64 value = FieldValue(ui->lineEditStartSn, m_nStart, &inRange);
    if (inRange)
        m_nStart = value;
    // FormatSN runs either way: it redraws the typed text in the system's form, or restores the
    // old number after a refusal, before the warning shows.
    FormatSN();
    if (!inRange)
        ShowOutOfRange();
}

void SNVarSet::on_lineEditEndSN_editingFinished()
{
    if (!m_bReady)
        return;
    bool inRange = true;
    const qint64 value = FieldValue(ui->lineEditEndSN, m_nEnd, &inRange);
    if (inRange)
        m_nEnd = value;
    FormatSN();
    if (!inRange)
        ShowOutOfRange();
}

void SNVarSet::on_comboBoxNumType_currentIndexChanged(int index)
{
    if (!m_bReady)
        return;
    // The stored numbers stay as they are; only their text is redrawn in the new system.
    m_nNumberSystem = index;
    FormatSN();
}

void SNVarSet::on_comboBoxNumType_activated(int index)
{
    ui->pushButtonSetType->setVisible(index == kCustomSystem);
}

void SNVarSet::on_checkBoxFixSize_stateChanged(int state)
{
    if (!m_bReady)
        return;
    ui->spinBoxFixSize->setEnabled(state == Qt::Checked);
    FormatSN();
}

void SNVarSet::on_spinBoxFixSize_valueChanged(int)
{
    if (m_bReady)
        FormatSN();
}

void SNVarSet::on_pushButtonSetType_clicked()
{
    if (!m_bReady)
        return;
    // The dialog works on copies of the count and table, so a cancel leaves both unchanged.
    NumberTypeSet dialog(m_nDigitCount, m_DigitTable, this);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return;
    m_nDigitCount = dialog.GetCount();
    m_DigitTable = dialog.GetTable();
    FormatSN();
}

void SNVarSet::on_checkBoxIgnoreSN_stateChanged(int state)
{
    ui->listWidgetIgnoneStr->setEnabled(state == Qt::Checked);
}

void SNVarSet::EnableResetSlot(int slot)
{
    m_vResetTimes[slot]->setEnabled(m_vResetBoxes[slot]->isChecked());
}

void SNVarSet::on_checkBoxReset1_stateChanged(int)
{
    EnableResetSlot(0);
}

void SNVarSet::on_checkBoxReset2_stateChanged(int)
{
    EnableResetSlot(1);
}

void SNVarSet::on_checkBoxReset3_stateChanged(int)
{
    EnableResetSlot(2);
}

void SNVarSet::on_pushButtonAdd_clicked()
{
    AddIgnoreData dialog(this);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QString typed = dialog.IgnoreString();
    if (RefuseReservedText({typed}, this))
        return;
    const QString pattern = OneRecordLine(typed);
    // Empty or already listed patterns are dropped without notice, so the list holds no
    // duplicates.
    if (pattern.isEmpty() || m_SkipPatterns.contains(pattern))
        return;
    m_SkipPatterns.append(pattern);
    ui->listWidgetIgnoneStr->addItem(pattern);
}

void SNVarSet::on_pushButtonDel_clicked()
{
    const int row = ui->listWidgetIgnoneStr->currentRow();
    // The list widget and m_SkipPatterns share their row order, so the current row indexes both.
    if (row < 0 || row >= m_SkipPatterns.size())
        return;
    if (!ModalSeam::AskYesNo(LanguageManager::GetLanText("是否删除"), LanguageManager::GetLanText("是否删除选中忽略项?"),
                             this))
        return;
    m_SkipPatterns.removeAt(row);
    delete ui->listWidgetIgnoneStr->takeItem(row);
}

bool SNVarSet::Update()
{
    bool startInRange = true;
    bool endInRange = true;
    bool currentInRange = true;
    const qint64 start = FieldValue(ui->lineEditStartSn, m_nStart, &startInRange);
    const qint64 end = FieldValue(ui->lineEditEndSN, m_nEnd, &endInRange);
    const qint64 current = FieldValue(ui->lineEditCurrenSN, m_nCurrent, &currentInRange);
    // Nothing is written: the operator corrects the number and tries again.
    if (!startInRange || !endInRange || !currentInRange) {
        ShowOutOfRange();
        return false;
    }
    SerialNumberVar& part = Part();
    part.m_nStart = quint64(start);
    part.m_nEnd = quint64(end);
    part.m_nCurrent = quint64(current);
    part.m_nNumberSystem = m_nNumberSystem;
    part.m_DigitTable = m_DigitTable;
    part.m_nDigitCount = m_nDigitCount;
    part.m_nMarkCount = m_MarkCount.Value();
    part.m_nStep = m_Step.Value();
    part.m_bFixSize = ui->checkBoxFixSize->isChecked();
    part.m_nFixLength = m_FixLength.Value();
    part.m_bSkip = ui->checkBoxIgnoreSN->isChecked();
    part.m_SkipPatterns = m_SkipPatterns;
    for (int slot = 0; slot < m_vResetBoxes.size(); ++slot) {
        // Writing by index requires the part's reset lists to hold a slot for each of the three
        // boxes.
        part.m_ResetEnabled[slot] = m_vResetBoxes[slot]->isChecked();
        part.m_ResetTimes[slot] = m_vResetTimes[slot]->time();
    }
    return true;
}
