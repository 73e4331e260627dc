/*
 * Edits a copy of the motion card configuration in a two-tab dialog and assigns it back to the
 * shared record only when saved. The constructor gathers the homing rows' widgets and binds each
 * axis widget to a member pointer of Class_AxisPara, so one lambda per kind of field writes the
 * selected axis. It then fills the texts and loads the values. m_bInit gates the writes: it is
 * false while the constructor and UpdateAxisParam push record values into widgets, so the widgets'
 * change signals do not write back. The top speed and acceleration cap the boxes and the values of
 * every used axis.
 */
#include "MotionSet.h"
#include "ui_MotionSet.h"

#include "EnterKey.h"
#include "LanguageManager.h"
#include "MachineBox.h"
#include "OneLine.h"
#include "FieldEdits.h"
#include "WaitAxisStop.h"

#include <algorithm>

namespace {
QString Tr(const char* key)
{
    return LanguageManager::GetLanText(key);
}

// The row loops index the four eight-entry widget vectors up to this count.
const int kHomingRows = SearchHome::AxisCount;
// The motor list holds numbers 1 to this count, so a list index is the motor number minus one.
const int kMotorNumbers = 8;
}

MotionSet::MotionSet(QWidget* parent)
    : QDialog(parent), ui(new Ui::MotionSet), m_CardPara(*Class_CardPara::Instance())
{
    ui->setupUi(this);
    ui->tabWidget->setCurrentIndex(0);
    // The top speed and acceleration cut every speed and acceleration above
    // them: they count once the operator has finished the value, never for
    // the digits on the way (typing 300 over 200 would pass through 3).
    ui->doubleSpinBoxMaxSpd->setKeyboardTracking(false);
    ui->doubleSpinBoxMaxACC->setKeyboardTracking(false);
    // Each vector is in row order: a widget's position is its homing row, and RowOf relies on
    // that.
    m_vecEnableBox = {ui->checkBox, ui->checkBox_10, ui->checkBox_12, ui->checkBox_14,
                      ui->checkBox_16, ui->checkBox_18, ui->checkBox_20, ui->checkBox_22};
    m_vecWaitBox = {ui->checkBox_9, ui->checkBox_11, ui->checkBox_13, ui->checkBox_15,
                    ui->checkBox_17, ui->checkBox_19, ui->checkBox_21, ui->checkBox_23};
    m_vecIndexSpin = {ui->spinBox, ui->spinBox_9, ui->spinBox_10, ui->spinBox_11,
                      ui->spinBox_12, ui->spinBox_13, ui->spinBox_14, ui->spinBox_15};
    m_vecHomeBtn = {ui->pushButton, ui->pushButton_9, ui->pushButton_10, ui->pushButton_11,
                    ui->pushButton_12, ui->pushButton_13, ui->pushButton_14, ui->pushButton_15};
    // Enter saves, as the dialog's one main button does; it must never start
    // a homing run from whichever homing button comes first.
    EnterKey::PressesOnly(*this, ui->pushButtonSave);
    // All rows share one slot per widget kind; the slot finds its row from the sender.
    for (int r = 0; r < kHomingRows; ++r) {
        connect(m_vecEnableBox[r], &QCheckBox::stateChanged, this, &MotionSet::SearchHomeEnable);
        connect(m_vecWaitBox[r], &QCheckBox::stateChanged, this, &MotionSet::WaitSearchHome);
        connect(m_vecIndexSpin[r], QOverload<int>::of(&QSpinBox::valueChanged), this,
                &MotionSet::SearchHomeIndexChanged);
        connect(m_vecHomeBtn[r], &QPushButton::clicked, this, &MotionSet::SearchHomeClicked);
    }
    // The bindings exist before the combos are filled and the values loaded, but m_bInit is still
    // false, so the signals those steps emit write nothing.
    BindAxisFields();
    new FieldEdits(this);
    SetUIText();
    // Checking the motion box here runs on_checkBoxEnableMotion_stateChanged, which has no m_bInit
    // guard but only writes back the flag it was loaded from.
    InitBasicParam();
    // stateChanged fires only on a change, so when the loaded flag equals the box's initial state
    // the slot never ran; this sets the tab state in both cases.
    ui->tabWidget->setEnabled(ui->checkBoxEnableMotion->isChecked());
    // From here on, widget edits write into the copy.
    m_bInit = true;
}

MotionSet::~MotionSet()
{
    delete ui;
}

void MotionSet::BindAxisFields()
{
    // UpdateAxisParam reads through the same tables, so an entry added here is both shown and
    // stored.
    m_doubleFields = {
        {ui->doubleSpinBoxScrew, &Class_AxisPara::Screw},
        {ui->doubleSpinBoxRadius, &Class_AxisPara::Radio},
        {ui->doubleSpinBoxReduce, &Class_AxisPara::Reduce},
        {ui->doubleSpinBoxSearchHomeHighSpd, &Class_AxisPara::HomeHVel},
        {ui->doubleSpinBoxSearchHomeHighACC, &Class_AxisPara::HomeHAcc},
        {ui->doubleSpinBoxSearchHomeLowSpd, &Class_AxisPara::HomeLVel},
        {ui->doubleSpinBoxSearchHomeLowACC, &Class_AxisPara::HomeLAcc},
        {ui->doubleSpinBoxSearchHomeBackDist, &Class_AxisPara::HomeDis},
        {ui->doubleSpinBoxHighSpd, &Class_AxisPara::PtoPMoveHVel},
        {ui->doubleSpinBoxHighACC, &Class_AxisPara::PtoPMoveHAcc},
        {ui->doubleSpinBoxLowSpd, &Class_AxisPara::PtoPMoveLVel},
        {ui->doubleSpinBoxLowACC, &Class_AxisPara::PtoPMoveLAcc},
        {ui->doubleSpinBoxMinLimit, &Class_AxisPara::LimitLeft},
        {ui->doubleSpinBoxMaxLimit, &Class_AxisPara::LimitRigh},
    };
    // HomeCNT is an int edited in a double spin box; the lambda below truncates it, e.g. 2.9
    // becomes 2.
    m_wholeFields = {{ui->doubleSpinBoxSearchHomeCnt, &Class_AxisPara::HomeCNT}};
    m_flagFields = {
        {ui->checkBoxMoveReverse, &Class_AxisPara::LeftMoveTo},
        {ui->checkBoxLimitEnable, &Class_AxisPara::LmtEnable},
        {ui->checkBoxLimitReverse, &Class_AxisPara::LmtSnsUP},
        {ui->checkBoxDriverAlarmEn, &Class_AxisPara::BalarMon},
        {ui->checkBoxDriverReverse, &Class_AxisPara::BMSnsUp},
        {ui->checkBoxPulseReverse, &Class_AxisPara::ENSSns},
        {ui->checkBoxEnableSoftLimit, &Class_AxisPara::IsSoftLimit},
    };
    m_indexFields = {
        {ui->comboBoxAxisMode, &Class_AxisPara::AxisMode},
        {ui->comboBoxAxisFeedBackMode, &Class_AxisPara::MotorMode},
        {ui->comboBoxSearchType, &Class_AxisPara::HomeMode},
    };
    m_speedBoxes = {ui->doubleSpinBoxSearchHomeHighSpd, ui->doubleSpinBoxSearchHomeLowSpd, ui->doubleSpinBoxHighSpd,
                    ui->doubleSpinBoxLowSpd};
    m_accBoxes = {ui->doubleSpinBoxSearchHomeHighACC, ui->doubleSpinBoxSearchHomeLowACC, ui->doubleSpinBoxHighACC,
                  ui->doubleSpinBoxLowACC};

    // Each lambda captures its entry by value, so the box and member pointer stay valid after the
    // loop.
    for (const DoubleField& bound : m_doubleFields)
        connect(bound.box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                [this, bound](double value) {
                    // EditedAxis is null while values are loading or no axis is selected, so the
                    // write is skipped then.
                    if (Class_AxisPara* axis = EditedAxis())
                        axis->*bound.field = value;
                });
    for (const WholeField& bound : m_wholeFields)
        connect(bound.box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                [this, bound](double value) {
                    if (Class_AxisPara* axis = EditedAxis())
                        axis->*bound.field = int(value);
                });
    for (const FlagField& bound : m_flagFields)
        connect(bound.box, &QCheckBox::stateChanged, this, [this, bound](int state) {
            if (Class_AxisPara* axis = EditedAxis()) {
                // Any nonzero state, including partially checked, stores 1.
                axis->*bound.field = state != 0 ? 1 : 0;
                // The soft-limit box and the axis mode change what else is editable, so the
                // enabling is refreshed after any flag or index edit.
                EnableDependentFields();
            }
        });
    for (const IndexField& bound : m_indexFields)
        connect(bound.box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, bound](int index) {
            if (Class_AxisPara* axis = EditedAxis()) {
                axis->*bound.field = index;
                EnableDependentFields();
            }
        });
    connect(ui->comboBoxMotorNo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (Class_AxisPara* axis = EditedAxis())
            axis->AxisNo = index + 1;
    });
    connect(ui->spinBoxPulse, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int value) {
        if (Class_AxisPara* axis = EditedAxis())
            axis->PulsePreScrew = value;
    });
    connect(ui->lineEditAxisName, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (Class_AxisPara* axis = EditedAxis())
            axis->Name = OneLine(text);
    });
}

Class_AxisPara* MotionSet::EditedAxis()
{
    const int axis = ui->comboBoxAxisNo->currentIndex();
    // Returns null while m_bInit is false, when the list selects nothing (-1), or when the index
    // is past the record array.
    if (!m_bInit || axis < 0 || axis >= Class_CardPara::AxisParaCount)
        return nullptr;
    return &m_CardPara.m_AxisPara[axis];
}

void MotionSet::SetUIText()
{
    setWindowTitle(Tr("运控设置"));
    ui->checkBoxEnableMotion->setText(Tr("使能运控"));
    ui->tabWidget->setTabText(0, Tr("轴参数设置"));
    ui->tabWidget->setTabText(1, Tr("回原点设置"));
    ui->labelAxisCnt->setText(Tr("轴数"));
    ui->labelAxisNo->setText(Tr("轴号"));
    ui->labelMaxSpd->setText(Tr("最大速度"));
    ui->labelMaxACC->setText(Tr("最大加速度"));
    ui->labelDftSpd->setText(Tr("默认速度"));
    ui->labelDftACC->setText(Tr("默认加速度"));
    ui->labelDftDelay->setText(Tr("稳定时间"));
    ui->groupBoxBasicParam->setTitle(Tr("基本参数设置"));
    ui->labelAxisName->setText(Tr("轴名称"));
    ui->labelMotorNo->setText(Tr("电机号"));
    ui->labelAxisMode->setText(Tr("轴模式"));
    ui->labelAxisFeedBackMode->setText(Tr("轴反馈模式"));
    ui->labelPulse->setText(Tr("每转脉冲数"));
    ui->labelScrew->setText(Tr("螺距"));
    ui->labelRadius->setText(Tr("半径"));
    ui->labelReduce->setText(Tr("减速比"));
    ui->groupBoxSearchHomeParam->setTitle(Tr("回原点参数"));
    ui->labelSearchHomeType->setText(Tr("回原点模式"));
    for (QLabel* label : {ui->labelSearchHomeHighSpd, ui->labelHighSpd})
        label->setText(Tr("高速速度"));
    for (QLabel* label : {ui->labelSearchHomeHighACC, ui->labelHighACC})
        label->setText(Tr("高速加速度"));
    for (QLabel* label : {ui->labelSearchHomeLowSpd, ui->labelLowSpd})
        label->setText(Tr("低速速度"));
    for (QLabel* label : {ui->labelSearchHomeLowACC, ui->labelLowACC})
        label->setText(Tr("低速加速度"));
    ui->labelSearchHomeCnt->setText(Tr("回零次数"));
    ui->labelSearchHomeBackDist->setText(Tr("返回距离"));
    ui->groupBoxPointMoveParam->setTitle(Tr("点动设置"));
    ui->checkBoxMoveReverse->setText(Tr("点动取反"));
    // The limits group has always carried the homing group's title.
    ui->groupBoxOther->setTitle(Tr("回原点参数"));
    ui->checkBoxLimitEnable->setText(Tr("限位有效"));
    ui->checkBoxLimitReverse->setText(Tr("限位取反"));
    ui->checkBoxDriverAlarmEn->setText(Tr("驱动报警有效"));
    ui->checkBoxDriverReverse->setText(Tr("驱动报警取反"));
    ui->checkBoxPulseReverse->setText(Tr("脉冲取反"));
    ui->checkBoxEnableSoftLimit->setText(Tr("启用软限位"));
    ui->labelMin->setText(Tr("左限位"));
    ui->labelMax->setText(Tr("右限位"));
    ui->pushButtonSave->setText(Tr("保存"));

    // The item order is stored as-is in AxisMode, MotorMode and HomeMode. EnableDependentFields
    // treats mode index 0 as the one without a radius.
    ui->comboBoxAxisMode->addItems({Tr("平移轴"), Tr("旋转轴")});
    for (int motor = 1; motor <= kMotorNumbers; ++motor)
        ui->comboBoxMotorNo->addItem(QString::number(motor));
    ui->comboBoxAxisFeedBackMode->addItems({Tr("内部脉冲计数"), Tr("外部编码器")});
    ui->comboBoxSearchType->addItems({Tr("以正限位为原点"), Tr("以负限位为原点"), Tr("正向HOME点"), Tr("负向HOME点"),
                                      Tr("正向Z向"), Tr("负向Z向"), Tr("正向限位后Z向"), Tr("负向限位后Z向")});

    // This uses the shared record; InitBasicParam's call to UpdateSearchHomeParam redoes the
    // enabling from the copy, which matches it at construction.
    const int used = std::min(Class_CardPara::Instance()->UsedAxisCount(), kHomingRows);
    for (int r = 0; r < kHomingRows; ++r) {
        m_vecEnableBox[r]->setText(Tr("轴") + QString::number(r + 1));
        m_vecWaitBox[r]->setText(Tr("阻塞"));
        m_vecHomeBtn[r]->setText(Tr("回原点"));
        for (QWidget* widget : QList<QWidget*>{m_vecEnableBox[r], m_vecWaitBox[r], m_vecIndexSpin[r], m_vecHomeBtn[r]})
            widget->setEnabled(r < used);
    }
    ui->checkBoxStartSearchHome->setText(Tr("开机回原点"));
    ui->pushButtonSearchHomeAll->setText(Tr("一键回原点"));
    ui->groupBox->setTitle(Tr("回原点完成信号"));
    ui->label->setText(Tr("输出位"));
    ui->label_2->setText(Tr("时间"));
}

void MotionSet::InitBasicParam()
{
    const SearchHome& home = m_CardPara.m_SearchHome;
    ui->checkBoxEnableMotion->setChecked(m_CardPara.m_EnableMove);
    // The count slot ignores this setValue because m_bInit is false; the axis list below is built
    // from AxisCount instead.
    ui->spinBoxCnt->setValue(m_CardPara.m_AxisCount);
    ui->checkBoxStartSearchHome->setChecked(home.StartSearchHome);
    ui->groupBox->setChecked(home.SearchHomeEndSignal);
    ui->checkBoxHighLeveEnable->setChecked(home.HighLevelEnable);
    ui->spinBoxEndBit->setValue(home.SearchHomeOutIndex);
    ui->spinBoxEndDelayTime->setValue(home.SearchHomeEndTime);
    // Item index equals record index: item "1" edits m_AxisPara[0].
    for (int axis = 1; axis <= AxisCount(); ++axis)
        ui->comboBoxAxisNo->addItem(QString::number(axis));
    if (ui->comboBoxAxisNo->count() > 0)
        ui->comboBoxAxisNo->setCurrentIndex(0);
    // The delay is an int shown in a double box.
    ui->doubleSpinBoxDftDelay->setValue(m_CardPara.m_AXISDELAY);
    UpdateSearchHomeParam();
    // The homing rows load before the axis fields; UpdateAxisParam also caps the speed boxes to
    // the loaded top values.
    UpdateAxisParam();
}

bool MotionSet::UpdateAxisParam()
{
    // The widgets' change signals would otherwise write the values being shown back into the copy,
    // and write them into the wrong axis mid-load.
    m_bInit = false;
    ui->doubleSpinBoxMaxSpd->setValue(m_CardPara.m_MaxVel);
    ui->doubleSpinBoxMaxACC->setValue(m_CardPara.m_MaxAcc);
    ui->doubleSpinBoxDftSpd->setMaximum(m_CardPara.m_MaxVel);
    ui->doubleSpinBoxDftAcc->setMaximum(m_CardPara.m_MaxAcc);
    // The record is capped as well as the box, so both agree: with a top of 200 and a default of
    // 250, both become 200.
    m_CardPara.m_DefaultSpd = std::min(m_CardPara.m_DefaultSpd, m_CardPara.m_MaxVel);
    m_CardPara.m_DefaultACC = std::min(m_CardPara.m_DefaultACC, m_CardPara.m_MaxAcc);
    ui->doubleSpinBoxDftSpd->setValue(m_CardPara.m_DefaultSpd);
    ui->doubleSpinBoxDftAcc->setValue(m_CardPara.m_DefaultACC);
    // The caps go on before the axis values load, so a stored speed above the top shows clamped
    // while the record keeps its value until the top speed is edited.
    for (QDoubleSpinBox* box : m_speedBoxes)
        box->setMaximum(m_CardPara.m_MaxVel);
    for (QDoubleSpinBox* box : m_accBoxes)
        box->setMaximum(m_CardPara.m_MaxAcc);

    const int a = ui->comboBoxAxisNo->currentIndex();
    if (a >= 0 && a < Class_CardPara::AxisParaCount) {
        const Class_AxisPara& axis = m_CardPara.m_AxisPara[a];
        ui->lineEditAxisName->setText(axis.Name);
        // A motor number outside the list selects nothing.
        ui->comboBoxMotorNo->setCurrentIndex(axis.AxisNo >= 1 && axis.AxisNo <= kMotorNumbers ? axis.AxisNo - 1 : -1);
        ui->spinBoxPulse->setValue(axis.PulsePreScrew);
        for (const DoubleField& bound : m_doubleFields)
            bound.box->setValue(axis.*bound.field);
        for (const WholeField& bound : m_wholeFields)
            bound.box->setValue(axis.*bound.field);
        for (const IndexField& bound : m_indexFields)
            bound.box->setCurrentIndex(axis.*bound.field);
        // The loop checks any nonzero value, and the line after narrows LeftMoveTo, so -1 ends up
        // unchecked.
        for (const FlagField& bound : m_flagFields)
            bound.box->setChecked(axis.*bound.field != 0);
        // The jog reversal counts as set only when positive.
        ui->checkBoxMoveReverse->setChecked(axis.LeftMoveTo > 0);
    }
    // Runs even when no axis is selected, so the enabling always follows the boxes' current
    // states.
    EnableDependentFields();
    m_bInit = true;
    // Always true; callers gain nothing from the result.
    return true;
}

void MotionSet::EnableDependentFields()
{
    const bool softLimits = ui->checkBoxEnableSoftLimit->isChecked();
    ui->doubleSpinBoxMinLimit->setEnabled(softLimits);
    ui->doubleSpinBoxMaxLimit->setEnabled(softLimits);
    ui->doubleSpinBoxRadius->setEnabled(ui->comboBoxAxisMode->currentIndex() != 0);
}

void MotionSet::on_comboBoxAxisNo_currentIndexChanged(int index)
{
    // Switching axes reloads every field. The addItem calls in InitBasicParam come while m_bInit
    // is false and are ignored.
    Q_UNUSED(index)
    if (m_bInit)
        UpdateAxisParam();
}

void MotionSet::on_spinBoxCnt_valueChanged(int count)
{
    if (!m_bInit)
        return;
    const int selected = ui->comboBoxAxisNo->currentIndex();
    const int listed = ui->comboBoxAxisNo->count();
    // Unchanged counts return early, so the record and homing rows are left untouched.
    if (count == listed)
        return;
    // addItem keeps the current selection unless the list was empty; then the first item is
    // selected, which reloads that axis.
    for (int axis = listed + 1; axis <= count; ++axis)
        ui->comboBoxAxisNo->addItem(QString::number(axis));
    for (int n = listed; n > count; --n) {
        ui->comboBoxAxisNo->removeItem(ui->comboBoxAxisNo->count() - 1);
        // count <= selected means the selected axis was among those removed, e.g. a selection at
        // index 3 (axis 4) with a new count of 3, so the list returns to the first axis.
        if (count <= selected)
            ui->comboBoxAxisNo->setCurrentIndex(0);
    }
    // The count is stored after the list has changed; the homing rows are then re-enabled from the
    // updated copy.
    m_CardPara.m_AxisCount = count;
    UpdateSearchHomeParam();
}

// Values are only lowered, never raised back: lowering the top from 200 to 100 turns a HomeHVel of
// 150 into 100, and raising it to 200 again leaves 100.
void MotionSet::LimitSpeeds(double maxVel)
{
    for (QDoubleSpinBox* box : m_speedBoxes)
        box->setMaximum(maxVel);
    ui->doubleSpinBoxDftSpd->setMaximum(maxVel);
    m_CardPara.m_DefaultSpd = std::min(m_CardPara.m_DefaultSpd, maxVel);
    // Records at or beyond AxisCount() keep their speeds, even above the new top.
    for (int n = 0; n < AxisCount(); ++n) {
        Class_AxisPara& axis = m_CardPara.m_AxisPara[n];
        for (double Class_AxisPara::*speed : {&Class_AxisPara::HomeHVel, &Class_AxisPara::HomeLVel,
                                              &Class_AxisPara::PtoPMoveHVel, &Class_AxisPara::PtoPMoveLVel})
            axis.*speed = std::min(axis.*speed, maxVel);
    }
}

void MotionSet::LimitAccelerations(double maxAcc)
{
    for (QDoubleSpinBox* box : m_accBoxes)
        box->setMaximum(maxAcc);
    ui->doubleSpinBoxDftAcc->setMaximum(maxAcc);
    m_CardPara.m_DefaultACC = std::min(m_CardPara.m_DefaultACC, maxAcc);
    for (int n = 0; n < AxisCount(); ++n) {
        Class_AxisPara& axis = m_CardPara.m_AxisPara[n];
        for (double Class_AxisPara::*acc : {&Class_AxisPara::HomeHAcc, &Class_AxisPara::HomeLAcc,
                                            &Class_AxisPara::PtoPMoveHAcc, &Class_AxisPara::PtoPMoveLAcc})
            axis.*acc = std::min(axis.*acc, maxAcc);
    }
}

void MotionSet::on_doubleSpinBoxMaxSpd_valueChanged(double value)
{
    if (!m_bInit)
        return;
    // The record is set before the limits run, so the top itself is saved even when nothing needs
    // capping.
    m_CardPara.m_MaxVel = value;
    LimitSpeeds(value);
}

void MotionSet::on_doubleSpinBoxMaxACC_valueChanged(double value)
{
    if (!m_bInit)
        return;
    m_CardPara.m_MaxAcc = value;
    LimitAccelerations(value);
}

void MotionSet::on_doubleSpinBoxDftSpd_valueChanged(double value)
{
    // The box's maximum is the top speed, so the stored default cannot exceed it from here.
    if (m_bInit)
        m_CardPara.m_DefaultSpd = value;
}

void MotionSet::on_doubleSpinBoxDftAcc_valueChanged(double value)
{
    if (m_bInit)
        m_CardPara.m_DefaultACC = value;
}

void MotionSet::on_doubleSpinBoxDftDelay_valueChanged(double value)
{
    // The fraction is dropped: 2.7 stores 2.
    if (m_bInit)
        m_CardPara.m_AXISDELAY = int(value);
}

void MotionSet::on_checkBoxEnableMotion_stateChanged(int state)
{
    m_CardPara.m_EnableMove = state != 0;
    // There is no m_bInit guard, so this also runs during construction; the tab follows the box at
    // every change.
    ui->tabWidget->setEnabled(state != 0);
}

void MotionSet::on_pushButtonSave_clicked()
{
    // The copy is written first: the jog panel, the motion facade and new
    // motion steps use the shared record at once, so it takes the values only
    // once the axis file (and so the card) holds them; the dialog keeps its
    // copy for the next "保存".
    if (!m_CardPara.SaveParaData()) {
        // On failure the shared record is not assigned; the copy keeps the edits, so pressing save
        // again retries.
        MachineBox::ShowSaveFailed({QStringLiteral("Card1AxisPara.ini")}, this);
        return;
    }
    *Class_CardPara::Instance() = m_CardPara;
}

// --- the homing tab ---

void MotionSet::UpdateSearchHomeParam()
{
    // Rows beyond the used axes are disabled but still show their stored values. Once m_bInit is
    // true, these setters fire the row slots, which write the same values back.
    const SearchHome& home = m_CardPara.m_SearchHome;
    const int used = std::min(AxisCount(), kHomingRows);
    for (int r = 0; r < kHomingRows; ++r) {
        for (QWidget* widget : QList<QWidget*>{m_vecEnableBox[r], m_vecWaitBox[r], m_vecIndexSpin[r], m_vecHomeBtn[r]})
            widget->setEnabled(r < used);
    }
    for (int r = 0; r < kHomingRows; ++r) {
        m_vecEnableBox[r]->setChecked(home.EnableSearchHome[r]);
        m_vecWaitBox[r]->setChecked(home.WaitSearchHome[r]);
        m_vecIndexSpin[r]->setValue(home.SearchHomeIndex[r]);
    }
}

template <class T>
int MotionSet::RowOf(const QVector<T*>& row) const
{
    // indexOf gives -1 when the sender is not in the vector or there is no sender, e.g. on a
    // direct call.
    return row.indexOf(qobject_cast<T*>(sender()));
}

void MotionSet::SearchHomeEnable(int state)
{
    const int r = RowOf(m_vecEnableBox);
    // The setChecked calls of the initial load arrive while m_bInit is false and are ignored.
    if (m_bInit && r >= 0)
        m_CardPara.m_SearchHome.EnableSearchHome[r] = state != 0;
}

void MotionSet::WaitSearchHome(int state)
{
    const int r = RowOf(m_vecWaitBox);
    if (m_bInit && r >= 0)
        m_CardPara.m_SearchHome.WaitSearchHome[r] = state != 0;
}

void MotionSet::SearchHomeIndexChanged(int value)
{
    const int r = RowOf(m_vecIndexSpin);
    if (m_bInit && r >= 0)
        m_CardPara.m_SearchHome.SearchHomeIndex[r] = value;
}

void MotionSet::SearchHomeClicked()
{
    const int r = RowOf(m_vecHomeBtn);
    if (r < 0)
        return;
    // The row's enable flag does not matter: the operator asked for this axis.
    AxisMoveStruct request;
    // The row is the zero-based axis record index, the same as the axis list's index.
    request.axis = r;
    request.bHome = true;
    request.bWait = true;
    request.order = 0;
    QVector<AxisMoveStruct> requests{request};
    WaitAxisStop::SearchHome(requests, &m_CardPara, this);
}

void MotionSet::on_pushButtonSearchHomeAll_clicked()
{
    const SearchHome& home = m_CardPara.m_SearchHome;
    QVector<AxisMoveStruct> requests;
    // Rows past the used axes are skipped even when their enable flag is set; enabled rows go in
    // row order, each with its own wait flag and order.
    for (int r = 0; r < std::min(AxisCount(), kHomingRows); ++r) {
        if (!home.EnableSearchHome[r])
            continue;
        AxisMoveStruct request;
        request.axis = r;
        request.bHome = true;
        request.bWait = home.WaitSearchHome[r];
        request.order = home.SearchHomeIndex[r];
        requests << request;
    }
    WaitAxisStop::SearchHome(requests, &m_CardPara, this);
}

void MotionSet::on_groupBox_clicked()
{
    // clicked fires only on the operator's click, not on the setChecked in InitBasicParam.
    if (m_bInit)
        m_CardPara.m_SearchHome.SearchHomeEndSignal = ui->groupBox->isChecked();
}

void MotionSet::on_spinBoxEndBit_valueChanged(int value)
{
    if (m_bInit)
        m_CardPara.m_SearchHome.SearchHomeOutIndex = value;
}

void MotionSet::on_spinBoxEndDelayTime_valueChanged(int value)
{
    if (m_bInit)
        m_CardPara.m_SearchHome.SearchHomeEndTime = value;
}

void MotionSet::on_checkBoxHighLeveEnable_stateChanged(int state)
{
    if (m_bInit)
        m_CardPara.m_SearchHome.HighLevelEnable = state != 0;
}

void MotionSet::on_checkBoxStartSearchHome_stateChanged(int state)
{
    // Like the other homing settings, this reaches the shared record only when saved.
    if (m_bInit)
        m_CardPara.m_SearchHome.StartSearchHome = state != 0;
}
