#pragma once

#include "IModalAnswerer.h"

#include <QMutex>
#include <QQueue>
#include <QThread>
#include <QVector>
#include <functional>

// Answers message boxes and modal dialogs for a test, in place of an operator.
// Installed for its lifetime. Every box asked is recorded with the thread it
// was asked on; a box without a queued answer fails the test and answers 0
// (No for questions is never assumed), so nothing waits for a person.
class ModalAnswers : public IModalAnswerer
{
public:
    struct AskedBox {
        MessageBoxRequest request;
        bool onGuiThread = false;
    };
    using DialogAnswer = std::function<int(QDialog&)>;
    using BoxResponder = std::function<int(const MessageBoxRequest&)>;
    // Returns the index of the entry to pick, -1 for none.
    using MenuAnswer = std::function<int(const MenuRequest&)>;

    ModalAnswers();
    ~ModalAnswers() override;

    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    // The value the next box returns (a button index or a standard button code).
    void AnswerNextBox(int result);
    // Answers every box without a queued answer by asking the function.
    void AnswerBoxesWith(BoxResponder responder);
    // The next dialog is handed to the function, which may fill it and returns
    // what exec() would have returned.
    void AnswerNextDialog(DialogAnswer answer);

    // The next context menu is handed to the function.
    void AnswerNextMenu(MenuAnswer answer);
    // The next context menu picks the entry with this text; an empty text
    // closes it without a pick.
    void PickInNextMenu(const QString& text);

    QVector<AskedBox> AskedBoxes() const;
    int DialogsAsked() const;
    QVector<MenuRequest> AskedMenus() const;

    int AnswerMessageBox(const MessageBoxRequest& request) override;
    int AnswerDialog(QDialog& dialog) override;
    int AnswerMenu(const MenuRequest& request) override;

private:
    mutable QMutex m_mutex;
    QQueue<int> m_boxAnswers;
    BoxResponder m_responder;
    QQueue<DialogAnswer> m_dialogAnswers;
    QVector<AskedBox> m_asked;
    int m_dialogsAsked = 0;
    QQueue<MenuAnswer> m_menuAnswers;
    QVector<MenuRequest> m_menus;
};
