/*
 * A dialog that edits the camera photo positions read from SystemParam. The combo box selects an
 * index into m_positions, and the two spin boxes show and edit that point. Edits change only
 * m_positions until the save button stores a changed copy of the settings. m_bReady is false while
 * the code fills the combo box or spin boxes itself, so those changes do not write into
 * m_positions. Static functions manage one shared instance in m_pCCDPosInstance.
 */
#include "CCDPosSet.h"
#include "ui_CCDPosSet.h"

#include "IMarkCardBase.h"
#include "LanguageManager.h"
#include "MarkCardInstance.h"
#include "FieldEdits.h"
#include "SystemParam.h"
#include "UserMessage.h"

CCDPosSet* CCDPosSet::m_pCCDPosInstance = nullptr;

CCDPosSet::CCDPosSet(QWidget* parent) : QDialog(parent), ui(new Ui::CCDPosSet)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    QFont hintFont = ui->textBrowser->font();
    hintFont.setPointSize(11);
    ui->textBrowser->setFont(hintFont);
    SetUIText();
    // FieldEdits is parented to the dialog and is deleted with it.
    new FieldEdits(this);
    // Loaded while m_bReady is still false, so filling the fields does not count as an edit.
    LoadStoredPositions();
    m_bReady = true;
}

CCDPosSet::~CCDPosSet()
{
    // Cleared only when this is the shared instance, so deleting a dialog created on its own
    // leaves the shared pointer intact.
    if (m_pCCDPosInstance == this)
        m_pCCDPosInstance = nullptr;
    delete ui;
}

void CCDPosSet::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("拍照位置设置"));
    ui->labelCCDPos->setText(LanguageManager::GetLanText("拍照位"));
    ui->groupBox->setTitle(LanguageManager::GetLanText("拍照位置坐标"));
    ui->pushButtonMove2->setText(LanguageManager::GetLanText("移动到当前拍照位"));
    ui->checkBox->setText(LanguageManager::GetLanText("保存不关闭"));
    ui->pushButton->setText(LanguageManager::GetLanText("确认并保存"));
    ui->textBrowser->setText(LanguageManager::GetLanText(
        "注意:当此界面打开时,在示教状态下，按\"F6\"可以将当前坐标更新到当前拍照位上"));
}

void CCDPosSet::LoadStoredPositions()
{
    const SystemParam* settings = SystemParam::Instance();
    m_positions = settings ? settings->GetCCDPos() : QVector<QPointF>();
    // Keeps the selection across reloads. With index 1 selected, a reload to two positions keeps
    // 1, and a reload to one position falls back to 0. Before the first load the index is -1,
    // which becomes 0.
    const int selected = qMax(ui->comboBoxCCDPos->currentIndex(), 0);
    const QString itemText = LanguageManager::GetLanText("拍照位");
    // The previous m_bReady is saved and restored, so this works both in the constructor, where it
    // is false, and on later reloads, where it is true.
    const bool ready = m_bReady;
    m_bReady = false;
    // clear and addItem can emit currentIndexChanged; with m_bReady false, the spin box updates
    // that follow do not write into m_positions.
    ui->comboBoxCCDPos->clear();
    for (int i = 0; i < m_positions.size(); ++i)
        ui->comboBoxCCDPos->addItem(itemText + QString::number(i + 1));
    m_bReady = ready;
    ui->comboBoxCCDPos->setCurrentIndex(selected < m_positions.size() ? selected : 0);
    // Called directly because setCurrentIndex emits no signal when the index is already the one
    // requested.
    ShowPosition(ui->comboBoxCCDPos->currentIndex());
}

void CCDPosSet::ShowPosition(int index)
{
    const bool ready = m_bReady;
    m_bReady = false;
    // An index out of range, such as -1 for an empty list, leaves the spin boxes at their previous
    // values.
    if (index >= 0 && index < m_positions.size()) {
        ui->doubleSpinBoxXPos->setValue(m_positions[index].x());
        ui->doubleSpinBoxYPos->setValue(m_positions[index].y());
    }
    m_bReady = ready;
}

void CCDPosSet::ShowCCDPosSet(QWidget* parent)
{
    // InitCCDPosSet deletes any old instance before it creates one; here it runs only when there
    // is none.
    if (!m_pCCDPosInstance)
        InitCCDPosSet(parent);
    // A visible instance is left as it is, so its unsaved edits are not replaced by the stored
    // positions.
    if (m_pCCDPosInstance->isHidden()) {
        // Another editor (the camera step's) may have saved meanwhile.
        m_pCCDPosInstance->LoadStoredPositions();
        m_pCCDPosInstance->show();
    }
}

void CCDPosSet::InitCCDPosSet(QWidget* parent)
{
    // Deleting the old instance runs its destructor, which clears m_pCCDPosInstance before the new
    // one is assigned.
    delete m_pCCDPosInstance;
    m_pCCDPosInstance = new CCDPosSet(parent);
}

bool CCDPosSet::IsVisible()
{
    return m_pCCDPosInstance && m_pCCDPosInstance->isVisible();
}

void CCDPosSet::SetCurrentPos(QPointF p)
{
    if (!IsVisible())
        return;
    // These setValue calls run with m_bReady true, so the point is written into m_positions at the
    // selected index, just like a typed edit.
    m_pCCDPosInstance->ui->doubleSpinBoxXPos->setValue(p.x());
    m_pCCDPosInstance->ui->doubleSpinBoxYPos->setValue(p.y());
}

void CCDPosSet::HideCCDPos()
{
    // accept hides the dialog; its unsaved edits are replaced by the stored positions the next
    // time ShowCCDPosSet shows it.
    if (IsVisible())
        m_pCCDPosInstance->accept();
}

void CCDPosSet::on_comboBoxCCDPos_currentIndexChanged(int index)
{
    ShowPosition(index);
}

void CCDPosSet::on_comboBoxCCDPos_activated(const QString& text)
{
    Q_UNUSED(text)
}

void CCDPosSet::on_doubleSpinBoxXPos_valueChanged(double value)
{
    const int index = ui->comboBoxCCDPos->currentIndex();
    // The m_bReady check ignores changes made before construction ends and while the code fills
    // the fields.
    if (m_bReady && index >= 0 && index < m_positions.size())
        m_positions[index].setX(value);
}

void CCDPosSet::on_doubleSpinBoxYPos_valueChanged(double value)
{
    const int index = ui->comboBoxCCDPos->currentIndex();
    if (m_bReady && index >= 0 && index < m_positions.size())
        m_positions[index].setY(value);
}

void CCDPosSet::on_pushButtonMove2_clicked()
{
    // Moves to the values in the spin boxes, saved or not, and does nothing when there is no card
    // instance.
    if (IMarkCardBase* card = MarkCardInstance::Instance())
        card->MoveMirrorPos(ui->doubleSpinBoxXPos->value(), ui->doubleSpinBoxYPos->value(), 1000.0, 0);
}

// The camera step reads the positions in use, so they take the edits only
// once the settings file holds them; a save the file does not take is
// reported and leaves the dialog open with the edits for another try.
void CCDPosSet::on_pushButton_clicked()
{
    // Without settings the button does nothing and the dialog stays open.
    SystemParam* settings = SystemParam::Instance();
    if (!settings)
        return;
    // The live settings object is not changed here; only the copy carries m_positions into
    // StoreEdited.
    SystemParam edited(*settings);
    edited.SetCCDPos(m_positions);
    const QStringList unwritten = SystemParam::StoreEdited(edited);
    if (!unwritten.isEmpty()) {
        ShowSaveFailure(this, unwritten);
        return;
    }
    // With the keep-open box checked, a successful save leaves the dialog open for more edits.
    if (!ui->checkBox->isChecked())
        accept();
}
