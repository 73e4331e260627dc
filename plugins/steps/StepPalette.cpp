/*
 * Table-driven registry of the machine steps. One array gives each step's class name, label, icon,
 * offering condition and factory, and both functions below walk it in order. The palette skips
 * camera and motion rows according to the settings at call time. CreateStepTool ignores the
 * condition, so any listed class can be built by name.
 */
#include "StepPalette.h"

#include "Class_CardPara.h"
#include "MarkToolBaseInfo.h"
#include "MarkToolCCD.h"
#include "MarkToolCursor.h"
#include "MarkToolDelay.h"
#include "MarkToolInput.h"
#include "MarkToolMotion.h"
#include "MarkToolOutput.h"
#include "MarkToolSetMotionPos.h"
#include "SystemParam.h"

#include <QIcon>

namespace {
// Always rows are listed unconditionally; the other two depend on the camera and motion settings
// read when the palette is built.
enum class Offered { Always, WithCamera, WithMotion };

struct StepKind
{
    const char* className;
    const char* toolName;
    const char* icon;
    Offered offered;
    // One function pointer per kind, filled by the Make template, so a new step needs only one
    // table row here.
    IMarkToolBase* (*make)();
};

template <class Step>
IMarkToolBase* Make()
{
    return new Step;
}

// In palette order.
const StepKind kSteps[] = {
    {"MarkToolOutput", "输出", ":/Steppel/Res/12IOout.bmp", Offered::Always, &Make<MarkToolOutput>},
    {"MarkToolInput", "输入", ":/Steppel/Res/13WaitInput.bmp", Offered::Always, &Make<MarkToolInput>},
    {"MarkToolDelay", "延时", ":/Steppel/Res/14delay.bmp", Offered::Always, &Make<MarkToolDelay>},
    {"MarkToolCCD", "CCD", ":/Steppel/Res/11CCD.bmp", Offered::WithCamera, &Make<MarkToolCCD>},
    {"MarkToolCursor", "游标", ":/Steppel/Res/15Nonius.bmp", Offered::Always, &Make<MarkToolCursor>},
    {"MarkToolJumpCursor", "跳转游标", ":/Steppel/Res/15Nonius01.bmp", Offered::Always, &Make<MarkToolJumCursor>},
    {"MarkToolMotion", "平台运动", ":/Steppel/Res/17PMove.bmp", Offered::WithMotion, &Make<MarkToolMotion>},
    {"MarkToolSetMotionPos", "设轴位置", ":/Steppel/Res/17PMove01.bmp", Offered::WithMotion,
     &Make<MarkToolSetMotionPos>},
};

// The camera step in the marking mode, and in the custom and
// central-control modes while the camera switch is on.
bool OffersCamera(const SystemParam* settings)
{
    if (!settings)
        return false;
    const int mode = settings->GetWorkMode();
    // Mode 0 offers the camera whatever the switch says, mode 1 never does, and mode 2 and above
    // only with the switch on. For example, mode 3 with the switch off gives false.
    return mode == 0 || (mode >= 2 && settings->EnableCcdTool());
}
}

void AppendStepPalette(QVector<MarkToolBaseInfo*>& palette)
{
    const bool camera = OffersCamera(SystemParam::Instance());
    // Read once per call, so a later change to motion settings shows only in a palette built
    // afterwards.
    const bool motion = Class_CardPara::Instance()->m_EnableMove;
    for (const StepKind& step : kSteps) {
        if ((step.offered == Offered::WithCamera && !camera) || (step.offered == Offered::WithMotion && !motion))
            continue;
        auto* entry = new MarkToolBaseInfo;
        entry->SetToolName(QString::fromUtf8(step.toolName));
        // The label also serves as the description.
        entry->SetToolDesc(QString::fromUtf8(step.toolName));
        entry->SetClassName(QString::fromLatin1(step.className));
        entry->SetIcon(QIcon(QString::fromLatin1(step.icon)));
        palette.append(entry);
    }
}

IMarkToolBase* CreateStepTool(const QString& className)
{
    for (const StepKind& step : kSteps) {
        // An exact, case-sensitive match against the Latin-1 class name; the first matching row
        // wins.
        if (className == QLatin1String(step.className))
            return step.make();
    }
    return nullptr;
}
