#pragma once

#include <QDialog>

// The common base of the program's own dialogs (the run box derives from it).
class TQDialog : public QDialog
{
public:
    explicit TQDialog(QWidget* parent = nullptr);
    ~TQDialog() override;
};
