#pragma once

// The field converter: millimetres to 16-bit field units and back over the
// marking field (sizes X, Y, Z), with the coordinate type, field offset and
// rotation of the field.
class CCalibrate
{
public:
    CCalibrate() = default;
    virtual ~CCalibrate() = default;

    void SetCoord(int type) { m_nCoordType = type; }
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
};
