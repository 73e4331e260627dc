#pragma once

#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QVector>

struct CaliOffset;

// In system mode the calibration dialogs mark nothing themselves: each
// action becomes a list of texts in the host commands' parameter format,
// emitted for whoever passes it on to the machine (nothing here does).
class CalibrationHandOff : public QObject
{
    Q_OBJECT
public:
    static CalibrationHandOff* Instance();

    // Numbers: 6 significant digits; flags 0 or 1.
    static QString Number(double value);
    static QStringList StandardBoxCalibList(int cmd, int laser, int layer, double speed, double jumpSpeed);
    static QStringList ManualBoxCalibList(int cmd, int light, int layer, double speed, double jumpSpeed,
                                          double size);
    // Sub-command 3 appends the store's table.
    static QStringList ManualHighBoxCalibList(int sub, int flag, int gridIndex, double value,
                                              const QVector<QPointF>& points, int layer, double speed,
                                              double jumpSpeed);

    void SendStandardBoxCalibMsg(int cmd, int laser, int layer, double speed, double jumpSpeed);
    void SendManualBoxCalibMsg(int cmd, int light, int layer, double speed, double jumpSpeed, double size);
    void SendManualHighBoxCalibMsg(int sub, int flag, int gridIndex, double value, const QVector<QPointF>& points,
                                   int layer, double speed, double jumpSpeed);

signals:
    void StandardBoxCalibMsg(const QStringList& list);
    void ManualBoxCalibMsg(const QStringList& list);
    void ManualHighBoxCalibMsg(const QStringList& list);
};
