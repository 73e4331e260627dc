/*
 * Picks the firmware file extension and server folder from the board type GetCMType reports,
 * builds file URLs under the configured update server, and defines the download limits for the
 * list, signature and image files.
 */
#include "FirmwareSource.h"

#include "BoardType.h"
#include "SystemParam.h"
#include "UpdateSignature.h"

const BoundedDownload::Limits FirmwareSource::kListLimits{64 * 1024, 10000, 0};
const BoundedDownload::Limits FirmwareSource::kSignatureLimits{UpdateSignature::kMaxSignatureBytes, 10000, 0};
// The image's byte cap is the whole firmware area: 256 pages of 2048 bytes, or 524288 bytes.
const BoundedDownload::Limits FirmwareSource::kImageLimits{kMaxImageBytes, 120000, 30000};

QString FirmwareSource::Extension()
{
    return GetCMType() == 1 ? QStringLiteral(".tqbin") : QStringLiteral(".rktqbin");
}

QString FirmwareSource::ServerFolder()
{
    return GetCMType() == 1 ? QString::fromUtf8("/resource/嵌入式资料/update/")
                            : QString::fromUtf8("/resource/嵌入式资料/update/rivo/");
}

QUrl FirmwareSource::ServerFile(const QString& name)
{
    return BoundedDownload::FileUrl(SystemParam::Instance()->GetUpdateServer(), ServerFolder(), name);
}
