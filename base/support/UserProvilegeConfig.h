#pragma once

#include <QDialog>

struct Authority;
class FormUseeAuthority;

namespace Ui {
class UserProvilegeConfig;
}

// Shows the rights of every account; the administrator may delete users here.
class UserProvilegeConfig : public QDialog
{
    Q_OBJECT
public:
    explicit UserProvilegeConfig(QWidget* parent = nullptr);
    ~UserProvilegeConfig() override;

private slots:
    void on_comboBoxUser_currentIndexChanged(int index);
    void SetCheckStatus(Authority* rights);
    void on_pushButtonDelete_clicked();
    void on_pushButtonOK_clicked();

private:
    void SetUIText();

    Ui::UserProvilegeConfig* ui;
    FormUseeAuthority* m_pAuthority = nullptr;
};
