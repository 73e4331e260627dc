/*
 * run fetches the image and its signature, verifies the signature over those exact bytes, and only
 * then writes them to flash. The first step that fails sets the result, which is logged with the
 * path and emitted through downLoadFinish. A "Web:" path names a file on the firmware server; any
 * other path names a local file, whose signature ReadSignatureFile takes from that path.
 */
#include "DownloadThread.h"

#include "BoundedDownload.h"
#include "FirmwareSource.h"
#include "MarkLog.h"
#include "TQMarkCardLib.h"
#include "UpdateSignature.h"

#include <QFile>

const QString DownloadThread::kWebPrefix = QStringLiteral("Web:");

namespace {
// A local image is read only when it fits the firmware area; read whole,
// a file that shrinks or grows meanwhile shows as the wrong size.
bool ReadLocalImage(const QString& path, QByteArray& image)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > FirmwareSource::kMaxImageBytes)
        return false;
    image = file.read(FirmwareSource::kMaxImageBytes + 1);
    return image.size() == file.size();
}
}

void DownloadThread::run()
{
    QByteArray image;
    QByteArray signature;
    Result result = Written;
    if (!Fetch(image, signature))
        result = Failed;
    else if (!UpdateSignature::Verify(image, signature))
        result = SignatureInvalid;
    else if (!WriteToFlash(image))
        result = Failed;
    if (result != Written)
        MarkLog::Instance()->ShowNote_Error(QStringLiteral("Firmware update of %1 failed (%2)").arg(m_strPath).arg(result));
    emit downLoadFinish(result);
}

bool DownloadThread::Fetch(QByteArray& image, QByteArray& signature) const
{
    if (m_strPath.startsWith(kWebPrefix)) {
        // "Web:fw.bin" fetches the server file fw.bin and then fw.bin.sig, each under its own
        // limits.
        const QString name = m_strPath.mid(kWebPrefix.size());
        if (BoundedDownload::Get(FirmwareSource::ServerFile(name), FirmwareSource::kImageLimits, image)
                != BoundedDownload::Ok
            || image.isEmpty())
            return false;
        // A missing signature leaves it empty, which verifies nothing.
        BoundedDownload::Get(FirmwareSource::ServerFile(name + QStringLiteral(".sig")),
                             FirmwareSource::kSignatureLimits, signature);
        return true;
    }
    if (!ReadLocalImage(m_strPath, image) || image.isEmpty())
        return false;
    signature = UpdateSignature::ReadSignatureFile(m_strPath);
    return true;
}

bool DownloadThread::WriteToFlash(const QByteArray& image)
{
    const unsigned int start = PAEG_MCS2;
    const bool nand = start == kNandFirmwarePage;
    const int size = image.size();
    const auto* data = reinterpret_cast<const unsigned char*>(image.constData());
    // With pages of P bytes and an image of 2.5 P, three writes of P, P and 0.5 P go out: at
    // start, start+1 and start+2 on NAND, and at start, start+P and start+2P otherwise. Fetch
    // never passes on an empty image, so size is above 0 for the progress share.
    for (int offset = 0, page = 0; offset < size; ++page) {
        const int length = qMin(FirmwareSource::kPageBytes, size - offset);
        const unsigned int address = nand ? start + unsigned(page) : start + unsigned(offset);
        if (TQ_FlashWriteAddr(address, data + offset, length) != 0)
            return false;
        offset += length;
        emit updateProcess(double(offset) / size);
    }
    TQ_ResetCardFlash();
    return true;
}
