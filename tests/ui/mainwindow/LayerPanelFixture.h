#pragma once

// The layer panel in the main window over a document of known layers. The
// laser settings the panel reads are process-wide: each test sets its own and
// gets the previous ones back; the global default layer and its file start
// from the built-in values.

#include "DocumentsFixture.h"

#include "GlassParam.h"
#include "LayerData.h"
#include "LayerParamEx.h"
#include "MarkLayerParamForm.h"
#include "MarkingMParam_TQ.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTextStream>
#include <functional>

// Selects the text, types, then Enter.
inline void Type(QAbstractSpinBox* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// The layer's lines as a document stores them.
inline QString LayerText(const LayerData& layer)
{
    QString text;
    QTextStream out(&text);
    layer.WriteLines(out);
    out.flush();
    return text;
}

// A field of a layer, what is typed into it, and the layer value it gives.
struct TypedLayerField {
    const char* field;
    const char* typed;
    std::function<double(const LayerData&)> stored;
    double expected;
};

class LayerPanelFixture : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        WriteUiSettings("[Authority]\nEnable=0\n");
        m_type = MarkingMParam_TQ::Instance()->GetMarkCardType();
        m_pulseWave = MarkingMParam_TQ::Instance()->GetIPG100WType();
        m_pulseWidthMode = GlassParam::Instance()->QPulseWidthType();
        GlassParam::Instance()->SetQPulseWidthType(0);
        RemoveDefaultFile();
    }

    void TearDown() override
    {
        DocumentsFixture::TearDown();
        MarkingMParam_TQ::Instance()->SetMarkCardType(m_type);
        MarkingMParam_TQ::Instance()->SetIPG100WType(m_pulseWave);
        GlassParam::Instance()->SetQPulseWidthType(m_pulseWidthMode);
        RemoveDefaultFile();
    }

    void RemoveDefaultFile()
    {
        const QString path = Path("ini/DefaultLayerParam.ini");
        QDir(path).removeRecursively();
        QFile::remove(path);
    }

    static void SetLaser(MarkCardType type, int pulseWave = 0)
    {
        MarkingMParam_TQ::Instance()->SetMarkCardType(type);
        MarkingMParam_TQ::Instance()->SetIPG100WType(FilberLaserType(pulseWave));
    }

    // The window with one document "a" current. The card reports its laser
    // type when it opens; the window's panel then shows a fibre laser of the
    // 100 W type, whose rows are all enabled but the duty cycle's.
    MainWindow* StartWithDocument()
    {
        MainWindow* window = StartWindow();
        SetLaser(MarkCard_FIBER, 1);
        Panel()->ResetUI();
        New("a");
        return window;
    }

    static MarkLayerParamForm* Panel() { return MainWindow::Instance()->findChild<MarkLayerParamForm*>(); }
    static QRulerView* View() { return MainWindow::Instance()->GetActiveView(); }
    static LayerData& Layer(int n) { return View()->GetLayerParams()->GetLayerData()[n]; }
    template <class Widget = QDoubleSpinBox>
    static Widget* Child(const char* name)
    {
        Widget* widget = Panel()->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static QTableWidget* Table() { return Child<QTableWidget>("tableWidgetLayer"); }
    static int ShownLayer() { return Child<QComboBox>("comboBoxLayerIndex")->currentIndex(); }
    static QColor Cell(int row)
    {
        return Table()->item(row, 1)->data(Qt::BackgroundRole).value<QBrush>().color();
    }

    // The layer keeps its own values, and the panel shows them.
    static void OwnValues(int n)
    {
        Layer(n).UseDefault = false;
        Panel()->ResetLayerData();
    }

    // A click on the row's number, as the operator chooses a layer.
    static void ChooseRow(int row)
    {
        QTableWidget* table = Table();
        QTableWidgetItem* item = table->item(row, 0);
        table->scrollToItem(item);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
    }

    static void Click(const char* button) { QTest::mouseClick(Child<QAbstractButton>(button), Qt::LeftButton); }

private:
    MarkCardType m_type = MarkCard_FIBER;
    FilberLaserType m_pulseWave = FilberLaserType(0);
    int m_pulseWidthMode = 0;
};
