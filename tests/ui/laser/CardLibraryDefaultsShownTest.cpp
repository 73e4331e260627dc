// With a key of the card settings missing, the laser windows show what the
// card library then uses (the table the card library's tests check), so an
// untouched confirm, which leaves the key missing, leaves no mismatch.

#include "../../cardadapter/CardOnSimFixture.h"
#include "../../cardlib/CardLibraryDefaults.h"

#include "CardMirrorStatus.h"
#include "LaserDialogRules.h"
#include "LaserParamSet.h"
#include "LaserSelect.h"
#include "LaserSettings.h"
#include "MarkCardInstance.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>

using LaserDialogRules::Child;

namespace {

struct Shown {
    const char* key; // group/key of the card settings
    // Keys the window's view depends on: "group/key", value.
    std::vector<std::pair<const char*, const char*>> context;
    // Opens the window and reads what it shows, in the key's terms.
    std::function<double()> read;
};

const std::pair<const char*, const char*> kYlr{"LASER/LASER_TYPE", "1"};
const std::pair<const char*, const char*> kFibre{"LASER/LASER_TYPE", "2"};

// A widget of the laser host settings, read as a number.
double HostSettings(const char* path)
{
    LaserParamSet window;
    QWidget* widget = Child<QWidget>(&window, path);
    if (auto* box = qobject_cast<QSpinBox*>(widget))
        return box->value();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentIndex();
    if (auto* check = qobject_cast<QAbstractButton*>(widget))
        return check->isChecked() ? 1 : 0;
    return -1;
}

// The laser type the selection shows, by the card library's code.
double ChosenLaserCode()
{
    LaserSelect window;
    const int codes[] = {2, 1, 0, 3, 4, 1}; // FILBER, YLR, YAG, SPI, EP, YLM
    const int index = Child<QComboBox>(&window, "comboBoxLaserType")->currentIndex();
    return index >= 0 && index < 6 ? codes[index] : -1;
}

double ChosenFibreType()
{
    LaserSelect window;
    const char* const radios[] = {"radioButtonIPG20W", "radioButtonMOPA", "radioButtonYLPN", "radioButtonAPD"};
    for (int n = 0; n < 4; ++n) {
        if (Child<QRadioButton>(&window, radios[n])->isChecked())
            return n;
    }
    return -1;
}

double AlarmTime()
{
    CardMirrorStatus window;
    return Child<QSpinBox>(&window, "spinBox")->value();
}

const std::vector<Shown>& Rows()
{
    static const std::vector<Shown> rows = {
        {"LASER/LASER_TYPE", {}, ChosenLaserCode},
        {"LASER/LASER_IPG100W_TYPE", {}, ChosenFibreType},
        {"LASER/VKN_TYPE", {}, [] { return HostSettings("comboBoxLaserSpectral"); }},
        {"LASER/bLockLaserAllow", {}, [] { return HostSettings("checkBoxEnableLock"); }},
        {"LASER/nLockLaserSwitchIO", {}, [] { return HostSettings("spinBoxLockIndex"); }},
        {"LASER/ChangeWaveNoDelay_ms", {}, [] { return HostSettings("groupBoxCommonParam/spinBox"); }},
        {"Main/MarkEndResetDaToZero", {kYlr}, [] { return HostSettings("checkBoxDAZero"); }},
        {"FIBER/MarkEndResetDaToZero", {kFibre}, [] { return HostSettings("checkBoxDAZero"); }},
        {"LASER/bYLS", {kYlr}, [] { return HostSettings("LaserParamYLR/comboBox"); }},
        {"LASER/TopSoftWareControlYlrEnable", {kYlr},
         [] { return HostSettings("LaserParamYLR/radioButtonStartOpen"); }},
        {"LASER/TopSoftWareControlYlrEnable", {kFibre},
         [] { return HostSettings("LaserParamFilber/checkBoxBootEnable"); }},
        {"LASER/YLRReadyAfterEnableMS", {kYlr}, [] { return HostSettings("LaserParamYLR/spinBoxOutDelay"); }},
        {"LASER/nPrrBeforeMoPaUS", {kFibre}, [] { return HostSettings("LaserParamFilber/spinBox"); }},
        {"HARDWARE/OverTimeAlarm", {}, AlarmTime},
    };
    return rows;
}

class CardLibraryDefaultsShown : public CardOnSimFixture
{
protected:
    void SetUp() override
    {
        CardOnSimFixture::SetUp();
        MarkCardInstance::SetMarkCardInstance(card.get());
    }
    void TearDown() override
    {
        MarkCardInstance::SetMarkCardInstance(nullptr);
        ForgetLaserSettings();
        CardOnSimFixture::TearDown();
    }

    // The shipped settings with the context, without the key, read anew by
    // every settings object the windows show.
    void StoreWithout(const Shown& row)
    {
        Env().ResetFiles();
        for (const auto& given : row.context) {
            const QStringList name = QString::fromLatin1(given.first).split(QLatin1Char('/'));
            Env().SetKey(name[0], name[1], QString::fromLatin1(given.second));
        }
        const QStringList name = QString::fromLatin1(row.key).split(QLatin1Char('/'));
        Env().RemoveKey(name[0], name[1]);
        ForgetLaserSettings();
        SystemParam::Init();
        MarkingMParam_TQ::Instance()->InitParaData();
    }
};

TEST_F(CardLibraryDefaultsShown, AMissingKeyShowsWhatTheCardLibraryUses)
{
    for (const Shown& row : Rows()) {
        SCOPED_TRACE(row.key);
        StoreWithout(row);
        EXPECT_EQ(row.read(), CardLibraryMissing(QString::fromLatin1(row.key)));
    }
}

}
