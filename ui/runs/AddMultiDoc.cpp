/*
 * Edits one job entry. The constructor finds the 32 mask and value box pairs, fills the document
 * list and shows the entry's name and bits. OK rebuilds both words from the boxes. It writes them
 * and the name back only when a document is chosen and at least one input is masked.
 */
#include "AddMultiDoc.h"
#include "ui_AddMultiDoc.h"

#include "FileManager.h"
#include "LanguageManager.h"
#include "MultiDocJob.h"
#include "ProgramDir.h"
#include "UserMessage.h"

#include <QDir>

namespace {
const int kBits = 32;
// The inputs an entry may use.
const int kSelectableInputs = 10;

QString Tr(const char* text)
{
    return LanguageManager::GetLanText(text);
}
}

AddMultiDoc::AddMultiDoc(TrigerDoc* doc, bool edit, QWidget* parent)
    : TQDialog(parent), m_pDoc(doc), form(new Ui::AddMultiDoc)
{
    form->setupUi(this);
    InitUI();
    form->comboBox->setEnabled(!edit);
    setWindowTitle(Tr(edit ? "编辑文档" : "添加文档"));
    SetUIText();
    LoadFiles();
    for (int n = 0; n < kBits; ++n) {
        // Bit n of each word sets box n: mask 0x5 checks mask boxes 0 and 2. These calls fire
        // OnCheckStateChange, which is already connected, so the value box of each masked input is
        // enabled too.
        m_vecMask[n]->setChecked((doc->mask >> n) & 1u);
        m_vecValue[n]->setChecked((doc->level >> n) & 1u);
    }
    // A name missing from the list gives -1, which leaves nothing selected, and OK then refuses.
    form->comboBox->setCurrentIndex(form->comboBox->findText(doc->file, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

AddMultiDoc::~AddMultiDoc()
{
    delete form;
}

void AddMultiDoc::InitUI()
{
    for (int n = 0; n < kBits; ++n) {
        m_vecMask.append(findChild<QCheckBox*>(QStringLiteral("checkBoxM%1").arg(n)));
        m_vecValue.append(findChild<QCheckBox*>(QStringLiteral("checkBoxV%1").arg(n)));
    }
    for (int n = 0; n < kBits; ++n) {
        m_vecMask[n]->setEnabled(false);
        m_vecValue[n]->setEnabled(false);
        connect(m_vecMask[n], &QCheckBox::stateChanged, this, &AddMultiDoc::OnCheckStateChange);
    }
    // Value boxes stay disabled here; each one follows its mask box through OnCheckStateChange.
    for (int n = 0; n < kSelectableInputs; ++n)
        m_vecMask[n]->setEnabled(true);
}

void AddMultiDoc::SetUIText()
{
    form->label_35->setText(Tr("文档"));
    form->label_33->setText(Tr("有效"));
    form->label_34->setText(Tr("取反"));
    form->pushButtonOK->setText(Tr("确定"));
    form->pushButtonCancel->setText(Tr("取消"));
}

void AddMultiDoc::LoadFiles()
{
    const QString folder = ProgramDir::filePath(QStringLiteral("/MarkFile"));
    QDir().mkpath(folder);
    // Names as stored: the entry finds its document by exactly this name.
    for (const QString& name : MarkFileNames(folder, QStringLiteral(".mkf")))
        form->comboBox->addItem(name);
    form->comboBox->setCurrentIndex(-1);
}

void AddMultiDoc::OnCheckStateChange(int nState)
{
    // The sender's position among the mask boxes names the pair, so one slot serves all 32.
    const int n = m_vecMask.indexOf(qobject_cast<QCheckBox*>(sender()));
    if (n >= 0)
        m_vecValue[n]->setEnabled(nState == Qt::Checked);
}

void AddMultiDoc::Refuse(const char* text)
{
    ShowUserMessage(this, QMessageBox::Warning, "错误", Tr(text));
}

void AddMultiDoc::on_pushButtonOK_clicked()
{
    if (form->comboBox->currentIndex() < 0) {
        Refuse("请选择文件");
        return;
    }
    quint32 mask = 0, level = 0;
    for (int n = 0; n < kBits; ++n) {
        if (m_vecMask[n]->isChecked())
            mask |= 1u << n;
        if (m_vecValue[n]->isChecked())
            level |= 1u << n;
    }
    if (mask == 0) {
        Refuse("请设置触发输入");
        return;
    }
    m_pDoc->file = form->comboBox->currentText();
    m_pDoc->level = level;
    m_pDoc->mask = mask;
    accept();
}

void AddMultiDoc::on_pushButtonCancel_clicked()
{
    reject();
}
