/*
 * Keeps the current field-correction record in g_boxParaS, checks it and stores it in a file. It
 * also builds the 65 by 65 laser and red-pointer correction tables with functions loaded from
 * libCalvero at run time. CreateTableAll loads the library and runs BuildTables: SetCoreCaliPara
 * passes a rearranged copy of the record and takes back the box half-size, then each channel's
 * rotation is computed. Optional high-precision offsets are thinned from a 257 grid to 65, and
 * CreateTable corrects every node and converts it to table units. A failed build puts the previous
 * tables and half-size back; Image turns a table into a little-endian flash image.
 */
#include "CCaliLink.h"

#include "engine/YLog.h"
#include "services/AfxMessage.h"
#include "services/CardHelpers.h"
#include "services/CIniCfg.h"
#include "services/LibPaths.h"
#include "services/MessageTable.h"
#include "services/MyException.h"
#include "services/SystemPara.h"

#include <QFile>
#include <QLibrary>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

SBoxPara g_boxParaS;
CCaliLink g_caliLink;

namespace {

std::vector<uint8_t>& HighPrecisionBuffer()
{
    // The buffer is created once, zero-filled, at the full high-precision size.
    // GetHighPrecisionCaliData fills it and HighPrecisionEntry reads it, so entries reflect the
    // last file read.
    static std::vector<uint8_t> buffer(kHighPrecisionBytes, 0);
    return buffer;
}

// A damaged offset file must not move any node to a point that is no number.
bool OffsetsFinite(const std::vector<uint8_t>& buffer)
{
    // Values are read through memcpy in 8-byte steps, so the byte buffer's alignment does not
    // matter.
    for (size_t at = 0; at + sizeof(double) <= buffer.size(); at += sizeof(double)) {
        double v;
        std::memcpy(&v, buffer.data() + at, sizeof v);
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

bool FlagsActive(uint32_t flags, int bit)
{
    // The top byte must equal 0xA5 before any bit counts: 0xA5000001 activates bit 0, while
    // 0x00000001 activates nothing.
    return (flags >> 24) == 0xA5 && ((flags >> bit) & 1);
}

// The box values in aligned storage: the record is packed, so its arrays
// are only ever copied in and out, never referenced.
struct BoxValues {
    double box9X[2][3];
    double box9Y[2][3];
    double box25X[4][5];
    double box25Y[4][5];

    explicit BoxValues(const SBoxPara& p)
    {
        std::memcpy(box9X, reinterpret_cast<const char*>(&p) + offsetof(SBoxPara, dbBox9X), sizeof box9X);
        std::memcpy(box9Y, reinterpret_cast<const char*>(&p) + offsetof(SBoxPara, dbBox9Y), sizeof box9Y);
        std::memcpy(box25X, reinterpret_cast<const char*>(&p) + offsetof(SBoxPara, dbBox25X), sizeof box25X);
        std::memcpy(box25Y, reinterpret_cast<const char*>(&p) + offsetof(SBoxPara, dbBox25Y), sizeof box25Y);
    }
    void StoreInto(SBoxPara& p) const
    {
        std::memcpy(reinterpret_cast<char*>(&p) + offsetof(SBoxPara, dbBox9X), box9X, sizeof box9X);
        std::memcpy(reinterpret_cast<char*>(&p) + offsetof(SBoxPara, dbBox9Y), box9Y, sizeof box9Y);
        std::memcpy(reinterpret_cast<char*>(&p) + offsetof(SBoxPara, dbBox25X), box25X, sizeof box25X);
        std::memcpy(reinterpret_cast<char*>(&p) + offsetof(SBoxPara, dbBox25Y), box25Y, sizeof box25Y);
    }
};

template <size_t R, size_t C>
void SwapRows(double (&box)[R][C], size_t a, size_t b)
{
    for (size_t c = 0; c < C; ++c)
        std::swap(box[a][c], box[b][c]);
}

template <size_t R, size_t C>
void ReverseRows(double (&box)[R][C])
{
    // Swaps mirrored rows: with 4 rows, 0 swaps with 3 and 1 with 2; an odd middle row stays.
    for (size_t r = 0; r < R / 2; ++r)
        SwapRows(box, r, R - 1 - r);
}

template <size_t R, size_t C>
void ReverseColumns(double (&box)[R][C])
{
    // With 5 columns, 0 swaps with 4 and 1 with 3; column 2 stays in place.
    for (size_t r = 0; r < R; ++r)
        for (size_t c = 0; c < C / 2; ++c)
            std::swap(box[r][c], box[r][C - 1 - c]);
}

// The box values as the swap and reversal flags arrange them for libCalvero.
void RearrangeBoxValues(SBoxPara& p)
{
    // Only the record passed in is changed; SetCoreCaliPara passes a copy, so g_boxParaS keeps its
    // stored order.
    BoxValues v(p);
    if (p.bInvMirror1) {
        SwapRows(v.box9X, 0, 1);
        ReverseColumns(v.box9Y);
        ReverseRows(v.box25X);
        ReverseColumns(v.box25Y);
    }
    if (p.bInvMirror2) {
        SwapRows(v.box9Y, 0, 1);
        ReverseColumns(v.box9X);
        ReverseRows(v.box25Y);
        ReverseColumns(v.box25X);
    }
    // The swap comes after both mirrors, so the exchanged arrays carry the mirrored order.
    if (p.bSwapXY) {
        std::swap(v.box9X, v.box9Y);
        std::swap(v.box25X, v.box25Y);
    }
    v.StoreInto(p);
}

std::string CaliParaPath()
{
    return GetIniFileFullName("CaliPara.cl");
}

// The floating-point fields of the record: from the red-pointer offsets to
// the last 25-point box value, and the red-pointer angle.
bool NumbersFinite(const SBoxPara& p)
{
    const auto finiteRun = [&p](size_t from, size_t to) {
        // Each range is half-open, from the first field up to but not including the second, read 8
        // bytes at a time.
        for (size_t at = from; at < to; at += sizeof(double)) {
            double v;
            std::memcpy(&v, reinterpret_cast<const char*>(&p) + at, sizeof v);
            if (!std::isfinite(v))
                return false;
        }
        return true;
    };
    return finiteRun(offsetof(SBoxPara, dbLightOffsetX), offsetof(SBoxPara, nTestBoxSize)) &&
           finiteRun(offsetof(SBoxPara, dbBox9X), offsetof(SBoxPara, nCaliFlags)) &&
           finiteRun(offsetof(SBoxPara, dbLightAngle), offsetof(SBoxPara, reserved));
}

// A corrected point the table can hold: finite and within the signed 32-bit
// range of table units.
bool TableValueFits(double mm, double half)
{
    // This uses the same formula as mmPos2PulsePos: with half 10, mm -10 gives 0, mm 0 gives
    // 2097152 and mm 10 gives 4194304. The bounds keep the rounded value inside int32, so the
    // later conversion through int64 is defined.
    const double v = (half + mm) / (2.0 * half) * 4194304.0;
    return std::isfinite(v) && v > -2147483648.5 && v < 2147483647.5;
}

} // namespace

void SetBoxParaDefault()
{
    // The record is zeroed first, so every field not set below, including the flags and the
    // 25-point boxes, is 0.
    std::memset(&g_boxParaS, 0, sizeof g_boxParaS);
    SBoxPara& p = g_boxParaS;
    p.nVersion = 3;
    p.nSubVersion = 1;
    p.dbLightScaleX = 1.0;
    p.dbLightScaleY = 1.0;
    p.dbScaleX = 1.0;
    p.dbScaleY = 1.0;
    p.dbMaxArea = 160.0;
    p.dbScale1 = 1.0;
    p.dbScale2 = 1.0;
    p.nTestBoxSize = 25000;
    // Written through BoxValues because the record is packed; only the 9-point boxes get 60.
    BoxValues values(p);
    for (auto* box : {&values.box9X, &values.box9Y})
        for (auto& row : *box)
            std::fill(std::begin(row), std::end(row), 60.0);
    values.StoreInto(p);
}

bool CheckBoxParaVer(const SBoxPara* para, bool fromFile, bool report)
{
    // The checks run in order and the first failing one picks the message; fromFile only changes
    // the wording.
    const char* text = nullptr;
    if (para->nVersion < 1)
        text = fromFile ? "box文件版本较低，Box参数无效，请重新输入box参数保存"
                        : "上位机软件box参数版本较低，Box参数无效";
    else if (para->nSubVersion > 3)
        text = fromFile ? "box文件版本较高，Box参数无效" : "上位机软件box参数版本较高，Box参数无效";
    else if (!NumbersFinite(*para))
        text = fromFile ? "box文件参数含无效数值，Box参数无效，请重新输入box参数保存"
                        : "上位机软件box参数含无效数值，Box参数无效";
    if (!text) {
        // memmove keeps the copy correct even when para is g_boxParaS itself.
        std::memmove(&g_boxParaS, para, sizeof g_boxParaS);
        return true;
    }
    // A reported refusal never returns: it shows the text and throws.
    if (!report)
        return false;
    ReportAndShow("CheckBoxParaVer", text);
    throw MyException(false, TQ_ERR_GENERAL);
}

// Each table holds two uint32 values per node, 8450 in all, and stays zero until built.
CCaliLink::CCaliLink()
    : m_laser(kCaliTableEntries * 2, 0), m_red(kCaliTableEntries * 2, 0)
{
}

CCaliLink::~CCaliLink()
{
    if (m_library && m_library->isLoaded())
        m_library->unload();
}

bool CCaliLink::Load()
{
    if (bLoaded)
        return true;
    auto library =
        std::make_unique<QLibrary>(QString::fromStdString(GetDllFileFullName("libCalvero.so")));
    if (library->load()) {
        m_pSetCaliPara = reinterpret_cast<FnSetCaliPara>(library->resolve("SetCaliPara"));
        m_pGetBoxSize = reinterpret_cast<FnGetBoxSize>(library->resolve("GetBoxSize"));
        m_pCali = reinterpret_cast<FnCali>(library->resolve("Cali"));
        // All three functions must resolve. Otherwise the library is unloaded, the pointers are
        // cleared and a message is shown, and no library is kept, so the next call tries again.
        if (m_pSetCaliPara && m_pGetBoxSize && m_pCali) {
            m_library = std::move(library);
            bLoaded = 1;
            return true;
        }
        library->unload();
    }
    m_pSetCaliPara = nullptr;
    m_pGetBoxSize = nullptr;
    m_pCali = nullptr;
    AfxMessageBox("初始化Calvera.dll失败!\r\n");
    return false;
}

void CCaliLink::ReadPara(bool report)
{
    QFile file(QString::fromStdString(CaliParaPath()));
    SBoxPara record;
    // A file shorter than a record counts as missing: its tail is not a record.
    if (!file.open(QIODevice::ReadOnly) ||
        file.read(reinterpret_cast<char*>(&record), sizeof record) != sizeof record) {
        // On a missing or short file g_boxParaS is left as it was; a whole record still has to
        // pass CheckBoxParaVer before it replaces it.
        ReportCode("ReadPara", TQ_ERR_BOX_FILE);
        return;
    }
    CheckBoxParaVer(&record, true, report);
}

int CCaliLink::WritePara()
{
    // Stores the raw bytes of g_boxParaS, flags included.
    if (ReplaceFileAtomically(CaliParaPath(), &g_boxParaS, sizeof g_boxParaS))
        return 0;
    ReportCode("WritePara", TQ_ERR_BOX_FILE);
    return TQ_ERR_BOX_FILE;
}

uint32_t CCaliLink::mmPos2PulsePos(double mm) const
{
    // Example: dbHalfSize 10 and mm 2.5 give 12.5 / 20 × 4194304 = 2621440; a negative result
    // wraps through int64 to its two's-complement uint32.
    const double v = (dbHalfSize + mm) / (2.0 * dbHalfSize) * 4194304.0;
    return static_cast<uint32_t>(static_cast<int64_t>(std::round(v)));
}

uint32_t CCaliLink::PulsePosWithoutTail(double v)
{
    // Divides by 64 and rounds half away from zero: 4194304 gives 65536, and 96 gives 2.
    return static_cast<uint32_t>(static_cast<int64_t>(std::round(v / 64.0)));
}

double CCaliLink::PulsePosWithoutTailDB(double v)
{
    return v / 64.0;
}

bool CCaliLink::SetCoreCaliPara()
{
    // Works on a copy so the rearrangement for libCalvero never reaches g_boxParaS. Load must have
    // succeeded first, since the function pointers are called without a check.
    SBoxPara copy = g_boxParaS;
    if (FlagsActive(copy.nCaliFlags, 0))
        RearrangeBoxValues(copy);
    m_pSetCaliPara(1, &copy);
    // The half-size is seeded with the current value and replaced only when the library's answer
    // is finite and positive. The library calls' return codes are not looked at.
    double half = dbHalfSize;
    m_pGetBoxSize(&half);
    if (!std::isfinite(half) || half <= 0.0) {
        LogBoth("SetCoreCaliPara", std_string_format("box size %f not usable", half));
        return false;
    }
    dbHalfSize = half;
    return true;
}

void CCaliLink::Translate(const double* in, double* out, bool red) const
{
    const SBoxPara& p = g_boxParaS;
    const double s = red ? dbRedSin : dbLaserSin;
    const double c = red ? dbRedCos : dbLaserCos;
    // Rotates by the channel's stored angle: x' = c·x − s·y and y' = c·y + s·x.
    const double x = c * in[0] - s * in[1];
    const double y = c * in[1] + s * in[0];
    double X;
    double Y;
    if (red) {
        X = (x + p.dbOffX + p.dbLightOffsetX) * p.dbScaleX * p.dbLightScaleX;
        Y = (y + p.dbOffY + p.dbLightOffsetY) * p.dbScaleY * p.dbLightScaleY;
    } else {
        X = (x + p.dbOffX) * p.dbScaleX;
        Y = (y + p.dbOffY) * p.dbScaleY;
    }
    // The swap precedes the mirrors, so mirror 1 negates whatever ends up in X. With angle 0, no
    // offsets, unit scales, swap and mirror 1, (1, 2) becomes (-2, 1).
    if (p.bSwapXY)
        std::swap(X, Y);
    if (p.bInvMirror1)
        X = -X;
    if (p.bInvMirror2)
        Y = -Y;
    out[0] = X;
    out[1] = Y;
}

bool CCaliLink::CreateTable(bool red, bool useOffsets, const double (*offsets)[2])
{
    std::vector<uint32_t>& table = red ? m_red : m_laser;
    // Node j along X and row i along Y run from −half to +half in 64 steps; with half 10 the step
    // is 0.3125 and node 32 sits at 0.
    const double step = dbHalfSize / 32.0;
    for (int i = 0; i < kCaliNodes; ++i) {
        for (int j = 0; j < kCaliNodes; ++j) {
            double point[2] = {j * step - dbHalfSize, i * step - dbHalfSize};
            if (useOffsets) {
                point[0] += offsets[kCaliNodes * i + j][0];
                point[1] += offsets[kCaliNodes * i + j][1];
            }
            // The translated point goes in pairs[0], and the corrected point is read back from
            // pairs[2].
            double pairs[3][2] = {};
            double scratch[2] = {};
            Translate(point, pairs[0], red);
            m_pCali(pairs, scratch);
            if (!TableValueFits(pairs[2][0], dbHalfSize) ||
                !TableValueFits(pairs[2][1], dbHalfSize)) {
                LogBoth("CreateTable", std_string_format("%s node (%d, %d) corrected to (%g, %g)",
                                                         red ? "red" : "laser", i, j, pairs[2][0],
                                                         pairs[2][1]));
                // Nodes before this one are already overwritten, which is why CreateTableAll
                // copies the tables before building.
                return false;
            }
            const size_t at = static_cast<size_t>(kCaliNodes * i + j) * 2;
            table[at] = mmPos2PulsePos(pairs[2][0]);
            table[at + 1] = mmPos2PulsePos(pairs[2][1]);
        }
    }
    return true;
}

bool CCaliLink::CreateTableAll()
{
    if (!Load()) {
        LogBoth("CreateTableAll", "libCalvero not loaded: the calibration tables are not built");
        return false;
    }
    // A build is taken whole or not at all: the conversions and the card's
    // flash must keep one set of tables and the box size they were made for.
    const double halfBefore = dbHalfSize;
    std::vector<uint32_t> laserBefore = m_laser;
    std::vector<uint32_t> redBefore = m_red;
    if (!BuildTables()) {
        dbHalfSize = halfBefore;
        m_laser.swap(laserBefore);
        m_red.swap(redBefore);
        ReportAndShow("CreateTableAll", "校正表计算结果无效，板卡保留原校正表");
        return false;
    }
    return true;
}

bool CCaliLink::BuildTables()
{
    if (!SetCoreCaliPara())
        return false;
    const SBoxPara& p = g_boxParaS;
    // Degrees are negated into radians: dbAngle 90 gives −π/2, with sin −1 and cos 0. The red
    // pointer adds its own angle only when flag bit 1 is active.
    const double laserAngle = -p.dbAngle * M_PI / 180.0;
    const double redAngle =
        FlagsActive(p.nCaliFlags, 1) ? -(p.dbAngle + p.dbLightAngle) * M_PI / 180.0 : laserAngle;
    dbLaserSin = std::sin(laserAngle);
    dbLaserCos = std::cos(laserAngle);
    dbRedSin = std::sin(redAngle);
    dbRedCos = std::cos(redAngle);

    const CIniCfg cfg = SettingsFile();
    // The two switches are re-read from the settings file on every build and stored in g_Sys.
    g_Sys.bHighPrecisionCali = cfg.GetProfileInt("HARDWARE", "bHighPrecisionCali", 0);
    g_Sys.bHighPrecisionCaliR = cfg.GetProfileInt("HARDWARE", "bHighPrecisionCaliR", 0);
    logInfo.w("CreateTableAll", YLog::Info, "bHighCali=%d", g_Sys.bHighPrecisionCali);
    logInfo.w("CreateTableAll", YLog::Info, "bHighCaliR=%d", g_Sys.bHighPrecisionCaliR);

    std::vector<double> work(kCaliTableEntries * 2, 0.0);
    auto* offsets = reinterpret_cast<double(*)[2]>(work.data());
    for (const bool red : {false, true}) {
        const int wanted = red ? g_Sys.bHighPrecisionCaliR : g_Sys.bHighPrecisionCali;
        // Offsets are used only when the switch is exactly 1 and the file read succeeds. The laser
        // table is built before the red one, and the work buffer is refilled for red only when red
        // uses offsets.
        const bool useOffsets = wanted == 1 && GetHighPrecisionCaliData(red);
        if (useOffsets)
            vvec257to65(offsets, kCaliNodes);
        if (!CreateTable(red, useOffsets, offsets))
            return false;
    }
    return true;
}

uint32_t CCaliLink::Entry(bool red, int i, int j, int c) const
{
    const std::vector<uint32_t>& table = red ? m_red : m_laser;
    return table[static_cast<size_t>(kCaliNodes * i + j) * 2 + static_cast<size_t>(c)];
}

void CCaliLink::SetEntry(bool red, int i, int j, uint32_t first, uint32_t second)
{
    std::vector<uint32_t>& table = red ? m_red : m_laser;
    const size_t at = static_cast<size_t>(kCaliNodes * i + j) * 2;
    table[at] = first;
    table[at + 1] = second;
}

std::vector<uint8_t> CCaliLink::Image(bool red) const
{
    const std::vector<uint32_t>& table = red ? m_red : m_laser;
    // The image is 17 × 2048 = 34816 bytes while a table takes 8450 × 4 = 33800, so the padding is
    // zero and the final-byte marker does not overlap table data.
    std::vector<uint8_t> image(kNewBoxImagePages * 2048, 0);
    for (size_t k = 0; k < table.size(); ++k) {
        const uint32_t v = table[k];
        // Values are written little-endian: 0x12345678 is stored as 78 56 34 12.
        for (int b = 0; b < 4; ++b)
            image[k * 4 + static_cast<size_t>(b)] = static_cast<uint8_t>(v >> (8 * b));
    }
    image.back() = 0xA5;
    return image;
}

CCaliLink::Tables CCaliLink::Snapshot() const
{
    // Copies both vectors, so a later build cannot change the snapshot.
    return Tables{dbHalfSize, dbLaserSin, dbLaserCos, dbRedSin, dbRedCos, m_laser, m_red};
}

void CCaliLink::Restore(const Tables& tables)
{
    dbHalfSize = tables.halfSize;
    dbLaserSin = tables.laserSin;
    dbLaserCos = tables.laserCos;
    dbRedSin = tables.redSin;
    dbRedCos = tables.redCos;
    m_laser = tables.laser;
    m_red = tables.red;
}

bool GetHighPrecisionCaliData(bool red)
{
    QFile file(QString::fromStdString(
        GetIniFileFullName(red ? "HighPrecisionCaliR.cl" : "HighPrecisionCali.cl")));
    if (!file.open(QIODevice::ReadOnly)) {
        AfxMessageBox("高精度校正文件打开失败！");
        return false;
    }
    std::vector<uint8_t>& buffer = HighPrecisionBuffer();
    const qint64 read = file.read(reinterpret_cast<char*>(buffer.data()), kHighPrecisionBytes);
    // The read needs exactly 257 × 257 × 16 = 1056784 bytes. A longer file is read only that far,
    // and a shorter file or any non-finite offset fails.
    if (read != kHighPrecisionBytes || !OffsetsFinite(buffer)) {
        AfxMessageBox("高精度校正文件读取失败！");
        return false;
    }
    return true;
}

void HighPrecisionEntry(int i, int j, double& dx, double& dy)
{
    // Each node is 16 bytes, dx then dy, in rows of 257; memcpy avoids any alignment needs.
    const uint8_t* entry =
        HighPrecisionBuffer().data() + (static_cast<size_t>(i) * kHighPrecisionNodes + j) * 16;
    std::memcpy(&dx, entry, 8);
    std::memcpy(&dy, entry + 8, 8);
}

void vvec257to65(double (*out)[2], int n)
{
    // Takes every fourth node, so node 64 of the 65 grid maps to 256, the last of 257.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            HighPrecisionEntry(4 * i, 4 * j, out[n * i + j][0], out[n * i + j][1]);
}

extern "C" int TQ_GetCaliPara(SBoxPara* out)
{
    *out = g_boxParaS;
    // The copy returned to the caller never shows the flags, while g_boxParaS keeps them.
    out->nCaliFlags = 0;
    return 0;
}

extern "C" int TQ_SaveCaliPara(SBoxPara* in)
{
    try {
        // The record in use is the one the file holds.
        const SBoxPara before = g_boxParaS;
        // A refused record throws before the write. A failed write puts the previous record back,
        // so memory matches the file.
        CheckBoxParaVer(in, false, true);
        const int written = g_caliLink.WritePara();
        if (written != 0)
            g_boxParaS = before;
        return written;
    } catch (const MyException& e) {
        return e.Show();
    } catch (const std::bad_alloc&) {
        ReportCode("TQ_SaveCaliPara", TQ_ERR_NO_MEMORY);
        return TQ_ERR_NO_MEMORY;
    }
}

extern "C" int TQ_GetBoxRange(double* range)
{
    *range = 2.0 * g_caliLink.dbHalfSize;
    return 0;
}

extern "C" int TQ_GetBoxType(unsigned int* type)
{
    *type = g_Sys.bNewBoxCali ? 1 : 0;
    return 0;
}
