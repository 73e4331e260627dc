#pragma once

#include <QDialog>

class Ui_SetMaxNum;

// Asks for the number of digits of a custom number system (2 to 64).
class SetMaxNum : public QDialog
{
    Q_OBJECT
public:
    SetMaxNum(int count, QWidget* parent = nullptr);
    ~SetMaxNum() override;

    // The count chosen; the given one unless OK was pressed.
    int GetMaxNum() const { return m_nCount; }

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    Ui_SetMaxNum* ui;
    int m_nCount;
};
