#pragma once

#include "BarCodeGeometry.h"
#include "BarCodeParam.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

// The symbols a text tool can mark, by the index of their offered name.
enum MarkBarCodeType : int {
    MarkBarCodeType_QR = 0,
    MarkBarCodeType_MicroQR = 1,
    MarkBarCodeType_DataMatrix = 2,
};

// The bar-code service of the text tool: which symbols and character sets
// exist, which settings apply to which symbol, and the encoding of a text
// into polygons. Only static operations; the tables are filled once when the
// plug-in loads and only read afterwards, so any thread may encode.
class BarCodeManager
{
public:
    static void InitBarCodeManager();
    // ECI number to display name, ascending.
    static QMap<int, QString> GetEncodings();
    static bool BarCodeHasEncoding(MarkBarCodeType type);
    static bool BarCodeHasMarkMode(MarkBarCodeType type);
    static bool BarCodeCanInvert(MarkBarCodeType type);
    static QVector<QString> GetEnableBarCodes();

    // Encodes the text into polygons in millimetres, rows growing
    // downwards. err is a buffer of 128 bytes, cleared first; an empty text
    // there means success, else it says why polys stayed empty (UTF-8).
    // version receives the size zint chose (QR Code, Data Matrix) or the
    // stored Micro QR version. Always -1: callers look at polys and err.
    static int GenBarCode(QString text, BarCodeParam param, int& version,
                          QVector<QVector<QPointF>>& polys, char* err);
    static int GenQRCode(QString text, BarCodeParam param, int& version,
                         QVector<QVector<QPointF>>& polys, char* err);

    static QSet<int> g_SupportEncoding;
    static QMap<int, QString> g_Encodings;
};
