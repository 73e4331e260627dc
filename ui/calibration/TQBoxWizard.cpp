#include "TQBoxWizard.h"
#include "ui_TQBoxWizard.h"

#include "BoxCalibStandard.h"
#include "CalibrationLayers.h"
#include "CalibrationMarking.h"
#include "EnterKey.h"
#include "Form_Splice.h"
#include "IMarkCardBase.h"
#include "LanguageManager.h"
#include "LayerData.h"
#include "LayerParamEx.h"
#include "MainWindow.h"
#include "ManualHighCarlibration.h"
#include "MarkCardInstance.h"
#include "ModalSeam.h"
#include "QRulerView.h"
#include "SystemParam.h"

namespace {
// The standard button sends a layer table and the high-precision dialog
// tells the card library to reload its settings as it opens (and from its
// buttons): neither may reach the card under a run, whose layers and tables
// would change beneath it. In system mode the card is not this program's.
bool MayReachCard()
{
    const bool systemMode = SystemParam::Instance() && SystemParam::Instance()->GetSysMode();
    return systemMode || CalibrationMarking::MayStart();
}
}

TQBoxWizard::TQBoxWizard(QWidget* parent) : QDialog(parent), ui(new Ui::TQBoxWizard)
{
    ui->setupUi(this);
    SetUIText();
    InitUI();
    // No OK: the numbered buttons send to the card and open calibrations.
    EnterKey::PressesOnly(*this, nullptr);
}

TQBoxWizard::~TQBoxWizard()
{
    delete ui;
}

void TQBoxWizard::SetUIText()
{
    const auto t = [](const char* key) { return LanguageManager::GetLanText(key); };
    setWindowTitle(t("校正向导"));
    ui->labelLayerParam->setText(t("层参数"));
    ui->labelSpeed->setText(t("速度"));
    ui->labelJumpSpeed->setText(t("跳转速度"));
    ui->labelCalibType->setText(t("校正类型"));
    ui->pushButtonStandardCalib->setText(QStringLiteral("1.") + t("标准校正"));
    ui->pushButtonMirrorAreaSet->setText(QStringLiteral("2.") + t("振镜设置"));
    ui->pushButtonHighPreCalib->setText(QStringLiteral("3.") + t("高精度校正"));
    ui->pushButtonRedCalib->setText(QStringLiteral("4.") + t("红光校正"));
    ui->pushButton_Splice->setText(QStringLiteral("5.") + t("手动补偿"));
}

void TQBoxWizard::InitUI()
{
    ui->comboBoxLayerParam->clear();
    for (int i = 0; i < LayerParamEx::LayerCount; ++i)
        ui->comboBoxLayerParam->addItem(QString::number(i + 1) + LanguageManager::GetLanText("层号"));
    ui->comboBoxCalibType->clear();
    for (const char* key : {"手动校正", "9点校正", "25点校正"})
        ui->comboBoxCalibType->addItem(LanguageManager::GetLanText(key));
    ui->comboBoxLayerParam->setCurrentIndex(0);
    ui->comboBoxCalibType->setCurrentIndex(0);
}

void TQBoxWizard::on_pushButtonStandardCalib_clicked()
{
    if (!MayReachCard())
        return;
    const int type = ui->comboBoxCalibType->currentIndex();
    const double speed = ui->doubleSpinBoxSpeed->value();
    const double jumpSpeed = ui->doubleSpinBoxJumpSpeed->value();
    int layer = ui->comboBoxLayerParam->currentIndex();
    IMarkCardBase* card = MarkCardInstance::Instance();
    MainWindow* window = MainWindow::Instance();
    QRulerView* doc = window ? window->GetCurDoc() : nullptr;
    LayerParamEx table;
    if (doc) {
        table = *doc->GetLayerParams();
        CalibrationLayers::SetFigureSpeeds(table, speed, jumpSpeed);
    } else {
        LayerData data = CalibrationLayers::FigureLayer(speed, jumpSpeed);
        table.SetLayerData(0, data);
        layer = 0;
    }
    card->DownLayerPara(&table, LayerParamEx::LayerCount);
    // The 9- and 25-point types have no procedure of their own.
    if (type == 1 || type == 2)
        return;
    BoxCalibStandard dialog(layer, speed, jumpSpeed, this);
    ModalSeam::ExecDialog(dialog);
}

void TQBoxWizard::on_pushButtonHighPreCalib_clicked()
{
    if (!MayReachCard())
        return;
    ManualHighCarlibration dialog(ui->comboBoxLayerParam->currentIndex(), ui->doubleSpinBoxSpeed->value(),
                                  ui->doubleSpinBoxJumpSpeed->value(), this);
    ModalSeam::ExecDialog(dialog);
}

void TQBoxWizard::on_pushButton_Splice_clicked()
{
    // Speeds as typed: cutting them to whole numbers lost up to 1 mm/s.
    Form_Splice dialog(ui->comboBoxLayerParam->currentIndex(), ui->doubleSpinBoxSpeed->value(),
                       ui->doubleSpinBoxJumpSpeed->value(), this);
    ModalSeam::ExecDialog(dialog);
}
