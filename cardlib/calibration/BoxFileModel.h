#pragma once

#include "BoxModule.h"

#include <cstdint>
#include <vector>

class CMyFileArchive;

// The model of an old-box calibration file, record by record in the order
// the file holds them. The values before the first file was read are the
// model's defaults.
struct BoxFileModel {
    // The head: the box type selects the grid model (0 grid, 1 super grid);
    // with the Z-source flag 1 the field's Z size comes from the
    // post-objective record, otherwise from the 3-D record.
    uint32_t nVersion = 0;
    uint32_t nType = 0;
    uint32_t nZFromPostObjective = 0;

    BoxGridPara grid{1, {100.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0}};

    uint32_t nSuper = 1;
    double superValues[5] = {100.0, 1.0, 1.0, 1.0, 1.0};
    int32_t nSuperRows = 0;
    int32_t nSuperColumns = 0;
    double dbSuperSizeX = 0.0;
    double dbSuperSizeY = 0.0;
    std::vector<double> superGrid; // rows x columns (x, y) pairs, row-major

    BoxRedPara red{1, {1.0143, 1.0143, 0.0, 0.0}};

    uint32_t nDiffVersion = 1;
    int32_t nDiffEnable = 0;
    int32_t nDiffCount = 0;
    std::vector<double> diffEntries; // five values per entry

    uint32_t n3dVersion = 1;
    double c3d[5] = {1.0, 1.0, 20.0, 0.0, 0.0};

    uint32_t nPostVersion = 0;
    double dbPost0 = 100.0;
    int32_t nPostCount = 0;
    std::vector<double> postA;
    std::vector<double> postB;
    double post[9] = {40.0, 60.0, 221.0, 1.0, 20.0, 0.0, 0.0, 1.0, 1.0};

    // Reads a whole file over this model. False when a value is missing or
    // no number, a grid dimension or difference count is negative, or a
    // count asks for more values than the file holds; the model is then
    // left as it was.
    bool Read(CMyFileArchive& archive);

    // The super grid as the module takes it (pointing into this model).
    BoxSuperPara SuperPara() const;
    // Field size the box type gives for X and Y (type 0: grid value #1).
    double FieldX() const { return nType == 1 ? dbSuperSizeX : grid.db[0]; }
    double FieldY() const { return nType == 1 ? dbSuperSizeY : grid.db[0]; }
    double FieldZ() const { return nZFromPostObjective == 1 ? dbPost0 : c3d[2]; }
};
