#pragma once

#include "CCDBufdata.h"
#include "StepTool.h"

#include <QByteArray>
#include <QVector>

class CCDServer;

// What a camera step is set to: saved with it, edited as a whole in its
// dialog. The three per-attempt lists hold at least m_CCDCnt entries.
struct CCDStepSettings
{
    enum WorkMode : int { Shot = 0, ClearOffset = 1, TakeBuffered = 2, ClearBuffer = 3 };
    enum FailMode : int { FailEnds = 0, FailGoesOn = 1, FailJumps = 2 };

    int m_WorkMode = Shot;            // any value above 2 clears the buffer
    int m_CCDCnt = 1;                 // attempts of one shot
    double m_RetakeDelay = 10;        // ms; kept, the exchange does not wait on it
    QVector<int> m_Exposure;          // per attempt
    QVector<int> m_ModelIndex;        // per attempt: the camera's template
    QVector<int> m_CCDPosIndex;       // per attempt: the photo position, or none
    int m_FailMode = FailEnds;        // any value above 1 jumps to m_CursorNum
    int m_CursorNum = 0;
    bool m_MainSystem = true;         // offsets correct the galvo
    bool m_MotionSystem = true;       // offsets correct the platform
    double m_OffSetX = 0;             // platform offsets, copied into every record
    double m_OffSetY = 0;
    bool m_SaveInBuf = false;         // results go to the correction buffer
};

// Connects a run to the camera system. In its shot mode it lets the card
// finish what is queued, asks the camera for a measurement (retrying on NG
// or silence), answers OK or NG, and applies the reply as the document's
// galvo and platform corrections or as absolute shapes to mark, or stores
// it in the correction buffer all documents share. Its other modes clear
// the corrections, take the oldest buffered record, or empty the buffer.
//
// The settings are edited in the GUI thread with the dialog; a run only
// reads them. The shapes of the last absolute record are replaced by the
// marking thread while the canvas draws them: they are swapped under the
// tool lock, and drawing works on a copy taken under it.
class MarkToolCCD : public StepTool, public CCDStepSettings
{
public:
    enum ParseResult : int { ReplyMalformed = -1, ReplyOk = 0, ReplyNg = 1 };
    // What one attempt gathers of a reply before it gives up on it.
    static constexpr int MaxReplyBytes = 1 << 20;
    static const char* const OkAnswer;
    static const char* const NgAnswer;

    MarkToolCCD();
    MarkToolCCD(double x, double y);
    MarkToolCCD(const MarkToolCCD& other);

    // The initial settings: one attempt, exposure -1, template 0, photo
    // position 0, retake delay 10, failure ends the run.
    void InitCCD();

    IMarkToolBase* CloneSub() override { return new MarkToolCCD(*this); }
    bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc) override;
    void DrawSub(QPainter& painter, QRulerView* view) override;
    // No anchor: a camera step read back sits at (0, 0).
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("MarkToolCCD"); }
    void ReadSub(QTextStream& stream) override;
    MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers, const QVector<MarkTool*>& tools,
                        int index) override;
    // The anchor while no shapes are shown, else the union of the shapes.
    QRectF BoundRectSub() override;

    // One reply frame, from its begin marker to the first character of its
    // end marker, into correction records carrying the step's platform
    // offsets and system flags.
    int ParseCCDCmd(const QByteArray& frame, QVector<CCDBufdata>& records) const;
    // Applies one record: an offset record sets the document's corrections
    // by the step's own flags; an absolute record is marked into the open
    // card list and kept for drawing.
    void CCDMarkData(const CCDBufdata& record, LayerParamEx* layers);
    // The shapes of the last absolute record applied.
    QVector<CCDData> CCDDatas() const;

private:
    struct Attempt;
    enum AttemptEnd : int { NextAttempt, ShotFails, ShotSucceeds };

    // The camera exchange of the shot mode; true when it succeeded. The
    // record to apply is left in applied.
    bool TakeShot(IMarkCardBase* card, CCDBufdata& applied);
    int AttemptCount() const;
    AttemptEnd RunAttempt(IMarkCardBase* card, CCDServer* server, const Attempt& attempt, CCDBufdata& applied);
    AttemptEnd HandleReply(CCDServer* server, const QByteArray& frame, CCDBufdata& applied);
    void MoveToPhotoPosition(int position) const;
    void AddShapes(const CCDData& shape, LayerParamEx* layers);
    void SetShapes(const QVector<CCDData>& shapes);

    QVector<CCDData> m_CCDDatas;
};
