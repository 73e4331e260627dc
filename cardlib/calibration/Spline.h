#pragma once

#include <vector>

// What a spline refuses: construction from unusable nodes or a boundary
// condition it does not know, evaluation outside its nodes.
class SplineFailure
{
public:
    explicit SplineFailure(const char* text) : m_text(text) {}
    const char* GetMessage() const { return m_text; }

private:
    const char* m_text;
};

class SplineInterface
{
public:
    virtual int SinglePointInterp(const double& x, double& y) = 0;
    virtual int MultiPointInterp(const double* x, const int& n, double* y) = 0;
    virtual int AutoInterp(const int& n, double* x, double* y) = 0;
    virtual ~SplineInterface() = default;
};

struct SPointDouble {
    double x;
    double y;
};

bool comparison(SPointDouble a, SPointDouble b);

// A cubic spline through nodes with distinct finite abscissas. Condition 1
// gives the first derivatives at both ends, condition 2 the second ones (a
// natural spline with both 0). Nothing that is no number leaves it: nodes
// that would give one are refused, and so is an abscissa that is none.
class Spline : public SplineInterface
{
public:
    enum BoundaryCondition { GivenFirstOrder = 1, GivenSecondOrder = 2 };

    Spline(const double* x, const double* y, const int& n, int bc, const double& left, const double& right);

    int SinglePointInterp(const double& x, double& y) override;
    int MultiPointInterp(const double* x, const int& n, double* y) override;
    int AutoInterp(const int& n, double* x, double* y) override;

    double MinX() const { return m_dbMinX; }
    double MaxX() const { return m_dbMaxX; }

private:
    void PartialDerivative1();
    void PartialDerivative2();
    // Solves the tridiagonal rows first..last for m_M.
    void SolveRows(int first, int last, const std::vector<double>& sub, const std::vector<double>& super,
                   std::vector<double> d);

    double m_dbMaxX = 0.0;
    double m_dbMinX = 0.0;
    std::vector<double> m_X;
    std::vector<double> m_Y;
    int m_n = 0;
    int m_bc = GivenSecondOrder;
    double m_left = 0.0;
    double m_right = 0.0;
    std::vector<double> m_M;
};

// The spline's value at v; outside its nodes, the value on the chord through
// 0.98 and 0.995 times the nearer end abscissa.
double GetLinePosY(double v, Spline& spline);
// The same on a natural spline through (x, y).
double GetLinePosY(const double* x, const double* y, int n, double v);

// Z in millimetres to drive units, through the Z range and the three Z
// corrections of the settings record.
int AxisZmm2Pulse(double z);
