#include "NumberTypeSet.h"

#include "LanguageManager.h"
#include "ModalSeam.h"
#include "SerialNumberVar.h"
#include "SetMaxNum.h"
#include "SetNumChar.h"
#include "ui_NumberTypeSet.h"

NumberTypeSet::NumberTypeSet(int count, const QMap<int, QString>& table, QWidget* parent)
    : QDialog(parent),
      ui(new Ui_NumberTypeSet),
      m_nCount(count),
      m_Table(table)
{
    ui->setupUi(this);
    setWindowTitle(LanguageManager::GetLanText("自定义进制"));
    ui->labelType->setText(LanguageManager::GetLanText("进制"));
    ui->pushButtonSetting->setText(LanguageManager::GetLanText("设置"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("取消"));
    ui->lineEditType->setText(QString::number(m_nCount));
    FillList();
}

NumberTypeSet::~NumberTypeSet()
{
    delete ui;
}

QString NumberTypeSet::RowText(int value) const
{
    const auto it = m_Table.constFind(value);
    return QStringLiteral("%1 --> %2")
        .arg(value, 2)
        .arg(it == m_Table.cend() ? QStringLiteral("?") : it.value());
}

void NumberTypeSet::FillList()
{
    ui->listWidgetNumChar->clear();
    for (int value = 0; value < m_nCount; ++value)
        ui->listWidgetNumChar->addItem(RowText(value));
}

void NumberTypeSet::ResetMaxNum()
{
    ui->lineEditType->setText(QString::number(m_nCount));
    for (int value = 0; value < m_nCount; ++value) {
        if (!m_Table.contains(value))
            m_Table.insert(value, SerialNumberVar::GetDefaultValue(value));
    }
    FillList();
}

void NumberTypeSet::on_pushButtonSetting_clicked()
{
    SetMaxNum dialog(m_nCount, this);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return;
    const int before = m_nCount;
    m_nCount = dialog.GetMaxNum();
    // A digit the editor no longer lists would still count toward the base,
    // so a count set below the table's size drops the digits above it. The
    // count shown may be less than the table holds (a table read from a
    // document shows 16): confirming it as it is keeps every digit, and so
    // every code.
    if (m_nCount != before && m_nCount < m_Table.size()) {
        for (auto it = m_Table.begin(); it != m_Table.end();)
            it = it.key() >= m_nCount ? m_Table.erase(it) : std::next(it);
    }
    ResetMaxNum();
}

void NumberTypeSet::on_listWidgetNumChar_itemDoubleClicked(QListWidgetItem* item)
{
    const int value = ui->listWidgetNumChar->row(item);
    if (value < 0)
        return;
    const auto it = m_Table.constFind(value);
    const QString current = it == m_Table.cend() ? QStringLiteral("?") : it.value();
    SetNumChar dialog(QStringLiteral("%1 -->%2").arg(value).arg(current), current, this);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return;
    m_Table[value] = dialog.GetNumString();
    item->setText(RowText(value));
}

void NumberTypeSet::on_pushButtonOK_clicked()
{
    accept();
}

void NumberTypeSet::on_pushButtonCancel_clicked()
{
    reject();
}
