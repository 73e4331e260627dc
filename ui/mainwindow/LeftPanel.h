#pragma once

#include <QFrame>

namespace Ui {
class LeftPanel;
}

// The main window's fixed-width left column with three areas, top to bottom:
// the current document's object list, the status view and the open-file
// list. It only holds them; the window fills each area with a widget made
// with the area as its parent.
class LeftPanel : public QFrame
{
    Q_OBJECT
public:
    explicit LeftPanel(QWidget* parent = nullptr);
    ~LeftPanel() override;

    QWidget* ObjList() const;
    QWidget* StatusView() const;
    QWidget* FileList() const;
    void AddListWidget(QWidget* widget);
    void AddStatusWidged(QWidget* widget);
    void AddFileWidged(QWidget* widget);

private:
    Ui::LeftPanel* ui;
};
