/*
 * Builds the text of an old-box file from public fields in the order the reader takes them.
 * Integers are written as decimal and doubles with %f, each followed by a space, one line per
 * section. Field() gives a type-0 file whose grid[0] is the square's side. Vectors are written as
 * they stand, so tests can make counts disagree with data.
 */
#pragma once

// An old-box calibration file as the box-file writer leaves it: the model's
// values in their reading order, as "%d" and "%f" write them.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct BoxFileText {
    uint32_t version = 1;
    uint32_t type = 0;
    uint32_t zFromPostObjective = 0;
    // grid[0] is the field side and grid[9] the scale the converter reports.
    double grid[11] = {100.0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0, 1.0};
    uint32_t superN = 1;
    double superValues[5] = {100.0, 1.0, 1.0, 1.0, 1.0};
    int32_t rows = 0;
    int32_t columns = 0;
    double sizeX = 0.0;
    double sizeY = 0.0;
    std::vector<double> superGrid;
    double red[4] = {1.0143, 1.0143, 0.0, 0.0};
    int32_t diffEnable = 0;
    int32_t diffCount = 0;
    std::vector<double> diffEntries;
    double c3d[5] = {1.0, 1.0, 20.0, 0.0, 0.0};
    double post0 = 100.0;
    int32_t postCount = 0;
    std::vector<double> postPairs;
    double post[9] = {40.0, 60.0, 221.0, 1.0, 20.0, 0.0, 0.0, 1.0, 1.0};

    // A grid file (type 0) for a square field of the given size.
    static BoxFileText Field(double mm)
    {
        BoxFileText b;
        b.grid[0] = mm;
        return b;
    }

    std::string Text() const
    {
        std::string out;
        const auto i = [&out](long long v) { out += std::to_string(v) + " "; };
        const auto d = [&out](double v) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%f ", v);
            out += buffer;
        };
        const auto all = [&d](const double* values, size_t n) {
            for (size_t k = 0; k < n; ++k)
                d(values[k]);
        };
        i(version);
        i(type);
        // Version 0 files lack these four header values, the Z-source flag among them.
        if (version != 0) {
            i(0);
            i(zFromPostObjective);
            d(0.0);
            d(0.0);
        }
        out += "\n";
        i(1);
        all(grid, 11);
        out += "\n";
        i(superN);
        // The five values appear only when superN exceeds 1.
        if (superN > 1)
            all(superValues, 5);
        i(rows);
        i(columns);
        d(sizeX);
        d(sizeY);
        // Written whole whatever rows and columns announce; diffEntries and postPairs likewise
        // ignore their counts.
        all(superGrid.data(), superGrid.size());
        out += "\n";
        i(1);
        all(red, 4);
        out += "\n";
        i(1);
        i(diffEnable);
        i(diffCount);
        all(diffEntries.data(), diffEntries.size());
        out += "\n";
        i(1);
        all(c3d, 5);
        out += "\n";
        i(0);
        d(post0);
        i(postCount);
        all(postPairs.data(), postPairs.size());
        all(post, 9);
        out += "\n";
        return out;
    }
};
