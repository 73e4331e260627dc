#pragma once

#include <QDialog>

class FormUseeAuthority;

namespace Ui {
class AddUser;
}

// Creates an account: a name, the password typed twice and the rights the
// creator may hand out.
class AddUser : public QDialog
{
    Q_OBJECT
public:
    explicit AddUser(QWidget* parent = nullptr);
    ~AddUser() override;

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    void SetUIText();
    void ShowError(const char* textKey);

    Ui::AddUser* ui;
    FormUseeAuthority* m_pAuthority = nullptr;
};
