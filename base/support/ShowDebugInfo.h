#pragma once

#include "DebugInfoType.h"

#include <QDialog>
#include <QString>
#include <QVector>

namespace Ui {
class ShowDebugInfo;
}
class QListWidgetItem;

// The debug-information window: one modeless list of lines per process. Any
// thread may add lines; they reach the list through queued signals, in order.
class ShowDebugInfo : public QDialog
{
    Q_OBJECT
public:
    // Creates the window on first use, always in the GUI thread.
    static ShowDebugInfo* Instance();
    static void ShowWindow();

    void AddShowText(QString text, DebugInfoType type);
    void ClearText();
    void SetTexts(QVector<QString> texts, QVector<DebugInfoType> types);

    ~ShowDebugInfo() override;

    static ShowDebugInfo* m_pShowDebugInfoInstance;

signals:
    void ClearAllTextSignal();
    void AddShowTextSignal(QString str);
    void SetTextsSignal(QVector<QString> strInfos, QVector<DebugInfoType> di);

private slots:
    void OnClearAllText();
    void OnAddShowText(QString str);
    void OnSetText(QVector<QString> strInfos, QVector<DebugInfoType> di);
    void onPushButtonClicked();
    void on_listWidget_itemDoubleClicked(QListWidgetItem* item);

private:
    explicit ShowDebugInfo(QWidget* parent = nullptr);

    Ui::ShowDebugInfo* ui;
};
