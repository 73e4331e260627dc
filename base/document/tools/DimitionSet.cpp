/*
 * Dialog that picks one of six path patterns and edits its parameters in one panel per pattern,
 * every panel pointing into the single DissimilationParam record m_Param that callers read through
 * the getters after OK. The combo index selects a picture, a panel and, for index 0, the controls
 * for stored point-spiral defaults. Those defaults live in an ini file: a System flag says whether
 * the point spiral starts from them, and the DefaultParas section holds ten values, read through
 * finite and whole-number guards and written as one flushed batch. m_bBuilding keeps store
 * failures during construction from being reported.
 */
#include "DimitionSet.h"

#include "LanguageManager.h"
#include "PathPatternRecord.h"
#include "PointArraySprials.h"
#include "PointSpirals.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"
#include "SprialLineSet.h"
#include "SystemActions.h"
#include "UserMessage.h"
#include "ui_DimitionSet.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {
// Both tables follow the combo order, index 0 to 5, and m_Panels is built in the same order; the
// type handler indexes all three by the combo index.
const char* const kTypeTexts[] = {"点螺旋线", "螺旋线", "点列", "螺旋8", "螺旋横8", "正弦线"};
const char* const kPictures[] = {":/Image/res/PointSpiral.png", ":/Image/res/LineSpiral.png",
                                 ":/Image/res/2.png",           ":/Image/res/32Eight00.bmp",
                                 ":/Image/res/33Eight01.bmp",   ":/Image/res/0.png"};
const QString kSystem = QStringLiteral("System");
const QString kUseDefault = QStringLiteral("m_bPointSprialsUseDefaultPara");
const QString kDefaults = QStringLiteral("DefaultParas");

// A number the file holds that is not finite reads as 0, like text that
// is not a number.
double FiniteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// Whole numbers are kept as decimals: saturated to the int range, truncated
// toward zero.
int WholeNumber(double value)
{
    // Examples: 3.9 gives 3, -3.9 gives -3, 1e12 gives INT_MAX, NaN gives 0.
    if (!std::isfinite(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

void SyncFiles()
{
    SystemActions::Instance().Sync();
}
}

QString DimitionSet::DefaultsFilePath()
{
    // Relative to the program directory; every read and write of the defaults and of the System
    // flag goes to this one file.
    return ProgramDir::filePath(QStringLiteral("ini/DefaultPointSpiralsParam.ini"));
}

DimitionSet::DimitionSet(bool offerType, QWidget* parent, bool offerDefaults)
    : QDialog(parent),
      ui(new Ui_DimitionSet),
      m_bOfferDefaults(offerDefaults)
{
    ui->setupUi(this);
    for (const char* picture : kPictures)
        m_Pictures.append(QPixmap(QString::fromLatin1(picture)));

    // Each panel is handed a pointer into m_Param, tying record and panels together for the
    // dialog's life; the to-point-array panel edits the line spiral's nested record and sits in
    // ui->widget, not in the frame.
    m_pPointSpirals = new PointSpirals(&m_Param.m_PointSpiralParam, ui->frame);
    m_pToPointArray = new PointArraySprials(&m_Param.m_LineSpiralParam.m_ToPointArrayParam, ui->widget);
    ui->widget->layout()->addWidget(m_pToPointArray);
    auto* spiralLine = new SprialLineSet(&m_Param.m_LineSpiralParam, ui->frame);
    m_pPointArray = new PointArraySprials(&m_Param.m_PointArrayParam, ui->frame);
    m_Panels = {m_pPointSpirals, spiralLine, m_pPointArray};
    // Types 3, 4 and 5 each get their own line panel in spiral mode 1, all over the same
    // line-spiral record that panel 1 edits.
    for (int i = 0; i < 3; ++i) {
        auto* figure = new SprialLineSet(&m_Param.m_LineSpiralParam, ui->frame);
        figure->SetSprialType(1);
        m_Panels.append(figure);
    }
    for (QWidget* panel : qAsConst(m_Panels))
        ui->frame->layout()->addWidget(panel);

    // The first entry makes type 0 current, which runs the type handler.
    for (const char* text : kTypeTexts)
        ui->comboBoxType->addItem(LanguageManager::GetLanText(text));

    if (offerType) {
        ui->checkBoxDelete->setChecked(m_Param.m_bDeleteSource);
    } else {
        ui->labelType->hide();
        ui->comboBoxType->hide();
        ui->checkBoxDelete->hide();
    }
    ui->comboBoxType->setCurrentIndex(0);
    setWindowTitle(LanguageManager::GetLanText("异化设置"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确定"));
    // Enter confirms; the defaults button, made first, would otherwise take
    // it and write the defaults file (or, hidden, swallow it).
    ui->pushButtonOK->setDefault(true);
    ui->pushButton->setText(LanguageManager::GetLanText("取消"));
    ui->labelType->setText(LanguageManager::GetLanText("异化方式"));
    ui->checkBoxDelete->setText(LanguageManager::GetLanText("删除原对象"));
    ui->checkBoxPoints->setText(LanguageManager::GetLanText("继续异化成点列"));
    if (!offerType) {
        ui->widget_2->hide();
        resize(300, height());
    }
    ui->widget->setEnabled(ui->checkBoxPoints->isChecked());
    ui->checkBoxUseDefault->setText(LanguageManager::GetLanText("使用默认参数"));
    ui->pushButtonSetDefaultPara->setText(LanguageManager::GetLanText("设置默认参数"));

    {
        // A missing key reads as 1, so defaults are used until the file says otherwise.
        ProfIniFile ini(DefaultsFilePath());
        m_bUseDefault = ini.ReadInt(kSystem, kUseDefault, 1) == 1;
    }
    // If this changes the box, its handler runs now; m_bBuilding, still true, keeps a failed store
    // silent.
    ui->checkBoxUseDefault->setChecked(m_bUseDefault);
    // Comes after the combo was filled, whose handler showed the defaults controls for type 0; a
    // dialog not offering defaults hides them here.
    ShowDefaultsControls(offerDefaults);
    // The frame is disabled only when the point spiral is shown, defaults are offered and they are
    // in use.
    ui->frame->setEnabled(!(ui->comboBoxType->currentIndex() == 0 && offerDefaults)
                          || !m_bUseDefault);
    m_bBuilding = false;
}

DimitionSet::~DimitionSet()
{
    delete ui;
}

void DimitionSet::ShowDefaultsControls(bool shown)
{
    ui->widget1->setVisible(shown);
    ui->checkBoxUseDefault->setVisible(shown);
    ui->pushButtonSetDefaultPara->setVisible(shown);
}

void DimitionSet::UseDefaults()
{
    // Reads the file first so m_DefaultParam holds what is on disk, then copies its shape into the
    // working record and re-shows the panel.
    ReadDefaultPointSpiralParam();
    CopySpiralShape(m_DefaultParam, m_Param.m_PointSpiralParam);
    m_pPointSpirals->SetParam(&m_Param.m_PointSpiralParam);
}

void DimitionSet::ReloadPanel(int type)
{
    // The four line panels edit one record: the one coming up still shows
    // the record as it was when another panel was last shown.
    if (type == DissimilationParam::PointSpiral)
        m_pPointSpirals->SetParam(&m_Param.m_PointSpiralParam);
    else if (type == DissimilationParam::PointArray)
        m_pPointArray->SetParam(&m_Param.m_PointArrayParam);
    else
        static_cast<SprialLineSet*>(m_Panels[type])->SetParam(&m_Param.m_LineSpiralParam);
}

void DimitionSet::SetPointSpiralPamra(const PointSpiralParam& param, int)
{
    m_Param.m_PointSpiralParam = param;
    m_pPointSpirals->SetParam(&m_Param.m_PointSpiralParam);
    // When this changes the index the type handler runs, and with defaults in use it copies the
    // stored defaults' shape over the record just set.
    ui->comboBoxType->setCurrentIndex(DissimilationParam::PointSpiral);
}

void DimitionSet::SetLineSpiralPamra(const PointSpiralParam& param, int type)
{
    m_Param.m_LineSpiralParam = param;
    // Any type other than the eight, horizontal eight and sine becomes the line spiral, so a
    // point-spiral or point-array type never selects a non-line panel here.
    if (type != DissimilationParam::Eight && type != DissimilationParam::HorizontalEight
        && type != DissimilationParam::Sine)
        type = DissimilationParam::LineSpiral;
    ui->comboBoxType->setCurrentIndex(type);
    // Set after the index change, so the panel shows the new record even when the index was
    // already this type and no handler ran.
    static_cast<SprialLineSet*>(m_Panels[type])->SetParam(&m_Param.m_LineSpiralParam);
    m_pToPointArray->SetParam(&m_Param.m_LineSpiralParam.m_ToPointArrayParam);
}

void DimitionSet::SetPointsArraySpiralPamra(const PointSprialArrayParam& param, int)
{
    m_Param.m_PointArrayParam = param;
    m_pPointArray->SetParam(&m_Param.m_PointArrayParam);
    ui->comboBoxType->setCurrentIndex(DissimilationParam::PointArray);
}

void DimitionSet::ReadDefaultPointSpiralParam()
{
    ProfIniFile ini(DefaultsFilePath());
    const auto real = [&](const char* key, double held) {
        return FiniteOrZero(ini.ReadDouble(kDefaults, QString::fromLatin1(key), held));
    };
    const auto whole = [&](const char* key, int held) {
        return WholeNumber(ini.ReadDouble(kDefaults, QString::fromLatin1(key), held));
    };
    const auto flag = [&](const char* key, bool held) {
        // A flag is true only for 1: a stored 2 reads as false.
        return ini.ReadInt(kDefaults, QString::fromLatin1(key), held ? 1 : 0) == 1;
    };
    PointSpiralParam& d = m_DefaultParam;
    d.m_dbRX = real("m_dbRX", d.m_dbRX);
    d.m_dbRY = real("m_dbRY", d.m_dbRY);
    d.m_dbMinR = real("m_dbMinR", d.m_dbMinR);
    d.m_HelicalSpace = real("m_HelicalSpace", d.m_HelicalSpace);
    d.m_dbResolv = whole("m_dbResolv", d.m_dbResolv);
    d.m_nInCircleNum = whole("m_nInCircleNum", d.m_nInCircleNum);
    d.m_nOutCircleNum = whole("m_nOutCircleNum", d.m_nOutCircleNum);
    // Unlike the other keys, a missing increase falls back to 0.2, not to the held value.
    d.m_dbRIncrease = real("m_dbRIncrease", 0.2);
    d.m_bIn2Outer = flag("m_bIn2Outer", d.m_bIn2Outer);
    d.m_bShowOrgImg = flag("m_bShowOrgImg", d.m_bShowOrgImg);
}

bool DimitionSet::WriteDefaultPointSpiralParam()
{
    return StoreDefaults(m_DefaultParam);
}

bool DimitionSet::StoreDefaults(const PointSpiralParam& d)
{
    bool stored = false;
    {
        // The ten keys are one record: stored together or not at all.
        ProfIniFile ini(DefaultsFilePath(), ProfIniFile::Writes::HeldUntilFlush);
        ini.WriteDouble(kDefaults, "m_dbRX", d.m_dbRX);
        ini.WriteDouble(kDefaults, "m_dbRY", d.m_dbRY);
        ini.WriteDouble(kDefaults, "m_dbMinR", d.m_dbMinR);
        ini.WriteDouble(kDefaults, "m_HelicalSpace", d.m_HelicalSpace);
        ini.WriteDouble(kDefaults, "m_dbResolv", d.m_dbResolv);
        ini.WriteDouble(kDefaults, "m_nInCircleNum", d.m_nInCircleNum);
        ini.WriteDouble(kDefaults, "m_nOutCircleNum", d.m_nOutCircleNum);
        ini.WriteDouble(kDefaults, "m_dbRIncrease", d.m_dbRIncrease);
        ini.WriteInt(kDefaults, "m_bIn2Outer", d.m_bIn2Outer ? 1 : 0);
        ini.WriteInt(kDefaults, "m_bShowOrgImg", d.m_bShowOrgImg ? 1 : 0);
        // The result is what Flush reports; the files are synced afterwards either way.
        stored = ini.Flush();
    }
    SyncFiles();
    return stored;
}

bool DimitionSet::StoreUseDefaults(bool use)
{
    // Stays true when the file already held the value and nothing was written.
    bool stored = true;
    {
        ProfIniFile ini(DefaultsFilePath());
        // The box is set from the file when the dialog opens: the value the
        // file holds already is not written again.
        const int value = use ? 1 : 0;
        // Contains is checked first because ReadInt falls back to value itself, which would make a
        // missing key look equal.
        if (!ini.Contains(kSystem, kUseDefault) || ini.ReadInt(kSystem, kUseDefault, value) != value)
            stored = ini.WriteInt(kSystem, kUseDefault, value);
    }
    SyncFiles();
    return stored;
}

void DimitionSet::ShowSaveFailed()
{
    ShowUserMessage(this, QMessageBox::Warning, "保存",
                    LanguageManager::GetLanText("保存失败") + QLatin1Char(':')
                        + QFileInfo(DefaultsFilePath()).fileName());
}

void DimitionSet::on_comboBoxType_currentIndexChanged(int index)
{
    // The picture area is disabled only for the point array; -1, an empty list, keeps it enabled
    // and just re-enables the frame.
    ui->widget_2->setEnabled(index != DissimilationParam::PointArray);
    if (index < 0) {
        ui->frame->setEnabled(true);
        return;
    }
    if (index < m_Pictures.size())
        ui->label->setPixmap(m_Pictures[index].scaled(ui->label->size(), Qt::KeepAspectRatio,
                                                      Qt::SmoothTransformation));
    if (index < m_Panels.size()) {
        // Every panel is hidden before the chosen one is refilled from m_Param and shown, so one
        // panel shows at a time.
        for (QWidget* panel : qAsConst(m_Panels))
            panel->hide();
        ReloadPanel(index);
        m_Panels[index]->show();
    }
    ui->frame->setEnabled(true);
    if (index == DissimilationParam::PointSpiral) {
        ShowDefaultsControls(true);
        ui->frame->setEnabled(!m_bUseDefault);
        // With defaults in use the point-spiral record is overwritten with the file's values each
        // time this type is shown.
        if (m_bUseDefault)
            UseDefaults();
    } else {
        ShowDefaultsControls(false);
    }
}

void DimitionSet::on_checkBoxPoints_stateChanged(int state)
{
    ui->widget->setEnabled(state == Qt::Checked);
}

void DimitionSet::on_checkBoxUseDefault_stateChanged(int state)
{
    const bool ticked = state == Qt::Checked;
    // The choice acts in this dialog either way; later dialogs read it from
    // the file, so a choice the file did not take is reported (not while the
    // dialog is being built: the operator chose nothing yet).
    const bool stored = StoreUseDefaults(ticked);
    // Unticking keeps the record as it stands, defaults included, and only unlocks the frame.
    ui->frame->setEnabled(!ticked);
    if (ticked) {
        ReadDefaultPointSpiralParam();
        CopySpiralShape(m_DefaultParam, m_Param.m_PointSpiralParam);
    }
    m_pPointSpirals->SetParam(&m_Param.m_PointSpiralParam);
    m_bUseDefault = ticked;
    if (!stored && !m_bBuilding)
        ShowSaveFailed();
}

void DimitionSet::on_pushButtonSetDefaultPara_clicked()
{
    // The defaults in use change only once the file holds the new ones.
    const PointSpiralParam edited = m_pPointSpirals->GetParam();
    if (!StoreDefaults(edited)) {
        ShowSaveFailed();
        return;
    }
    m_DefaultParam = edited;
}

void DimitionSet::on_pushButtonOK_clicked()
{
    // Type, to-point-array flag and delete flag reach m_Param only here; Cancel leaves them as the
    // constructor or setters left them.
    m_Param.m_nType = ui->comboBoxType->currentIndex();
    m_Param.m_LineSpiralParam.m_bToPointArray = ui->checkBoxPoints->isChecked();
    m_Param.m_bDeleteSource = ui->checkBoxDelete->isChecked();
    accept();
}

void DimitionSet::on_pushButton_clicked()
{
    reject();
}
