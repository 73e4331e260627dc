/*
 * Answers the text tool's bar-code queries from two static tables filled by InitBarCodeManager,
 * and turns a text into polygons. GenBarCode rejects types outside QR Code to Data Matrix.
 * GenQRCode then picks the zint wrapper by type, converts the returned module matrix into geometry
 * according to the stored mode, and releases the matrix. Failures reach the caller only through
 * the err buffer.
 */
#include "BarCodeManager.h"

#include "BarCodeSymbols.h"
#include "LanguageManager.h"

#include <cstring>

// The symbol types whose settings offer an ECI choice; Micro QR is left out because its wrapper
// always encodes raw bytes.
QSet<int> BarCodeManager::g_SupportEncoding;
QMap<int, QString> BarCodeManager::g_Encodings;

namespace {
const int kErrorBytes = 128;

// The qualified call resolves to the const char* overload, which clears the 128-byte buffer and
// cuts the UTF-8 text on a character boundary.
void CopyErrorText(char* err, const QString& text)
{
    ::CopyErrorText(err, text.toUtf8().constData());
}
}

void BarCodeManager::InitBarCodeManager()
{
    g_SupportEncoding = {MarkBarCodeType_QR, MarkBarCodeType_DataMatrix};
    // Keys are ECI numbers handed to zint unchanged. Only key 0 has a translated name, taken from
    // the language that is current when this runs.
    g_Encodings = {
        {0, LanguageManager::GetLanText("Auto")},
        {3, QStringLiteral("ISO 8859-1 Latin-1")},
        {4, QStringLiteral("ISO 8859-2 Latin-2")},
        {5, QStringLiteral("ISO 8859-3 Latin-3")},
        {6, QStringLiteral("ISO 8859-4 Latin-4")},
        {7, QStringLiteral("ISO 8859-5 Cyrillic")},
        {8, QStringLiteral("ISO 8859-6 Arabic")},
        {9, QStringLiteral("ISO 8859-7 Greek")},
        {10, QStringLiteral("ISO 8859-8 Hebrew")},
        {11, QStringLiteral("ISO 8859-9 Turkish")},
        {12, QStringLiteral("ISO 8859-10 Nordic")},
        {13, QStringLiteral("ISO 8859-11 Thai")},
        {15, QStringLiteral("ISO 8859-13 Baltic")},
        {16, QStringLiteral("ISO 8859-14 Celtic")},
        {17, QStringLiteral("ISO 8859-15 Latin-9")},
        {18, QStringLiteral("ISO 8859-16 Latin-10")},
        {20, QStringLiteral("Shift JIS")},
        {21, QStringLiteral("Windows 1250 - Latin 2")},
        {22, QStringLiteral("Windows 1251 - Cyrillic")},
        {23, QStringLiteral("Windows 1252 - Latin 1")},
        {24, QStringLiteral("Windows 1256 - Arabic")},
        {25, QStringLiteral("UTF-16BE")},
        {26, QStringLiteral("UTF-8")},
        {27, QStringLiteral("ASCII (ISO 646 IRV)")},
        {28, QStringLiteral("Big5 (Taiwan)")},
        {29, QStringLiteral("GB_2312")},
        {30, QStringLiteral("Korean EUC-KR")},
        {31, QStringLiteral("GBK")},
        {32, QStringLiteral("GB_18030")},
        {33, QStringLiteral("UTF-16LE")},
        {34, QStringLiteral("UTF-32BE")},
        {35, QStringLiteral("UTF-32LE")},
        {170, QStringLiteral("ISO 646 Invariant")},
        {899, QStringLiteral("8-bit binary data")},
    };
}

QMap<int, QString> BarCodeManager::GetEncodings()
{
    return g_Encodings;
}

bool BarCodeManager::BarCodeHasEncoding(MarkBarCodeType type)
{
    return g_SupportEncoding.contains(type);
}

bool BarCodeManager::BarCodeHasMarkMode(MarkBarCodeType)
{
    return true;
}

bool BarCodeManager::BarCodeCanInvert(MarkBarCodeType)
{
    return true;
}

QVector<QString> BarCodeManager::GetEnableBarCodes()
{
    return {QStringLiteral("QRCODE"), QStringLiteral("MircroQRCODE"), QStringLiteral("DATAMATRIX")};
}

int BarCodeManager::GenBarCode(QString text, BarCodeParam param, int& version,
                               QVector<QVector<QPointF>>& polys, char* err)
{
    // Cleared first, so an empty buffer means success even on paths that never write an error.
    std::memset(err, 0, kErrorBytes);
    // With the types numbered 0 to 2, this lets QR Code, Micro QR and Data Matrix through.
    if (param.m_Type < MarkBarCodeType_QR || param.m_Type > MarkBarCodeType_DataMatrix) {
        CopyErrorText(err, LanguageManager::GetLanText("Unsupport BarCode"));
        return -1;
    }
    // The result of GenQRCode is ignored; polys and err carry the outcome.
    GenQRCode(text, param, version, polys, err);
    return -1;
}

int BarCodeManager::GenQRCode(QString text, BarCodeParam param, int& version,
                              QVector<QVector<QPointF>>& polys, char* err)
{
    // zint measures the data up to its first zero byte.
    QByteArray data = text.toUtf8();
    // Example: a text of A, B, a zero character and C gives four bytes, and the truncation keeps
    // only the two that zint would read.
    data.truncate(int(std::strlen(data.constData())));
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    int** matrix = nullptr;
    int rows = 0;
    int columns = 0;
    switch (param.m_Type) {
    case MarkBarCodeType_QR:
        // The version is preset here. The QR Code and Data Matrix wrappers overwrite it with the
        // size zint picked, so 0 (automatic) comes back as a real size.
        version = param.m_QRVersion;
        ::GenQRCode(bytes, version, param.m_QRLevel, param.m_Eci, -1, matrix, rows, columns, err);
        break;
    case MarkBarCodeType_MicroQR:
        version = param.m_MQRVersion;
        GenMicroQR(bytes, param.m_MQRVersion, param.m_MQRLevel, 0, matrix, rows, columns, err);
        break;
    default:
        version = param.m_DMSize;
        GenDMCode(bytes, version, param.m_Eci, 0, matrix, rows, columns, err);
        break;
    }
    // The wrappers leave matrix null on failure, with zint's text already in err, so geometry is
    // built only after a successful encoding.
    if (matrix) {
        const char* unusable =
            param.m_Mode == BarCodeMode_Normal
                ? GetPolyFrmData(matrix, rows, columns, polys, 1, float(param.m_ModuleWidth))
                : GetPolyFrmData(matrix, rows, columns, BarCodeMode(param.m_Mode),
                                 float(param.m_ModuleWidth), float(param.m_DotSize), polys);
        // A returned language key means polys stayed empty; its translation replaces the text in
        // err.
        if (unusable)
            CopyErrorText(err, LanguageManager::GetLanText(unusable));
    }
    ReleaseIntIntPtr(matrix, rows);
    return 0;
}
