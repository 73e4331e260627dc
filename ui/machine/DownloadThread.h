#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

// Writes one firmware image into the card's flash: reads the local file or
// downloads the server file ("Web:" and its name) once into memory, checks
// its size and its maker's signature over exactly those bytes, writes them
// page by page from PAEG_MCS2 on and resets the card flash after the last
// page. Nothing is written unless every check passed.
class DownloadThread : public QThread
{
    Q_OBJECT
public:
    enum Result : int {
        Written = 0,
        // No image, an empty or oversized one, a failed download or a page
        // the card refused (pages before it stay written, no reset).
        Failed = 1,
        // The signature is missing or does not fit the image, or no key.
        SignatureInvalid = 2,
    };
    // PAEG_MCS2 holds this page number on cards with NAND flash, which take
    // one page number per page; otherwise it is a byte address.
    static const unsigned int kNandFirmwarePage = 121856;
    static const QString kWebPrefix;

    // For the next run; set while the worker does not run.
    void SetFilePath(const QString& path) { m_strPath = path; }

signals:
    // The share of the image written so far, after each page.
    void updateProcess(double share);
    void downLoadFinish(int result);

protected:
    void run() override;

private:
    // The image, whole and within the firmware area, and its signature
    // (empty when there is none); false when there is no such image.
    bool Fetch(QByteArray& image, QByteArray& signature) const;
    bool WriteToFlash(const QByteArray& image);

    QString m_strPath;
};
