#pragma once

#include "BarCodeParam.h"
#include "KeptValue.h"
#include "TQText.h"

#include <QDialog>

class Letterine;
class MarkShapeContainer;
class QListWidgetItem;
class ShowFontWidget;
class Ui_ToolTextSet;

// The settings of a text tool: font type and font, static or variable text
// and its parts, when the text steps, spacing, the duplicate check and two
// object flags, with a preview. Works on copies; only OK writes the tool.
// A value the operator did not touch is written back exactly as it was, and
// a part of the variable text keeps what the tool's steps did to it while
// the dialog was open; the font is the one the list shows, so a new text
// never goes without one.
class ToolTextSet : public QDialog
{
    Q_OBJECT
public:
    // The copies FontAdvSetting edits.
    struct FontAdv
    {
        int align = 0;
        bool bold = false;
        bool italic = false;
        bool arc = false;
        double radius = 10;
        double baseAngle = 90;
        bool reverse = false;
        bool outside = false;
    };

    ToolTextSet(Letterine* tool, MarkShapeContainer* doc, int index, QWidget* parent);
    ~ToolTextSet() override;

    FontAdv& AdvValues() { return m_Adv; }
    // The copy BarCodeAdvSetting edits.
    BarCodeParam& BarCodeValues() { return m_BarCodeParam; }
    const TQText& WorkingText() const { return m_Text; }

private slots:
    void on_comboBoxFontType_currentIndexChanged(int index);
    void on_comboBoxFontName_currentIndexChanged(int index);
    void on_comboBoxFontName_currentIndexChanged(const QString& text);
    void on_checkBoxEnableVar_stateChanged(int state);
    void on_textEditStaticText_textChanged();
    void on_pushButtonAdd_clicked();
    void on_pushButtonDel_clicked();
    void on_pushButtonMoveUp_clicked();
    void on_pushButtonMoveDown_clicked();
    void on_listWidget_itemDoubleClicked(QListWidgetItem* item);
    void on_radioButtonAutoDist_clicked(bool checked);
    void on_radioButtonDistEdge_clicked(bool checked);
    void on_radioButtonDistCenter_clicked(bool checked);
    void on_pushButtonAdvFont_clicked();
    void on_pushButtonAdvBarCode_clicked();
    void on_pushButtonRefresh_clicked();
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    void SetUIText();
    void InitFromInstance();
    void ChangeFontType();
    void FontTypeChanged();
    void SetUIStatus();
    void UpdateText();
    int DistMode() const;
    QString FontNameToWrite() const;
    bool RefuseReservedText();
    // For each row, the index of the part it was opened from; -1 for an
    // added one.
    QVector<int> PartOrigins() const;

    Ui_ToolTextSet* ui;
    Letterine* m_pTool;
    FontAdv m_Adv;
    ShowFontWidget* m_pShowFont = nullptr;
    TQText m_Text;
    // The text as the dialog opened it, to tell the parts the operator changed.
    TQText m_OpenedText;
    bool m_bReady = false;
    QString m_strTTFName;
    QString m_strSHXName;
    BarCodeParam m_BarCodeParam;
    MarkShapeContainer* m_pDoc;
    int m_nIndex = -1;

    // What the tool held and the dialog first showed, so OK keeps what the
    // operator left alone.
    KeptIndex m_FontType;
    KeptIndex m_UpdateMode;
    int m_nStoredDistMode = 0;
    int m_nShownDistMode = 0;
    bool m_bStoredPreventDump = false;
    bool m_bShownPreventDump = false;
    KeptValue m_Dist;
};
