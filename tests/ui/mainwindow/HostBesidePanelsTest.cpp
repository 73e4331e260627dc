// A host switches the current document while the operator is half-way
// through typing a value into one of the window's panels (the layer panel,
// the object panel), which are no dialogs and so do not hold the host off:
// the typed value lands on the document it was typed for or is dropped with
// the panel showing the new document, and never lands on the other one.

#include "../host/HostFixture.h"
#include "../host/ScribeHost.h"

#include "DialogRules.h"
#include "LayerParamEx.h"
#include "MarkLayerParamForm.h"
#include "MarkShapeContainer.h"
#include "MarkTool.h"
#include "MarkToolRectangle.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <functional>

namespace {

// What the panels edit of a document: layer 0's speed and the selected
// square's centre.
struct Edited {
    double speed;
    double x;
    bool operator==(const Edited& other) const { return speed == other.speed && x == other.x; }
};

std::ostream& operator<<(std::ostream& out, const Edited& e)
{
    return out << "speed " << e.speed << ", x " << e.x;
}

class HostBesidePanelsTest : public HostFixture
{
protected:
    // A document with layer 0 at the speed and one selected 10 mm square
    // centred on x.
    QRulerView* Document(const QString& name, double speed, double x)
    {
        QRulerView* doc = OpenDoc(name, false);
        doc->GetLayerParams()->GetLayerData()[0].Vel = speed;
        doc->GetLayerParams()->GetLayerData()[0].UseDefault = false;
        doc->AddMarkTool(new MarkTool(new MarkToolRectangle(x - 5, -5, 10, 10)));
        doc->GetMarkTools()->SelectItems({0});
        doc->EmitSelectChanged();
        return doc;
    }

    static Edited Of(QRulerView* doc)
    {
        const QRectF square = (*doc->GetMarkTools())[0]->BoundRect();
        return {doc->GetLayerParams()->GetLayerData()[0].Vel, square.center().x()};
    }

    static QDoubleSpinBox* Box(const char* name)
    {
        auto* box = MainWindow::Instance()->findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
        EXPECT_NE(box, nullptr) << name;
        return box;
    }
};

TEST_F(HostBesidePanelsTest, AValueTypedWhileTheHostSwitchesDocumentsNeverLandsOnTheOtherDocument)
{
    struct Source {
        const char* name;
        std::function<void(QRulerView* other)> switchTo;
    };
    const Source sources[] = {
        {"HSX SetCurDoc",
         [this](QRulerView* other) {
             EXPECT_EQ(host.Ask("SetCurDoc", {other->GetFileName()}), U("0,文档切换成功"));
         }},
        {"scribe-port offset run",
         [](QRulerView* other) {
             ScribeHost scribe;
             ASSERT_TRUE(scribe.Connect());
             const int index = MainWindow::Instance()->GetDocs().indexOf(other);
             EXPECT_EQ(scribe.Ask(QStringLiteral("_TQSetOffset(%1);").arg(index).toUtf8()),
                       QStringLiteral("_TQSetOffset(%1,文档执行成功);").arg(index));
             EXPECT_TRUE(WaitHostIdle());
         }},
    };
    struct Field {
        const char* name;
        const char* typed;
        // What the operator's typing gives the document it was typed for.
        Edited typedFor;
        // Pressed after the field was left, when the panel stores on a button.
        const char* apply;
    };
    const Edited kA{100, 0};
    const Edited kB{200, 30};
    const Field fields[] = {
        {"doubleSpinBoxMarkSpeed", "1234", {1234, kA.x}, "pushButtonApply"},
        {"doubleSpinBoxPosX", "5", {kA.speed, 5}, nullptr},
        // A value equal to what the box holds: nothing is reported while
        // typing, only when the box is left.
        {"doubleSpinBoxPosX", "0", kA, nullptr},
    };
    for (const Source& source : sources) {
        for (const Field& field : fields) {
            SCOPED_TRACE(std::string(source.name) + " " + field.name + " " + field.typed);
            MainWindow* window = StartHost("[Authority]\nEnable=0\n");
            QRulerView* b = Document("b", kB.speed, kB.x);
            QRulerView* a = Document("a", kA.speed, kA.x);
            ASSERT_EQ(window->GetActiveView(), a);
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            window->findChild<MarkLayerParamForm*>()->ResetLayerData();

            QDoubleSpinBox* box = Box(field.name);
            DialogRules::TypeOver(box, QString::fromLatin1(field.typed));
            source.switchTo(b);
            ASSERT_EQ(window->GetActiveView(), b);
            // The operator types on, where the keys go now, then leaves the
            // field and confirms what the panel shows.
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClicks(focus ? focus : window, QStringLiteral("9"));
            box->clearFocus();
            QApplication::processEvents();
            if (field.apply)
                window->findChild<MarkLayerParamForm*>()->findChild<QPushButton*>(field.apply)->click();

            EXPECT_EQ(Of(b), kB) << "the other document";
            const Edited nowA = Of(a);
            if (!(nowA == field.typedFor)) {
                EXPECT_EQ(nowA, kA) << "the typed value is dropped";
                EXPECT_EQ(box->value(), field.apply ? kB.speed : kB.x) << "the panel shows the new document";
            }
            MainWindow::ClearMainWnd();
        }
    }
}

} // namespace
