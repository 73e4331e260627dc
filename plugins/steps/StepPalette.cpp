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
void Append(QVector<MarkToolBaseInfo*>& palette, const char* name, const char* className, const char* icon)
{
    auto* entry = new MarkToolBaseInfo;
    entry->SetToolName(QString::fromUtf8(name));
    entry->SetToolDesc(QString::fromUtf8(name));
    entry->SetClassName(QString::fromLatin1(className));
    entry->SetIcon(QIcon(QString::fromLatin1(icon)));
    palette.append(entry);
}

bool OffersCamera(const SystemParam* settings)
{
    if (!settings)
        return false;
    const int mode = settings->GetWorkMode();
    return mode == 0 || (mode >= 2 && settings->EnableCcdTool());
}
}

void AppendStepPalette(QVector<MarkToolBaseInfo*>& palette)
{
    const SystemParam* settings = SystemParam::Instance();
    const bool motion = Class_CardPara::Instance()->m_EnableMove;
    Append(palette, "输出", "MarkToolOutput", ":/Steppel/Res/12IOout.bmp");
    Append(palette, "输入", "MarkToolInput", ":/Steppel/Res/13WaitInput.bmp");
    Append(palette, "延时", "MarkToolDelay", ":/Steppel/Res/14delay.bmp");
    if (OffersCamera(settings))
        Append(palette, "CCD", "MarkToolCCD", ":/Steppel/Res/11CCD.bmp");
    Append(palette, "游标", "MarkToolCursor", ":/Steppel/Res/15Nonius.bmp");
    Append(palette, "跳转游标", "MarkToolJumpCursor", ":/Steppel/Res/15Nonius01.bmp");
    if (motion) {
        Append(palette, "平台运动", "MarkToolMotion", ":/Steppel/Res/17PMove.bmp");
        Append(palette, "设轴位置", "MarkToolSetMotionPos", ":/Steppel/Res/17PMove01.bmp");
    }
}

IMarkToolBase* CreateStepTool(const QString& className)
{
    if (className == QLatin1String("MarkToolOutput"))
        return new MarkToolOutput;
    if (className == QLatin1String("MarkToolInput"))
        return new MarkToolInput;
    if (className == QLatin1String("MarkToolCursor"))
        return new MarkToolCursor;
    if (className == QLatin1String("MarkToolJumpCursor"))
        return new MarkToolJumCursor;
    if (className == QLatin1String("MarkToolDelay"))
        return new MarkToolDelay;
    if (className == QLatin1String("MarkToolMotion"))
        return new MarkToolMotion;
    if (className == QLatin1String("MarkToolSetMotionPos"))
        return new MarkToolSetMotionPos;
    if (className == QLatin1String("MarkToolCCD"))
        return new MarkToolCCD;
    return nullptr;
}
