#pragma once

// The main window with its run windows on the simulated card, a document of
// one point as the run box's document, and the helpers that hold a pass on
// the card and wait for the run's states.

#include "../mainwindow/MainWindowFixture.h"

#include "Form_Marking.h"
#include "IMarkCardBase.h"
#include "MarkCardInstance.h"
#include "QRulerView.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>

class RunsFixture : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        Sim().HoldTask(0);
        MainWindowFixture::TearDown();
    }

    // The window shown and supervising, a document of one point as the box's.
    Form_Marking* StartBox()
    {
        MainWindow* window = StartWindow();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        m_doc = new QRulerView(window);
        m_doc->AddMarkPoint(QPointF(1, 1));
        Form_Marking* box = Form_Marking::Instance();
        EXPECT_NE(box, nullptr);
        QRulerView* doc = m_doc;
        box->SetDocumentSource([doc] { return doc; });
        return box;
    }

    // A document of one point, saved and opened in the main window. The
    // documents' folder may have gone with a job test's own.
    QRulerView* OpenDoc(const QString& name)
    {
        EXPECT_TRUE(QDir().mkpath(Env().Path("MarkFile")));
        QRulerView view;
        view.SetFileName(name);
        view.AddMarkPoint(QPointF(1, 1));
        EXPECT_TRUE(view.SaveDoc());
        MainWindow::Instance()->OpenFile(name);
        QRulerView* doc = MainWindow::Instance()->GetDoc(name);
        EXPECT_NE(doc, nullptr) << name.toStdString();
        return doc;
    }

    static IMarkCardBase* Card() { return MarkCardInstance::Instance(); }
    static MarkStatus CardStatus() { return Card()->GetMarkStatus(); }

    template <class W>
    static W* Child(const char* name)
    {
        W* widget = Form_Marking::Instance()->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static QString StatusText() { return Child<QLabel>("labelStatus")->text(); }

    // The card holds every task: a pass lasts until Sim().HoldTask(0) or a stop.
    void HoldPasses() { Sim().HoldTask(1); }
    // Long enough for a sanitizer build on a loaded machine; only a failure waits it out.
    static bool WaitFor(const std::function<bool()>& condition, int ms = 15000)
    {
        return QTest::qWaitFor(condition, ms);
    }
    // The run has reached the card: its task is on the card and running.
    bool WaitPassOnCard() { return WaitFor([this] { return Sim().TaskRunning() != 0; }); }
    static bool WaitRunEnded()
    {
        return WaitFor([] { return !Form_Marking::Instance()->IsRunning() && Form_Marking::Instance()->isEnabled()
                                   && Form_Marking::Instance()->findChild<QPushButton*>("pushButtonCancel")->isEnabled(); });
    }

    QRulerView* m_doc = nullptr;
};
