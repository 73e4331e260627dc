#pragma once

// The machine dialogs as the program runs them: the card library with the
// simulated card in the working directory, which is also the program
// directory; the settings read as at start-up; the operating-system seam
// recording commands (its media root a folder of the test); boxes and
// dialogs answered by the test.

#include "../../cardlib/CardTestSupport.h"

#include "ModalAnswers.h"
#include "TQMarkCard.h"
#include "TestSystemActions.h"

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class MachineFixture : public CardFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the marking card on the simulated card (profile 0x60: NOR flash)
    // and installs it as the process's marking card.
    void OpenMarkCard(int profile = 0x60);
    QString Path(const QString& relative) { return Env().Path(relative); }
    bool Write(const QString& relative, const QByteArray& content);
    QByteArray Read(const QString& relative) { return Env().Dir().readFile(relative); }
    // uisetting.ini as given, then the settings read again.
    void UiSettings(const QByteArray& text);

    // count copies of text.
    static QStringList Repeated(int count, const QString& text);
    // The lines of the error log so far.
    QStringList ErrorLogLines();
    // The texts of the boxes asked so far, "title / text" each.
    QStringList Boxes() const;
    // The next box is answered with this button.
    void Answer(int button = QMessageBox::Ok) { answers.AnswerNextBox(button); }
    // The commands (number, two parameters) the simulated card is sent while
    // action runs on this thread; the card's status polls, on threads of
    // their own, are left out.
    std::vector<std::array<uint32_t, 3>> CommandsSentBy(const std::function<void()>& action);
    // Waits, processing events, until the condition holds (at most timeoutMs).
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

    TestSystemActions system;
    ModalAnswers answers;
    std::unique_ptr<TQMarkCard> markCard;
};
