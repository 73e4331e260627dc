#pragma once

#include "BoxManualData.h"
#include "CalibrationMarking.h"
#include "LayerParamEx.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct DOT3;

// One record of the correction table: what the card adds to a position
// commanded at the record's node, in millimetres.
struct CaliOffset
{
    double dx = 0.0;
    double dy = 0.0;
};

// The nine texts of an import report, in the report window's row order.
struct ImportReport
{
    QString rowColumn;
    QString unknownErr;
    QString outRows;
    QString noDataRows;
    QString lackData;
    QString centerOffset;
    QString errSortRows;
    QString result;
    QString maxDeviation;
};

// The process-wide store of high-precision calibration: its settings (in
// "ini/ManualCarlib/ManualCarlib.ini"), the pair list of the current grid and
// the measured points of every grid size (point files under the working
// directory), the scratch values of the correction computation, the
// 257 x 257 table the card library applies, and the grid marking.
//
// No lock: the GUI thread changes it, and a grid marking or a host task reads
// it on a worker while its caller keeps the GUI thread from changing it.
class ManualHighCarlibrationData
{
public:
    // Why a correction run produced nothing. Nothing in memory or on disk
    // has changed in any of these cases.
    enum CorrectionResult {
        CorrectionDone = 0,
        // The selected grid is not the stored one, or the lists do not hold
        // one finite entry per grid point.
        CorrectionGridMismatch,
        // A present field-scale key is not above 0 (m_BadScaleKey names it).
        CorrectionBadScale,
        // The table or the point file could not be written.
        CorrectionWriteFailed,
    };

    // How a grid marking ended.
    enum GridRunResult {
        GridRunDone = 0,
        GridRunStopped,
        // A platform run without an open motion card marks nothing.
        GridRunNoMotionCard,
    };

    static const int TableSide = 257;
    static const int TableRecords = TableSide * TableSide;
    static const qint64 TableBytes = qint64(TableRecords) * 16;
    static const int SettingsKeyCount = 18;

    static ManualHighCarlibrationData* Instance();
    // Tests: forgets the process-wide store, so the next Instance() builds a
    // fresh one from the files of the current program directory.
    static void ResetInstance();

    void LoadPara();
    // Writes the 18 settings; false when the file could not be written.
    bool SavePara();
    // The settings differ from what was last read or written: saving
    // unchanged ones would rewrite the file for nothing.
    bool SettingsUnsaved() const;
    // Edits the settings and writes them when they changed; when the file
    // cannot be written the settings in use go back to what they were and
    // its name is added to `unwritten`.
    bool StoreSettings(const std::function<void(ManualHighCarlibrationData&)>& edit, QStringList& unwritten);
    double GetInterval(int gridIndex) const;
    // Points per side of a grid index; 3 for an index outside 0 to 5.
    int GridSize(int gridIndex) const;
    QVector<QPointF> ReadText(int gridIndex, bool gridFile) const;
    // Replaces the point file whole; false when it could not be written.
    bool WriteText(const QVector<QPointF>& points, int gridIndex, bool gridFile) const;
    void InitDir();
    void InitList();
    // The layer table for a grid marking, taken on the GUI thread (it reads
    // the current document), then sent to the card by a worker.
    void PrepareLayerParams(int layer, double speed, double jumpSpeed);
    void DownloadLayerParams();
    void LayerParamDownload(int layer, double speed, double jumpSpeed);

    // ---- the correction computation -------------------------------------
    QVector<QPointF> Calculate(QPointF corner, int n) const;
    void Calculate(QVector<BoxManualData>& pairs) const;
    void InitListData_Sort();
    void InitListData_SortX();
    void InitListData_AddData();
    void InitListDataEx();
    QVector<QPointF> GetData_2DSplinesInit(const QVector<QPointF>& polygon) const;
    QPointF _2DGetData_SplinesXEx(const QVector<QPointF>& polygon, int segment, double t) const;
    QPointF _2DGetData_SplinesYEx(const QVector<QPointF>& polygon, int segment, double t) const;
    void GetData_2DSplinesX(const QVector<QPointF>& polygon, int segment, double t, QPointF& out) const;
    void GetData_2DSplinesY(const QVector<QPointF>& polygon, int segment, double t, QPointF& out) const;
    QVector<QPointF> InvertPolygon(const QVector<QPointF>& data) const;
    bool GetTrueCaDePoint(QVector<QPointF>& column);
    // Computes the table of m_PointList and writes it. A grid other than
    // m_Point, lists of the wrong length or with a point that is no finite
    // number, a bad scale key or a failed write change nothing.
    CorrectionResult SetCaloPBoxParaFile_Laser(int gridIndex);
    // Folds the entered points into a copy of m_PointList, computes and
    // writes the table and the point file; the list, the table and both
    // files change together, or none of them.
    CorrectionResult CalculateFormData(const QVector<QPointF>& points, int gridIndex);
    // Pairs imported points with the grid on a copy of m_PointList; the
    // report receives the nine texts. Returns the points to show.
    QVector<QPointF> CalculateImportData(const QVector<QPointF>& points, const QVector<int>& badLines,
                                         int badCount, int emptyCount, ImportReport& report) const;
    // A host-sent table with the measured points of the grid: the point file
    // and the table file are both written before the table replaces m_Table
    // and the card library reloads it; false (and nothing changed) when
    // either cannot be written.
    bool StoreTable(const std::vector<CaliOffset>& table, const QVector<QPointF>& points, int gridIndex);
    // Has the card library reload its settings, and so its tables, when
    // high-precision correction is on. Returns the card library's code.
    int ReloadCardTables() const;
    // The card settings file of the program directory.
    static QString CardSettingsName();
    static QString CardSettingsPath();
    // The name of the settings file.
    QString SettingsFileName() const;
    // What switching high-precision correction came to.
    struct SwitchOutcome {
        // The card library's code of its reload: 0, or 1 without a card.
        int code = 0;
        // Files that could not be written: the card library was not asked.
        QStringList unwritten;
        bool Done() const { return unwritten.isEmpty() && (code == 0 || code == 1); }
    };
    // Switches high-precision correction: the setting and "bHighPrecisionCali"
    // of the card settings are written, then the card library reloads. The
    // switch in use changes only once both files hold it; a file that cannot
    // be written, or a reload the card library refuses, leaves the files and
    // the switch as they were.
    SwitchOutcome SwitchHighPrecision(bool on);
    // Makes `grid` over `range` the current grid with the pairs of `list`:
    // its point file, then the settings. The list, grid and range in use
    // change only once both files hold them; when the settings cannot be
    // written the point file is put back. Unwritten files are added to
    // `unwritten`.
    bool StoreGrid(int grid, double range, const QVector<BoxManualData>& list, QStringList& unwritten);
    // The card library's text of a result code.
    static QString CardLibraryText(int code);

    // ---- the grid marking -----------------------------------------------
    // A grid run readied on the GUI thread before any event is processed and
    // before its worker starts: the last run's stop flag is cleared and the
    // coming run's stop registered, so every stop from here on ends the run.
    // Held until the run has ended.
    class GridRunClaim
    {
    public:
        explicit GridRunClaim(ManualHighCarlibrationData& store);
        ~GridRunClaim();
        GridRunClaim(const GridRunClaim&) = delete;
        GridRunClaim& operator=(const GridRunClaim&) = delete;

    private:
        ManualHighCarlibrationData& m_store;
        std::unique_ptr<CalibrationMarking::Guard> m_registered;
    };
    // Marks the grid; a run its caller has not claimed claims itself.
    GridRunResult CarlibLaser(double range, int points, int layer, double speed, double jumpSpeed);
    QVector<QVector<DOT3>> GetXldList(QPointF centre, double length) const;
    // Strokes of the circle figure at a centre (closed outline, then the
    // fill lines when hatching is on).
    QVector<QVector<DOT3>> GetCircleList(QPointF centre) const;
    // Ends a grid marking: the flag, the card's list and, in a platform
    // run, every axis. Any thread.
    void StopCarlib();
    bool IsStopRequested() const { return m_StopRequested.load(); }

    // ---- settings (file keys of the same names) --------------------------
    bool m_CarlibEnable = false;
    double m_RealArange = 100.0;
    int m_Point = 0;
    int m_Graph = 0;
    double m_CrossLength = 5.0;
    bool m_PlatformEnable = false;
    bool m_XMoveReverse = false;
    bool m_YMoveReverse = false;
    bool m_CCDEnable = false;
    double m_MoveVel = 50.0;
    double m_MoveAcc = 200.0;
    QString m_ImportPath;
    bool m_XImportReverse = false;
    bool m_YImportReverse = false;
    bool m_ImportSort = true;
    double m_CircleRadius = 1.0;
    bool m_EnableHatch = false;
    double m_HatchDis = 0.1;

    // ---- working values ----------------------------------------------------
    QVector<BoxManualData> m_PointList;
    int m_ColCount = 0;
    int m_RowCount = 0;
    double m_Border[4] = {0, 0, 0, 0};
    double m_IntervalX = 10.0;
    double m_IntervalY = 10.0;
    double m_Tolerance = 0.002;
    double m_ExtendCount = 3.0;
    QVector<BoxManualData> m_CalcList;
    int m_TableSize = TableSide;
    std::vector<CaliOffset> m_Table;
    QVector<int> m_GridSizes{3, 5, 9, 17, 33, 65};
    QVector<int> m_GraphTypes{0, 1, 2};
    QString m_IniPath;
    LayerParamEx m_LayerParams;
    // The scale key a refused correction run named.
    QString m_BadScaleKey;

private:
    ManualHighCarlibrationData();

    QVariantList SettingsValues() const;
    void SetSettingsValues(const QVariantList& values);
    // The switch in the settings and the card settings file: both, or
    // neither (the one written is put back).
    bool WriteSwitch(bool on, QStringList& unwritten);

    static QString PointFileName(int gridIndex, bool gridFile);
    static QString PointFilePath(int gridIndex, bool gridFile);
    // Reads the field scale keys; false (m_BadScaleKey set) when a present
    // one is not above 0.
    bool ReadFieldScale(double& kx, double& ky);
    // The table of a pair list, on the scratch values.
    void ComputeTable(const QVector<BoxManualData>& pairs, int gridIndex, double kx, double ky,
                      std::vector<CaliOffset>& table);
    // The grid is the stored one, and the list (and the entered points,
    // when given) hold one finite point per grid point.
    bool ListsFitGrid(int gridIndex, const QVector<QPointF>* entered = nullptr) const;
    static bool WriteTableFile(const std::vector<CaliOffset>& table, QString* failure = nullptr);
    // Stop checks of the grid marking.
    bool Stopped() const { return m_StopRequested.load(); }
    bool AxisFaulted(int axis) const;

    // The settings as last read or written.
    QVariantList m_SavedSettings;
    std::atomic<bool> m_StopRequested{false};
    std::atomic<bool> m_PlatformRun{false};
    std::atomic<int> m_Claims{0};
};
