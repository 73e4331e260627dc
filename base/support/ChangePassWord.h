#pragma once

#include <QDialog>

namespace Ui {
class ChangePassWord;
}

// The logged-in operator changes his own password, proving the old one first.
class ChangePassWord : public QDialog
{
    Q_OBJECT
public:
    explicit ChangePassWord(QWidget* parent = nullptr);
    ~ChangePassWord() override;

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    void SetUIText();

    Ui::ChangePassWord* ui;
};
