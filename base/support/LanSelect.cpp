#include "LanSelect.h"
#include "ui_LanSelect.h"

#include "LanguageManager.h"
#include "ModalSeam.h"
#include "UserMessage.h"

#include <unistd.h>

LanSelect::LanSelect(QWidget* parent) : QDialog(parent), ui(new Ui::LanSelect)
{
    ui->setupUi(this);
    SetUIText();
    const QString current = LanguageManager::GetCurrentLan();
    for (const QString& name : LanguageManager::GetLanguages())
        ui->comboBoxLan->addItem(name);
    ui->comboBoxLan->setCurrentIndex(ui->comboBoxLan->findText(current, Qt::MatchExactly));
}

LanSelect::~LanSelect()
{
    delete ui;
}

void LanSelect::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("语言选择"));
    ui->label->setText(LanguageManager::GetLanText("语言"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("取消"));
}

void LanSelect::on_pushButtonOK_clicked()
{
    // With a current language that has no file, nothing is selected: an
    // untouched OK keeps it rather than choosing a language without a name.
    const QString chosen = ui->comboBoxLan->currentText();
    if (ui->comboBoxLan->currentIndex() >= 0 && chosen != LanguageManager::GetCurrentLan()) {
        // Not stored: the language stays, and the dialog keeps the choice.
        if (!LanguageManager::SetCurrentLan(chosen)) {
            ShowSaveFailure(this, {QStringLiteral("CurentLan")});
            return;
        }
        ModalSeam::Inform(LanguageManager::GetLanText("设置成功"),
                          LanguageManager::GetLanText("语言设置成功,重启后生效"), this);
        ::sync();
    }
    accept();
}

void LanSelect::on_pushButtonCancel_clicked()
{
    reject();
}
