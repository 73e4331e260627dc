#pragma once

#include "calibration/BoxFileModel.h"

#include <string>

// The field converter: millimetres to 16-bit field units and back over the
// marking field (sizes X, Y, Z), with the coordinate type, field offset and
// rotation of the field. On old-box cards it also holds the model of the box
// file and hands the per-point correction to the calibration module.
class CCalibrate
{
public:
    CCalibrate() = default;
    virtual ~CCalibrate() = default;

    void SetCoord(int type) { m_nCoordType = type; }
    int GetCoord() const { return m_nCoordType; }
    void SetRedPreview(int on) { m_nRedPreview = on; }
    int GetRedPreviewSts() const { return m_nRedPreview; }
    void EnableCoord(int on) { m_nCoordEnabled = on; }
    int GetEnCoordSts() const { return m_nCoordEnabled; }
    void SetCardIndex(unsigned int index) { m_nCardIndex = index; }
    int SetOffset(double x, double y, double angleDeg);
    int GetMarkRect(double* x, double* y, double* z) const;
    // Sets the field sizes (the box file fills them on old-box cards).
    void SetMarkRect(double x, double y, double z);

    void Coord(double& x, double& y) const;
    void RevCoord(double& x, double& y) const;
    void CoordTrans(double& x, double& y) const;
    void CoordRevTrans(double& x, double& y) const;

    // (v + S/2) * 65535 / S per axis, truncated, clamped to 0..65535.
    void MmToBit(double x, double y, double z, int& bx, int& by, int& bz) const;
    void MmToBit(double x, double y, double z, double& bx, double& by, double& bz) const;
    // b / 65535 * S - S/2 per axis, clamped to the field.
    void BitToMm(int bx, int by, int bz, double& x, double& y, double& z) const;
    double BitToMm(int axis, int b) const;

    // Reads the box file into the model, takes its field and hands it to the
    // module: 0; TQ_ERR_BOX_FILE when the file cannot be read, TQ_ERR_CALI_TYPE
    // for a box type other than 0 or 1 (model and field as they were in both).
    int Create(const std::string& path);
    int Del() { return 0; }
    const BoxFileModel& Model() const { return m_model; }
    // Grid value #10 of the box file.
    double GetScale() const { return m_model.grid.db[9]; }

    // Millimetres to corrected field units through the module (after the
    // field's own transformation when enabled); the module's answer.
    int Do(double x, double y, int& bx, int& by) const;
    int Do3DCali(unsigned short bx, unsigned short by, unsigned short bz, unsigned short& ox,
                 unsigned short& oy, unsigned short& oz) const;
    int Enable_DirrCorr(int enable, double size, int count, const double* entries) const;

    // The Z-lens model: focal length f, Z offset and its adjustment p.
    void iniCaliZPara(double f, double zOffset, double p);
    void DoCaliZ(double x, double y, int& bz) const;
    // Each (x, y) of a 257 x 257 offset table becomes its image under the coordinate type.
    void HighPrecisionCaliTableRevCoord(double (*table)[2]) const;

private:
    int m_nCoordType = 0;
    int m_nRedPreview = 0;
    int m_nCoordEnabled = 1;
    double m_dbSizeX = 100.0;
    double m_dbSizeY = 100.0;
    double m_dbSizeZ = 17.0;
    double m_dbOffX = 0.0;
    double m_dbOffY = 0.0;
    double m_dbSin = 0.0;
    double m_dbCos = 1.0;
    unsigned int m_nCardIndex = 0;
    // Z-lens terms: a squared, Z offset, a + Z offset, (p - 5000) / 1000, gain.
    double m_dbZa2 = 0.0;
    double m_dbZOffset = 0.0;
    double m_dbZaOffset = 0.0;
    double m_dbZAdjust = 0.0;
    double m_dbZGain = 0.0;
    BoxFileModel m_model;
};
