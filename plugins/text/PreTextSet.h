#pragma once

#include "TQTextProxy.h"

#include <QWidget>

class MarkShapeContainer;
class Ui_PreTextSet;

// The earlier-object page of the part dialog: the objects before the edited
// text tool, of which a text tool is chosen.
class PreTextSet : public QWidget
{
    Q_OBJECT
public:
    PreTextSet(MarkShapeContainer* doc, int position, QWidget* parent);
    ~PreTextSet() override;

    void SetTextVar(const TQTextProxy& part);
    // False when no row is chosen or the chosen object has no text.
    bool Update();
    const TQTextProxy& GetTextVar() const { return m_Part; }

private:
    Ui_PreTextSet* ui;
    MarkShapeContainer* m_pDoc;
    int m_nPosition;
    TQTextProxy m_Part;
};
