#pragma once

class QTextStream;

// The bar-code settings of a text tool, copied by value between the tool and
// its dialogs. The record block is 22 lines: a leading 0, then the fields in
// this order.
struct BarCodeParam
{
    int m_Type = 0;
    int m_Mode = 0;
    double m_ModuleWidth = 0.5;
    double m_DotSize = 0.4;
    double m_CodeHeight = 10;
    bool m_FixSize = false;
    double m_FixWidth = 10;
    double m_FixHeight = 10;
    bool m_Invert = false;
    bool m_AddRect = false;
    double m_RectLeft = 10;
    double m_RectRight = 10;
    double m_RectTop = 10;
    double m_RectBottom = 10;
    int m_Eci = 0;
    int m_QRVersion = 0;
    int m_QRLevel = 0;
    int m_MQRVersion = 0;
    int m_MQRLevel = 0;
    int m_DMSize = 0;
    bool m_Reserved = false;

    void SaveBarCodeParam(QTextStream& stream) const;
    void ReadBarCodeParam(QTextStream& stream);

    // Visits every field in record order (after the leading line).
    template <typename Visitor, typename Self>
    static void Fields(Visitor& v, Self& p)
    {
        v.Int(p.m_Type);
        v.Int(p.m_Mode);
        v.Double(p.m_ModuleWidth);
        v.Double(p.m_DotSize);
        v.Double(p.m_CodeHeight);
        v.Flag(p.m_FixSize);
        v.Double(p.m_FixWidth);
        v.Double(p.m_FixHeight);
        v.Flag(p.m_Invert);
        v.Flag(p.m_AddRect);
        v.Double(p.m_RectLeft);
        v.Double(p.m_RectRight);
        v.Double(p.m_RectTop);
        v.Double(p.m_RectBottom);
        v.Int(p.m_Eci);
        v.Int(p.m_QRVersion);
        v.Int(p.m_QRLevel);
        v.Int(p.m_MQRVersion);
        v.Int(p.m_MQRLevel);
        v.Int(p.m_DMSize);
        v.Flag(p.m_Reserved);
    }
};
