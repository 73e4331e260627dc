#pragma once

#include "KeptValue.h"

#include <QDialog>
#include <memory>

class CursorStep;
class IMarkToolBase;
class Ui_MarkCursorSet;

// The number of a cursor step, or of the cursor a jump step continues after.
class MarkCursorSet : public QDialog
{
    Q_OBJECT
public:
    MarkCursorSet(IMarkToolBase* step, QWidget* parent);
    ~MarkCursorSet() override;

private slots:
    void on_pushButtonOK_clicked();

private:
    std::unique_ptr<Ui_MarkCursorSet> ui;
    CursorStep* m_pStep;
    // A number from an edited document beyond 0 to 99 stays.
    KeptIntValue m_Index;
};
