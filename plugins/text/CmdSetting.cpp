/*
 * Shows a MsgPacket's framing in controls and builds a new packet from them. SetMstCmd stores the
 * packet and loads every control. Value starts from that stored copy, so fields without controls,
 * such as retries and time-out, pass through unchanged. m_bReady stays false while controls are
 * being loaded, so the checkbox slots don't run SetUI midway; SetMstCmd runs SetUI once at the
 * end.
 */
#include "CmdSetting.h"

#include "LanguageManager.h"
#include "ReservedText.h"
#include "ui_CmdSetting.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

CmdSetting::CmdSetting(QWidget* parent)
    : QWidget(parent),
      ui(new Ui_CmdSetting)
{
    ui->setupUi(this);
    SetUIText();
    // Loads the default packet so the controls and their enabled states start out matching.
    SetMstCmd(m_Packet);
}

CmdSetting::~CmdSetting()
{
    delete ui;
}

void CmdSetting::SetUIText()
{
    ui->labelEncode->setText(LanguageManager::GetLanText("Encoding"));
    ui->checkBoxEnableHeader->setText(LanguageManager::GetLanText("StartChar"));
    ui->labelCmd->setText(LanguageManager::GetLanText("Command"));
    ui->checkBoxEnableSplit->setText(LanguageManager::GetLanText("Separator"));
    ui->checkBoxEnableEnd->setText(LanguageManager::GetLanText("EndChar"));
    ui->checkBoxCheckLen->setText(LanguageManager::GetLanText("CheckLen"));
    ui->labelDefaultValue->setText(LanguageManager::GetLanText("DefText"));
}

bool CmdSetting::SetMstCmd(const MsgPacket& packet)
{
    m_bReady = false;
    m_Packet = packet;
    m_Encoding.Show(ui->comboBoxEncode, packet.m_nEncoding);
    ui->lineEditCmdText->setText(packet.m_strCommand);
    ui->checkBoxEnableHeader->setChecked(packet.m_bHeader);
    ui->checkBoxEnableEnd->setChecked(packet.m_bEnd);
    ui->checkBoxEnableSplit->setChecked(packet.m_bSeparator);
    ui->checkBoxCheckLen->setChecked(packet.m_bCheckLength);
    m_Length.Show(ui->spinBoxDataLen, packet.m_nLength);
    ui->lineEditDefaultValue->setText(packet.m_strDefaultText);
    ui->lineEditHeadText->setText(packet.m_strHeader);
    ui->comboBoxSplitText->setEditText(packet.m_strSeparator);
    // CR LF is shown as the first list item; any other end text goes into the edit field as typed.
    if (packet.m_strEnd == kCrLf)
        ui->comboBoxEndText->setCurrentIndex(0);
    else
        ui->comboBoxEndText->setEditText(packet.m_strEnd);
    SetUI();
    m_bReady = true;
    return true;
}

MsgPacket CmdSetting::Value() const
{
    MsgPacket packet = m_Packet;
    packet.m_nEncoding = m_Encoding.Value();
    // Each text is a line of the part's record.
    packet.m_strCommand = OneRecordLine(ui->lineEditCmdText->text().trimmed());
    packet.m_bHeader = ui->checkBoxEnableHeader->isChecked();
    packet.m_strHeader = OneRecordLine(ui->lineEditHeadText->text().trimmed());
    packet.m_bSeparator = ui->checkBoxEnableSplit->isChecked();
    packet.m_strSeparator = OneRecordLine(ui->comboBoxSplitText->currentText().trimmed());
    packet.m_bEnd = ui->checkBoxEnableEnd->isChecked();
    packet.m_bCheckLength = ui->checkBoxCheckLen->isChecked();
    packet.m_nLength = m_Length.Value();
    packet.m_strDefaultText = OneRecordLine(ui->lineEditDefaultValue->text().trimmed());
    // CR LF only while the list shows its item: an end text put into the
    // edit field ("#") stays what it is.
    const QString end = ui->comboBoxEndText->currentText();
    // Comparing with item 0's text rather than with kCrLf lets the displayed item turn back into
    // the two actual characters.
    packet.m_strEnd = end == ui->comboBoxEndText->itemText(0) ? kCrLf : OneRecordLine(end);
    return packet;
}

QStringList CmdSetting::Texts() const
{
    // Order: header, separator, command, end text, default text. They are untrimmed, and the end
    // text is the displayed item's name, not CR LF.
    return {ui->lineEditHeadText->text(), ui->comboBoxSplitText->currentText(), ui->lineEditCmdText->text(),
            ui->comboBoxEndText->currentText(), ui->lineEditDefaultValue->text()};
}

void CmdSetting::SetUI()
{
    // Each text editor and the length spin box are enabled only while their own checkbox is
    // checked.
    ui->lineEditHeadText->setEnabled(ui->checkBoxEnableHeader->isChecked());
    ui->comboBoxSplitText->setEnabled(ui->checkBoxEnableSplit->isChecked());
    ui->comboBoxEndText->setEnabled(ui->checkBoxEnableEnd->isChecked());
    ui->spinBoxDataLen->setEnabled(ui->checkBoxCheckLen->isChecked());
}

void CmdSetting::on_checkBoxEnableHeader_stateChanged(int)
{
    // Ignored while SetMstCmd is still setting the checkboxes; it calls SetUI itself when it is
    // done.
    if (m_bReady)
        SetUI();
}

void CmdSetting::on_checkBoxEnableSplit_stateChanged(int)
{
    if (m_bReady)
        SetUI();
}

void CmdSetting::on_checkBoxEnableEnd_stateChanged(int)
{
    if (m_bReady)
        SetUI();
}

void CmdSetting::on_checkBoxCheckLen_stateChanged(int)
{
    if (m_bReady)
        SetUI();
}
