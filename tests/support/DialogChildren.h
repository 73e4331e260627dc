#pragma once

#include <QAbstractButton>
#include <QObject>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

// A dialog's widget by its object name; a missing one fails the test.
template <typename T>
T* Child(QObject& parent, const char* name)
{
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

inline void Click(QObject& dialog, const char* button)
{
    Child<QAbstractButton>(dialog, button)->click();
}

// Whether a dialog's widget would be seen were the dialog shown (offscreen
// dialogs are not), and whether it takes input.
inline bool Shown(QWidget& dialog, const char* name)
{
    return Child<QWidget>(dialog, name)->isVisibleTo(&dialog);
}

inline bool Enabled(QObject& dialog, const char* name)
{
    return Child<QWidget>(dialog, name)->isEnabled();
}
