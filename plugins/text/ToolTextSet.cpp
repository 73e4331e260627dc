/*
 * A text tool's settings dialog. It copies the tool's values into widgets and members, rebuilds
 * the preview through Letterine::GetTextPoly on each change, and on OK writes everything back in
 * one Edit. m_bReady stays false until the widgets are filled, so the change slots neither touch
 * the working text nor remembered font names during setup. Variable text parts are listed one row
 * each, and every row carries the index of the tool part it came from. On OK, those indices let
 * the new text keep the run state that the tool's steps gave the parts left alone.
 */
#include "ToolTextSet.h"

#include "BarCodeAdvSetting.h"
#include "BarCodeManager.h"
#include "FontAdvSetting.h"
#include "LanguageManager.h"
#include "Letterine.h"
#include "ModalSeam.h"
#include "ReservedText.h"
#include "ShapeFontManager.h"
#include "ShowFontWidget.h"
#include "SystemParam.h"
#include "TQTextVar.h"
#include "TTFManager.h"
#include "TextVarSet.h"
#include "ui_ToolTextSet.h"

#include <cstring>

namespace {
// Size of the buffer GetTextPoly writes its error text into; the last byte is forced to zero
// afterwards.
const int kErrorSize = 128;

// With no settings instance, the check is not forced.
bool ForcedCheck()
{
    const SystemParam* settings = SystemParam::Instance();
    return settings && settings->ForceCheckCodeText();
}

// The font type index equals the TextFontType value because the type list is filled in enum order.
// No TTF manager gives an empty list.
QStringList FontNames(int fontType)
{
    QStringList names;
    if (fontType == TextFontType_TTF) {
        if (const TTFManager* fonts = TTFManager::Instance())
            names = fonts->GetFontParams()->keys();
    } else if (fontType == TextFontType_SHX) {
        names = ShapeFontManager::Instance()->InstalledShapeFont();
    } else if (fontType == TextFontType_BarCode) {
        names = BarCodeManager::GetEnableBarCodes().toList();
    }
    return names;
}
}

ToolTextSet::ToolTextSet(Letterine* tool, MarkShapeContainer* doc, int index, QWidget* parent)
    : QDialog(parent),
      ui(new Ui_ToolTextSet),
      m_pTool(tool),
      m_pDoc(doc),
      m_nIndex(index)
{
    ui->setupUi(this);
    // Seeds the alignment and style copies that the preview and FontAdvSetting work on.
    m_pTool->Inspect([this](const Letterine& t) {
        m_Adv.align = t.m_Align;
        m_Adv.bold = t.m_Bold;
        m_Adv.italic = t.m_Italic;
    });
    SetUIText();
    ui->comboBoxFontType->addItems({QStringLiteral("TTF"), QStringLiteral("SHX"), QStringLiteral("BarCode")});
    ui->comboBoxUpdateType->addItems({LanguageManager::GetLanText("ChangeDataFirst"),
                                      LanguageManager::GetLanText("MarkFirst"),
                                      LanguageManager::GetLanText("MarkFirstThread")});
    // A font type or update mode the lists have no entry for stays until
    // the operator picks one.
    m_pTool->Inspect([this](const Letterine& t) {
        m_FontType.Show(ui->comboBoxFontType, t.m_FontType);
        m_UpdateMode.Show(ui->comboBoxUpdateType, t.m_UpdateMode);
    });
    // The preview widget fills the placeholder; UpdateText feeds it.
    m_pShowFont = new ShowFontWidget(ui->widget);
    ui->widget->layout()->addWidget(m_pShowFont);
    InitFromInstance();
    // Set before the calls below, which refresh the font list and draw the first preview.
    m_bReady = true;
    ChangeFontType();
    FontTypeChanged();
    UpdateText();
    SetUIStatus();
    // Hidden, yet OK still writes its state, so the tool's OutData goes back as InitFromInstance
    // loaded it.
    ui->checkBoxOutData->hide();
}

ToolTextSet::~ToolTextSet()
{
    delete ui;
}

void ToolTextSet::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("TextEdit"));
    ui->labelFontType->setText(LanguageManager::GetLanText("FontType"));
    ui->labelFontName->setText(LanguageManager::GetLanText("FontName"));
    ui->checkBoxIsMark->setText(LanguageManager::GetLanText("IsMarking"));
    ui->checkBoxOutData->setText(LanguageManager::GetLanText("OutputData"));
    ui->checkBoxEnableVar->setText(LanguageManager::GetLanText("EnableVarText"));
    ui->pushButtonAdd->setText(LanguageManager::GetLanText("Add"));
    ui->pushButtonDel->setText(LanguageManager::GetLanText("Delete"));
    ui->pushButtonMoveUp->setText(LanguageManager::GetLanText("MoveUp"));
    ui->pushButtonMoveDown->setText(LanguageManager::GetLanText("MoveDonw"));
    ui->labelDist->setText(LanguageManager::GetLanText("Dist"));
    ui->checkBoxCheckText->setText(LanguageManager::GetLanText("PreventDumpText"));
    ui->pushButtonRefresh->setText(LanguageManager::GetLanText("Refresh"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("OK"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("Cancel"));
}

void ToolTextSet::InitFromInstance()
{
    // Filling widgets here happens while m_bReady is false, so setPlainText and setChecked reach
    // slots that return early.
    m_pTool->Inspect([this](const Letterine& t) {
        ui->checkBoxEnableVar->setChecked(t.m_Text.IsVarText());
        ui->textEditStaticText->setPlainText(t.m_Text.GetStaticText());
        // A plain copy would make a socket part forget the text it fetched,
        // and OK would hand that loss back to the tool.
        m_Text = t.m_Text.CopyWithRunState();
        // Not a copy of m_Text: a vector shared with it would give m_Text
        // plain clones when the dialog first writes to it.
        m_OpenedText = t.m_Text.CopyWithRunState();
        m_strTTFName = t.m_TTFFontName;
        m_strSHXName = t.m_SHXFontName;
        m_BarCodeParam = t.m_BarCodeParam;
        for (int i = 0; i < m_Text.Size(); ++i) {
            auto* row = new QListWidgetItem(m_Text[i]->GetName(), ui->listWidget);
            // Moves and deletes carry it along: the part each row was opened from.
            row->setData(Qt::UserRole, i);
        }
        m_nStoredDistMode = t.m_DistMode;
        if (t.m_DistMode == 1)
            ui->radioButtonDistEdge->setChecked(true);
        else if (t.m_DistMode == 2)
            ui->radioButtonDistCenter->setChecked(true);
        else
            ui->radioButtonAutoDist->setChecked(true);
        // A stored mode outside 1 and 2 shows as automatic, 0; OK compares against this shown
        // value, so a stored 5 left alone stays 5.
        m_nShownDistMode = DistMode();
        ui->doubleSpinBoxDist->setEnabled(!ui->radioButtonAutoDist->isChecked());
        m_Dist.Show(ui->doubleSpinBoxDist, t.m_Dist);
        m_bStoredPreventDump = t.m_PreventDumpText;
        // With the check forced, the box is checked and locked. Because the shown state is what OK
        // compares against, a tool storing false keeps false unless the operator changes the box.
        ui->checkBoxCheckText->setChecked(ForcedCheck() || t.m_PreventDumpText);
        ui->checkBoxCheckText->setEnabled(!ForcedCheck());
        m_bShownPreventDump = ui->checkBoxCheckText->isChecked();
        ui->pushButtonCheckText->hide();
        m_Adv.arc = t.m_Arc;
        m_Adv.radius = t.m_Radius;
        m_Adv.baseAngle = t.m_BaseAngle;
        m_Adv.reverse = t.m_Reverse;
        m_Adv.outside = t.m_Outside;
        ui->checkBoxIsMark->setChecked(t.IsMark());
        ui->checkBoxOutData->setChecked(t.m_OutData);
    });
}

// m_bReady is cleared while the list is refilled, so the index-changed slots cannot overwrite the
// remembered name or bar-code type with the first entry. A remembered font missing from the list
// gives indexOf -1, which max turns into row 0, while the remembered name itself is kept. The
// previous flag is restored, so calls during construction stay silent.
void ToolTextSet::ChangeFontType()
{
    const bool wasReady = m_bReady;
    m_bReady = false;
    ui->comboBoxFontName->clear();
    const int type = ui->comboBoxFontType->currentIndex();
    const QStringList names = FontNames(type);
    ui->comboBoxFontName->addItems(names);
    if (type == TextFontType_TTF || type == TextFontType_SHX) {
        const QString& remembered = type == TextFontType_TTF ? m_strTTFName : m_strSHXName;
        ui->comboBoxFontName->setCurrentIndex(std::max(0, names.indexOf(remembered)));
    } else if (type == TextFontType_BarCode && m_BarCodeParam.m_Type >= 0
               && m_BarCodeParam.m_Type < names.size()) {
        ui->comboBoxFontName->setCurrentIndex(m_BarCodeParam.m_Type);
    }
    m_bReady = wasReady;
}

void ToolTextSet::FontTypeChanged()
{
    // Only bar codes use the bar-code advanced button; all other types use the font one.
    const bool barCode = ui->comboBoxFontType->currentIndex() == TextFontType_BarCode;
    ui->pushButtonAdvFont->setVisible(!barCode);
    ui->pushButtonAdvBarCode->setVisible(barCode);
    ChangeFontType();
}

void ToolTextSet::SetUIStatus()
{
    // The static editor and the part list with the update mode are shown one at a time.
    const bool variable = ui->checkBoxEnableVar->isChecked();
    ui->textEditStaticText->setVisible(!variable);
    ui->widgetVarText->setVisible(variable);
    ui->comboBoxUpdateType->setVisible(variable);
}

// 1 is edge spacing, 2 centre spacing, 0 automatic, matching the tool's stored values.
int ToolTextSet::DistMode() const
{
    if (ui->radioButtonDistEdge->isChecked())
        return 1;
    if (ui->radioButtonDistCenter->isChecked())
        return 2;
    return 0;
}

void ToolTextSet::UpdateText()
{
    // A variable text previews its current value against the document; a static text uses the
    // editor as typed.
    const QString text = ui->checkBoxEnableVar->isChecked() ? m_Text.GetCurrent(m_pDoc)
                                                            : ui->textEditStaticText->toPlainText();
    char error[kErrorSize];
    std::memset(error, 0, sizeof(error));
    PolylineSet result;
    Letterine::GetTextPoly(TextFontType(ui->comboBoxFontType->currentIndex()),
                           ui->comboBoxFontName->currentText(), text, m_Adv.bold, m_Adv.italic,
                           m_Adv.align, DistMode(), ui->doubleSpinBoxDist->value(), m_Adv.arc,
                           m_Adv.radius, m_Adv.outside, m_Adv.reverse, m_Adv.baseAngle,
                           m_pTool->GetToolAngle(), result, error, m_BarCodeParam);
    // Guards against an error text that fills the buffer without a terminator.
    error[kErrorSize - 1] = 0;
    // UTF-8: a translated error text keeps its characters.
    ui->lineEdit->setText(QString::fromUtf8(error));
    m_pShowFont->ShowData(Glyphs{result});
}

void ToolTextSet::on_comboBoxFontType_currentIndexChanged(int)
{
    // Ignored during setup; the constructor draws the preview itself.
    if (!m_bReady)
        return;
    FontTypeChanged();
    UpdateText();
}

void ToolTextSet::on_comboBoxFontName_currentIndexChanged(int index)
{
    if (!m_bReady)
        return;
    // For bar codes the row is the type: the index into the list of enabled bar codes.
    if (ui->comboBoxFontType->currentIndex() == TextFontType_BarCode)
        m_BarCodeParam.m_Type = index;
    UpdateText();
}

// Both overloads run on one change; this one only remembers the font name for the type shown.
void ToolTextSet::on_comboBoxFontName_currentIndexChanged(const QString& text)
{
    if (!m_bReady)
        return;
    const int type = ui->comboBoxFontType->currentIndex();
    if (type == TextFontType_TTF)
        m_strTTFName = text;
    else if (type == TextFontType_SHX)
        m_strSHXName = text;
}

void ToolTextSet::on_checkBoxEnableVar_stateChanged(int state)
{
    // Visibility follows the box even during setup; only the text change and preview wait for
    // m_bReady.
    SetUIStatus();
    if (!m_bReady)
        return;
    m_Text.SetVarText(state == Qt::Checked);
    UpdateText();
}

void ToolTextSet::on_textEditStaticText_textChanged()
{
    if (!m_bReady)
        return;
    m_Text.SetStaticText(ui->textEditStaticText->toPlainText());
    UpdateText();
}

void ToolTextSet::on_pushButtonAdd_clicked()
{
    // An empty part opens the part dialog as a new constant text.
    TextVarSet dialog(TQTextProxy(), m_pDoc, m_nIndex, this);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return;
    // Appended at the end, with no origin stored on its row, so PartOrigins gives it -1.
    m_Text.AddTextVar(dialog.GetResult());
    ui->listWidget->addItem(dialog.GetResult()->GetName());
    UpdateText();
}

void ToolTextSet::on_listWidget_itemDoubleClicked(QListWidgetItem*)
{
    // Rows and m_Text indices match one to one, since every add, delete and move changes both
    // together.
    const int row = ui->listWidget->currentRow();
    if (row < 0 || row >= m_Text.Size())
        return;
    TextVarSet dialog(m_Text[row], m_pDoc, m_nIndex, this);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return;
    // The row keeps its origin data, so the replaced part still counts as coming from the same
    // tool part.
    m_Text[row] = dialog.GetResult();
    ui->listWidget->item(row)->setText(m_Text[row]->GetName());
}

void ToolTextSet::on_pushButtonDel_clicked()
{
    const int row = ui->listWidget->currentRow();
    if (row < 0 || row >= m_Text.Size())
        return;
    if (!ModalSeam::AskYesNo(LanguageManager::GetLanText("Delete"), LanguageManager::GetLanText("Delete Selected Text?"),
                             this))
        return;
    m_Text.RemoveAt(row);
    // takeItem hands ownership of the row back to the caller, which deletes it.
    delete ui->listWidget->takeItem(row);
    UpdateText();
}

void ToolTextSet::on_pushButtonMoveUp_clicked()
{
    const int row = ui->listWidget->currentRow();
    if (row < 1 || row >= m_Text.Size())
        return;
    m_Text.ChangeIndex(row, row - 1);
    // The item is moved along with its origin data, so the origin follows the part.
    ui->listWidget->insertItem(row - 1, ui->listWidget->takeItem(row));
    ui->listWidget->setCurrentRow(row - 1);
    UpdateText();
}

void ToolTextSet::on_pushButtonMoveDown_clicked()
{
    const int row = ui->listWidget->currentRow();
    if (row < 0 || row + 1 >= m_Text.Size())
        return;
    m_Text.ChangeIndex(row, row + 1);
    // Taking the row below and inserting it above swaps the two rows, matching ChangeIndex.
    ui->listWidget->insertItem(row, ui->listWidget->takeItem(row + 1));
    ui->listWidget->setCurrentRow(row + 1);
    UpdateText();
}

void ToolTextSet::on_radioButtonAutoDist_clicked(bool checked)
{
    // The distance box is editable only for edge and centre spacing.
    if (m_bReady && checked)
        ui->doubleSpinBoxDist->setEnabled(false);
}

void ToolTextSet::on_radioButtonDistEdge_clicked(bool checked)
{
    if (m_bReady && checked)
        ui->doubleSpinBoxDist->setEnabled(true);
}

void ToolTextSet::on_radioButtonDistCenter_clicked(bool checked)
{
    if (m_bReady && checked)
        ui->doubleSpinBoxDist->setEnabled(true);
}

void ToolTextSet::on_pushButtonAdvFont_clicked()
{
    FontAdvSetting dialog(this);
    // FontAdvSetting edits the copies through AdvValues; only an accepted run redraws the preview.
    if (ModalSeam::ExecDialog(dialog) == QDialog::Accepted)
        UpdateText();
}

void ToolTextSet::on_pushButtonAdvBarCode_clicked()
{
    // BarCodeAdvSetting edits m_BarCodeParam through BarCodeValues.
    BarCodeAdvSetting dialog(this);
    if (ModalSeam::ExecDialog(dialog) == QDialog::Accepted)
        UpdateText();
}

void ToolTextSet::on_pushButtonRefresh_clicked()
{
    UpdateText();
}

// The font the list shows, except that a font the tool names but this
// machine lacks (the list then shows its first entry) stays until the
// operator picks one: the document may travel back to where it is installed.
QString ToolTextSet::FontNameToWrite() const
{
    // Only TTF and SHX fonts have a name field to write.
    const int type = ui->comboBoxFontType->currentIndex();
    if (type != TextFontType_TTF && type != TextFontType_SHX)
        return QString();
    const QString& remembered = type == TextFontType_TTF ? m_strTTFName : m_strSHXName;
    // E.g. a tool naming font X that this machine lacks shows the list's first entry but keeps X
    // as long as the operator does not pick another font. An empty remembered name, as on a new
    // text, writes the shown font.
    if (!remembered.isEmpty() && ui->comboBoxFontName->findText(remembered, Qt::MatchExactly) < 0)
        return remembered;
    return ui->comboBoxFontName->currentText();
}

QVector<int> ToolTextSet::PartOrigins() const
{
    // E.g. parts A, B and C; delete B, add D, move D up: the rows give 0, -1, 2.
    QVector<int> origins;
    for (int row = 0; row < ui->listWidget->count(); ++row) {
        const QVariant from = ui->listWidget->item(row)->data(Qt::UserRole);
        origins << (from.isValid() ? from.toInt() : -1);
    }
    return origins;
}

// A line the document reader takes for framing would cut the document.
bool ToolTextSet::RefuseReservedText()
{
    // The operator's lines, before they were joined into one.
    QStringList lines{ui->textEditStaticText->toPlainText()};
    // Only constant parts have fixed lines; other kinds are not tested here.
    for (int i = 0; i < m_Text.Size(); ++i) {
        if (m_Text[i]->VarType() == TextVarType_Const)
            lines << m_Text[i]->GetCurText(nullptr);
    }
    return ::RefuseReservedText(lines, this);
}

void ToolTextSet::on_pushButtonOK_clicked()
{
    // Tested first, so a refused text leaves the tool untouched and the dialog open.
    if (RefuseReservedText())
        return;
    // Read before Edit, so the callback works only with values that are already fixed.
    const int fontType = m_FontType.Value();
    const QString fontName = FontNameToWrite();
    const QVector<int> origins = PartOrigins();
    m_pTool->Edit([&](Letterine& t) {
        // The update thread may have stepped the text since the dialog
        // opened; the parts left alone keep that step, or the next product
        // would get the text already marked.
        t.m_Text = m_Text.CopyWithRunStateOf(t.m_Text, m_OpenedText, origins);
        // Only the name field of the chosen type is written; the other type's remembered name
        // stays as the tool had it.
        if (fontType == TextFontType_TTF)
            t.m_TTFFontName = fontName;
        else if (fontType == TextFontType_SHX)
            t.m_SHXFontName = fontName;
        t.m_FontType = TextFontType(fontType);
        t.m_Dist = m_Dist.Value();
        t.m_UpdateMode = m_UpdateMode.Value();
        // Written only when the operator changed the spacing choice, so an out-of-range stored
        // mode survives.
        if (DistMode() != m_nShownDistMode)
            t.m_DistMode = DistMode();
        t.m_Align = m_Adv.align;
        t.m_Bold = m_Adv.bold;
        t.m_Italic = m_Adv.italic;
        t.m_Arc = m_Adv.arc;
        t.m_Reverse = m_Adv.reverse;
        t.m_Outside = m_Adv.outside;
        t.m_Radius = m_Adv.radius;
        t.m_BaseAngle = m_Adv.baseAngle;
        // Written only when the operator changed the box; a forced check alone never changes the
        // stored value.
        if (ui->checkBoxCheckText->isChecked() != m_bShownPreventDump)
            t.m_PreventDumpText = ui->checkBoxCheckText->isChecked();
        t.m_BarCodeParam = m_BarCodeParam;
        t.m_OutData = ui->checkBoxOutData->isChecked();
        t.SetMarkEnable(ui->checkBoxIsMark->isChecked());
    });
    accept();
}

void ToolTextSet::on_pushButtonCancel_clicked()
{
    // Nothing was written to the tool, so the dialog's copies are simply dropped.
    reject();
}
