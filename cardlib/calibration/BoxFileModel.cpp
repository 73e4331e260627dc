/*
 * Parses a calibration file record by record into BoxFileModel: head, grid, super grid,
 * red-pointer values, difference corrections, 3-D values and the post-objective record. Read
 * parses into a copy and assigns it only when every record succeeded, so a failed read leaves the
 * model untouched.
 */
#include "BoxFileModel.h"

#include "calibration/CMyFileArchive.h"

namespace {

template <size_t N>
bool ReadAll(CMyFileArchive& archive, double (&values)[N])
{
    // Stops at the first value that fails; values already read stay in the array.
    for (double& v : values) {
        if (!archive.Read(v))
            return false;
    }
    return true;
}

bool ReadHead(CMyFileArchive& archive, BoxFileModel& m)
{
    if (!archive.Read(m.nVersion) || !archive.Read(m.nType))
        return false;
    // This is reset first so that a version-0 file, which has no extended head, takes its Z size
    // from the 3-D record.
    m.nZFromPostObjective = 0;
    if (m.nVersion == 0)
        return true;
    int32_t unused = 0;
    double unusedValue = 0.0;
    // Four values follow; only the second is kept.
    return archive.Read(unused) && archive.Read(m.nZFromPostObjective) && archive.Read(unusedValue) &&
           archive.Read(unusedValue);
}

bool ReadSuper(CMyFileArchive& archive, BoxFileModel& m)
{
    if (!archive.Read(m.nSuper))
        return false;
    // The five super values are only in the file when the super count exceeds 1; otherwise the
    // model keeps the ones it had.
    if (m.nSuper > 1 && !ReadAll(archive, m.superValues))
        return false;
    if (!archive.Read(m.nSuperRows) || !archive.Read(m.nSuperColumns) || m.nSuperRows < 0 ||
        m.nSuperColumns < 0)
        return false;
    if (!archive.Read(m.dbSuperSizeX) || !archive.Read(m.dbSuperSizeY))
        return false;
    // The count is taken in 64 bits: 50000 rows by 50000 columns asks for 5,000,000,000 values,
    // which an int product would overflow.
    const int64_t values = int64_t{m.nSuperRows} * m.nSuperColumns * 2;
    return archive.Read(m.superGrid, values);
}

bool ReadDiffCorr(CMyFileArchive& archive, BoxFileModel& m)
{
    if (!archive.Read(m.nDiffVersion) || !archive.Read(m.nDiffEnable) || !archive.Read(m.nDiffCount) ||
        m.nDiffCount < 0)
        return false;
    return archive.Read(m.diffEntries, int64_t{m.nDiffCount} * kBoxDiffEntryValues);
}

bool ReadPostObjective(CMyFileArchive& archive, BoxFileModel& m)
{
    if (!archive.Read(m.nPostVersion) || !archive.Read(m.dbPost0) || !archive.Read(m.nPostCount))
        return false;
    m.postA.clear();
    m.postB.clear();
    // A count below 0 reads no pairs.
    if (m.nPostCount > 0) {
        std::vector<double> pairs;
        if (!archive.Read(pairs, int64_t{m.nPostCount} * 2))
            return false;
        // Values alternate: count 2 reads a0 b0 a1 b1 into postA {a0, a1} and postB {b0, b1}.
        for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
            m.postA.push_back(pairs[i]);
            m.postB.push_back(pairs[i + 1]);
        }
    }
    return ReadAll(archive, m.post);
}

} // namespace

bool BoxFileModel::Read(CMyFileArchive& archive)
{
    BoxFileModel m = *this;
    const bool read = ReadHead(archive, m) && archive.Read(m.grid.nVersion) && ReadAll(archive, m.grid.db) &&
                      ReadSuper(archive, m) && archive.Read(m.red.nVersion) && ReadAll(archive, m.red.db) &&
                      ReadDiffCorr(archive, m) && archive.Read(m.n3dVersion) && ReadAll(archive, m.c3d) &&
                      ReadPostObjective(archive, m);
    if (read)
        *this = std::move(m);
    return read;
}

BoxSuperPara BoxFileModel::SuperPara() const
{
    BoxSuperPara p{};
    p.n = nSuper;
    for (int i = 0; i < 5; ++i)
        p.db[i] = superValues[i];
    p.rows = nSuperRows;
    p.columns = nSuperColumns;
    p.sizeX = dbSuperSizeX;
    p.sizeY = dbSuperSizeY;
    // An empty grid gives a null pointer. Otherwise the pointer stays valid until superGrid is
    // reassigned, as a later successful Read does.
    p.grid = superGrid.empty() ? nullptr : superGrid.data();
    return p;
}
