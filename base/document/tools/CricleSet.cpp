/*
 * Dialog over one circle tool: the constructor fills five fields from the tool, OK checks the arc
 * size and then writes all five back with SetShape, and the copy button builds a new circle at the
 * tool's centre from the shown values and adds it to the container's view. Each value is read
 * through Field(), which asks the FieldEdits made after the fields are filled, so OK on untouched
 * fields passes the tool's own values back.
 */
#include "CricleSet.h"

#include "FieldEdits.h"
#include "LanguageManager.h"
#include "MarkShapeContainer.h"
#include "MarkToolCircle.h"
#include "ModalSeam.h"
#include "QRulerView.h"
#include "ui_CricleSet.h"

CricleSet::CricleSet(MarkToolCircle* tool, MarkShapeContainer* doc, QWidget* parent)
    : QDialog(parent),
      ui(new Ui_CricleSet),
      m_pTool(tool),
      m_pDoc(doc)
{
    ui->setupUi(this);
    SetUIText();
    ui->doubleSpinBoxRX->setValue(m_pTool->GetRadiusX());
    ui->doubleSpinBoxRY->setValue(m_pTool->GetRadiusY());
    ui->doubleSpinBoxDPI->setValue(m_pTool->GetSegments());
    ui->doubleSpinBoxStartA->setValue(m_pTool->GetStartAngle());
    ui->doubleSpinBoxEndA->setValue(m_pTool->GetEndAngle());
    // Only a container that reports editing from the list enables copying; the two-argument
    // constructor passes none, so there the button stays disabled.
    ui->pushButtonCopyNewObj->setEnabled(m_pDoc && m_pDoc->IsEditFromList());
    // Enter confirms; the copy button, made first, would otherwise take it
    // and add an object (or, disabled, swallow it).
    ui->pushButtonOK->setDefault(true);
    m_pEdits = new FieldEdits(this);
}

CricleSet::CricleSet(MarkToolCircle* tool, QWidget* parent)
    : CricleSet(tool, nullptr, parent)
{
}

CricleSet::~CricleSet()
{
    delete ui;
}

void CricleSet::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("圆参数设置"));
    ui->labelRX->setText(LanguageManager::GetLanText("半径") + "X(RX)");
    ui->labelRY->setText(LanguageManager::GetLanText("半径") + "Y(RY)");
    ui->labelDPI->setText(LanguageManager::GetLanText("线段分辨率"));
    ui->labelStartA->setText(LanguageManager::GetLanText("起始角度"));
    ui->labelEndA->setText(LanguageManager::GetLanText("终止角度"));
    ui->pushButtonCopyNewObj->setText(LanguageManager::GetLanText("复制到新对象"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确定"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("取消"));
}

double CricleSet::Field(const QDoubleSpinBox* box, double stored) const
{
    return m_pEdits->Value(box, stored);
}

double CricleSet::RadiusX() const
{
    return Field(ui->doubleSpinBoxRX, m_pTool->GetRadiusX());
}

double CricleSet::RadiusY() const
{
    return Field(ui->doubleSpinBoxRY, m_pTool->GetRadiusY());
}

int CricleSet::Segments() const
{
    // The spin box holds a double and the cast truncates, so a shown 72.9 gives 72 segments.
    return static_cast<int>(Field(ui->doubleSpinBoxDPI, m_pTool->GetSegments()));
}

double CricleSet::StartAngle() const
{
    return Field(ui->doubleSpinBoxStartA, m_pTool->GetStartAngle());
}

double CricleSet::EndAngle() const
{
    return Field(ui->doubleSpinBoxEndA, m_pTool->GetEndAngle());
}

bool CricleSet::TooManyPoints()
{
    // Example: 0 to 720 degrees at 1000 segments a turn gives 2000 points and passes; 0 to 360360
    // at 1000 gives 1,001,000, above MaxArcPoints, so the operator is told and true is returned.
    const double points = MarkToolCircle::ArcPointCount(StartAngle(), EndAngle(), Segments());
    if (points <= MarkToolCircle::MaxArcPoints)
        return false;
    ModalSeam::Inform(LanguageManager::GetLanText("提示"),
                      LanguageManager::GetLanText("圆弧点数过多,请减小角度范围或线段分辨率"), this);
    return true;
}

void CricleSet::on_pushButtonOK_clicked()
{
    if (TooManyPoints())
        return;
    m_pTool->SetShape(RadiusX(), RadiusY(), Segments(), StartAngle(), EndAngle());
    accept();
}

void CricleSet::on_pushButtonCancel_clicked()
{
    reject();
}

void CricleSet::on_pushButtonCopyNewObj_clicked()
{
    // Each press adds one more circle; the edited tool is left unchanged and the dialog stays
    // open.
    if (!m_pDoc || !m_pDoc->GetOwerView() || TooManyPoints())
        return;
    auto* copy = new MarkToolCircle(m_pTool->GetCenter(), RadiusX(), RadiusY(), Segments(), StartAngle(),
                                    EndAngle());
    m_pDoc->GetOwerView()->AddMarkTool(new MarkTool(copy));
}
