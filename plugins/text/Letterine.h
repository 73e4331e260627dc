#pragma once

#include "BarCodeParam.h"
#include "Glyphs.h"
#include "IMarkToolBase.h"
#include "TQText.h"
#include "TextFontType.h"

#include <functional>

class ShapePointPool;
class UpdateTextThread;

// The text tool: a fixed or variable text drawn with a TrueType or SHX font
// (or, by its font type, as a bar code), straight or on an arc.
//
// The text lives in two stages: glyph outlines of the current text in the
// source's units (m_TextPolys), and the edges the layout makes of them in
// millimetres. Marking can step a variable text before or after it marks,
// in the marking thread or on the tool's own update thread.
//
// Threads: the GUI thread edits, draws and saves; a marking thread marks and
// steps; the update thread steps. The tool mutex of the base guards every
// field. A step or regeneration copies what it needs under the lock, does the
// slow work (the text's parts, the font engines) without it, and puts the
// new text, outlines and edges in place together under the lock, so nobody
// sees half a step. An edit made meanwhile wins: the step's result is then
// dropped. The document is saved and repainted with no tool lock held.
class Letterine : public IMarkToolBase
{
public:
    static constexpr int WriteVersion = 4;

    Letterine();
    Letterine(double x, double y);
    Letterine(const Letterine& other);
    ~Letterine() override;

    bool IsPolygon() override { return false; }
    bool CanDissimilation() override { return false; }
    bool CanFill() override { return true; }
    IMarkToolBase* CloneSub() override;
    bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc) override;
    void SetToolAngleSub(double angle) override;
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("Letterine"); }
    QString GetToolModuleName() const override { return QStringLiteral("Letterine"); }
    void ReadSub(QTextStream& stream) override;
    MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers, const QVector<MarkTool*>& tools,
                        int index) override;
    QRectF BoundRectSub() override;
    void TransformSub(const QMatrix& matrix) override;
    void ResetEdges() override;
    QString GetRunText() override;
    bool HasRunText() override { return true; }

    // Steps the variable text; on success regenerates, repaints and saves
    // the document. False when a part failed; a failed save is kept
    // (SaveOwed) for the marking to refuse.
    bool GetNextText();
    // Regenerates outlines and edges from the current text; without force
    // only when the trimmed text or the font changed.
    void UpdateText(bool force);
    bool NeedCheckCodeText() const;
    TextFontType GetFontType() const;
    void SetFontType(TextFontType type);
    int GetBarCodeType() const { return 0; }
    // The base's mark-enable flag (the dialog's "IsMarking").
    void SetMarkEnable(bool mark) { m_bIsMark = mark; }
    // Waits until a step on the update thread has finished.
    void WaitForUpdate();

    // Reads or changes the settings under the tool lock; a change drops the
    // result of a step that is still running.
    void Inspect(const std::function<void(const Letterine&)>& read) const;
    void Edit(const std::function<void(Letterine&)>& change);

    // Outlines of the current text with the tool's source; sets m_CurText
    // and m_LineHeight.
    void GetTextPoly(Glyphs& glyphs);

    // The preview of the settings dialog, 5 mm high, without a tool.
    static void GetTextPoly(TextFontType type, const QString& fontName, const QString& text,
                            bool bold, bool italic, int align, int distMode, double dist, bool arc,
                            double radius, bool outside, bool reverse, double baseAngle,
                            double toolAngle, PolylineSet& result, char* error,
                            const BarCodeParam& barCode);
    static void ResetEdges(const Glyphs& glyphs, double lineHeight, int align, int distMode,
                           double dist, bool arc, double radius, bool outside, bool reverse,
                           double baseAngle, double toolAngle, PolylineSet& result, bool barCode);

    // Outlines mapped through a row-by-row 3 x 3 matrix with the spacing of
    // the tool (along the tool angle), of the preview (along x), or flat.
    void TransFormPolysText(const Glyphs& in, const double* matrix, Glyphs& out,
                            ShapePointPool* pool = nullptr) const;
    static void TransFormPolysText(const Glyphs& in, const double* matrix, int distMode,
                                   double dist, Glyphs& out);
    void TransFormPolysText(const Glyphs& in, const double* matrix, PolylineSet& out) const;

    QString m_CurText;
    double m_LineHeight = 0;
    bool m_PreventDumpText = false;
    TextFontType m_FontType = TextFontType_TTF;
    QString m_TTFFontName;
    QString m_SHXFontName;
    int m_DistMode = 0;
    double m_Dist = 1.0;
    double m_Spare1 = 0;
    double m_Height = 5.0;
    int m_Align = 0;
    bool m_Bold = false;
    bool m_Italic = false;
    double m_Spare2 = 0;
    int m_Spare3 = 0;
    bool m_Arc = false;
    double m_Radius = 10.0;
    double m_BaseAngle = 90.0;
    bool m_Reverse = false;
    bool m_Outside = false;
    bool m_Spare4 = false;
    double m_Spare5 = 90.0;
    TQText m_Text;
    UpdateTextThread* m_pUpdateThread = nullptr;
    double m_X = 0;
    double m_Y = 0;
    double m_Matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Glyphs m_TextPolys;
    QString m_RunText;
    QString m_PrevFontName;
    int m_PrevFontType = 0;
    int m_UpdateMode = 0;
    BarCodeParam m_BarCodeParam;
    bool m_bNewPolys = false;
    bool m_OutData = true;

private:
    struct OutlineSource;
    struct Snapshot;
    struct Outlines;

    Snapshot TakeSnapshot() const;
    Outlines Regenerate(const Snapshot& snapshot, bool force);
    // Under the tool lock.
    void PutOutlines(Outlines& outlines);
    static bool GenerateOutlines(const OutlineSource& source, const QString& text, Glyphs& out,
                                 double& lineHeight);
    void LayOutFont();
    void LayOutBarCode();
    void StartUpdateThread();
    bool HasEdges() const;
    bool SaveOwed() const;
    // Saves the document again after a failed save; true once it is saved.
    bool SaveOwedDocument();
    // The run ends: the document named could not be saved.
    static MarkToolResult SaveFailed(MarkShapeContainer* doc);
    // Mode 0: the text stepped to was not marked, its save having failed.
    void KeepUnmarkedStep();
    // True once when that text is still the tool's: the next marking marks it.
    bool TakeUnmarkedStep();

    // Bumped by every change of the text or its outline source.
    quint64 m_nRevision = 0;
    // The last step failed: the text still is the one marked before it.
    bool m_bStepFailed = false;
    // The document could not be saved after the last step: its file still
    // holds the text of before that step.
    bool m_bSaveOwed = false;
    // Mode 0: the step at revision m_nUnmarkedRevision was not marked.
    bool m_bStepUnmarked = false;
    quint64 m_nUnmarkedRevision = 0;
    // Point buffers an SHX text object replaced, which its next layout fills
    // rather than fresh memory: the edges a layout replaced take the next
    // outlines, the outlines a regeneration replaced take its edges. A
    // buffer a copy still shares (the undo history's, the drawing's, the
    // marking's) is left to that copy.
    Glyphs m_SparePolys;
};

// c = a * b for row-by-row 3 x 3 matrices; c must be neither a nor b.
void MatrixMult(const double* a, const double* b, double* c);
