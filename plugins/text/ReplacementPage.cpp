/*
 * Shared base of the date and time pages: the subclass's PartFields hands out references to the
 * kind, switch and tables of the part this page holds, and every read or edit goes through them.
 * Bind hooks up the form's controls and the kind buttons' toggles; SetTextVar replaces the part
 * and ResetTextFromTQText mirrors it onto the buttons, check box and list. An edited line is
 * written straight into the held part's table, while Update copies in the switch and the checked
 * kind and always returns true.
 */
#include "ReplacementPage.h"

#include "ReservedText.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

ReplacementPage::ReplacementPage(TQTextVar* part, QWidget* parent)
    : QWidget(parent),
      m_Part(part),
      m_Type(part->VarType())
{
}

void ReplacementPage::Bind(QCheckBox* userDefine, QListWidget* list, QLineEdit* edit,
                           const QVector<QRadioButton*>& kinds, const QVector<int>& keyWidths)
{
    m_pUserDefine = userDefine;
    m_pList = list;
    m_pEdit = edit;
    m_vKinds = kinds;
    m_vKeyWidths = keyWidths;
    // Only the button that becomes checked refills the list; the one being unchecked sends false
    // and is ignored.
    for (QRadioButton* button : kinds)
        connect(button, &QRadioButton::toggled, this, &ReplacementPage::KindToggled);
}

void ReplacementPage::SetTextVar(const TQTextProxy& part)
{
    if (part.IsEmpty() || part->VarType() != m_Type)
        return;
    m_Part = part;
    ResetTextFromTQText();
}

void ReplacementPage::ResetTextFromTQText()
{
    const Fields part = PartFields();
    if (part.kind >= 0 && part.kind < m_vKinds.size()) {
        m_vKinds[part.kind]->setChecked(true);
        // Checked already, the button says nothing: the list is this part's.
        FillList(part.kind);
    } else {
        // A kind without a button shows none (the page's own part had one
        // checked), so OK keeps the kind.
        for (QRadioButton* button : m_vKinds) {
            // With auto-exclusivity on, a checked radio button cannot be unchecked directly, so
            // the switch is lifted around setChecked(false).
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
        m_pList->clear();
    }
    m_pUserDefine->setChecked(part.userDefine);
    m_pList->setEnabled(part.userDefine);
}

void ReplacementPage::FillList(int kind)
{
    m_pList->clear();
    const Fields part = PartFields();
    if (kind < 0 || kind >= part.tables.size())
        return;
    // Keys are zero-padded to the kind's width, 2 when none was bound, so key 5 lists as
    // "05=text".
    const int width = m_vKeyWidths.value(kind, 2);
    const QMap<int, QString>& table = part.tables[kind];
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        m_pList->addItem(QStringLiteral("%1=%2").arg(it.key(), width, 10, QLatin1Char('0')).arg(it.value()));
}

int ReplacementPage::CheckedKind() const
{
    for (int i = 0; i < m_vKinds.size(); ++i) {
        if (m_vKinds[i]->isChecked())
            return i;
    }
    return -1;
}

void ReplacementPage::KindToggled(bool checked)
{
    if (checked)
        FillList(m_vKinds.indexOf(qobject_cast<QRadioButton*>(sender())));
}

void ReplacementPage::on_checkBoxUserDefine_stateChanged(int state)
{
    m_pList->setEnabled(state == Qt::Checked);
}

void ReplacementPage::on_listWidget_currentTextChanged(const QString& line)
{
    // The text after the last '=' goes to the editor, so "05=a=b" gives "b".
    m_pEdit->setText(line.split(QLatin1Char('=')).last());
}

void ReplacementPage::on_pushButtonUpdate_clicked()
{
    const QString typed = m_pEdit->text().trimmed();
    QListWidgetItem* item = m_pList->currentItem();
    if (typed.isEmpty() || !item)
        return;
    // The text becomes a line of the document's record.
    if (RefuseReservedText({typed}, this))
        return;
    const QString text = OneRecordLine(typed);
    const QString key = item->text().split(QLatin1Char('=')).first();
    item->setText(key + QLatin1Char('=') + text);
    const int kind = CheckedKind();
    // Fields holds references, so writing through this copy changes the held part's table; "05"
    // reads back as key 5.
    Fields part = PartFields();
    if (kind >= 0 && kind < part.tables.size())
        part.tables[kind][key.toInt()] = text;
}

bool ReplacementPage::Update()
{
    Fields part = PartFields();
    part.userDefine = m_pUserDefine->isChecked();
    const int kind = CheckedKind();
    if (kind >= 0)
        part.kind = kind;
    return true;
}
