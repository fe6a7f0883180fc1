#pragma once

// Helpers for tests that drive the main window: find a control by its name, and send keys the way a
// user sends them, to whatever control holds the focus.

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <stdexcept>

namespace windowtest {

inline QWidget *control(QWidget &window, const QString &name)
{
    auto *widget = window.findChild<QWidget *>(name);
    if (!widget)
        throw std::runtime_error("no control named " + name.toStdString());
    return widget;
}

inline QString focusedName()
{
    QWidget *focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QString();
}

// Gives a control the focus and waits until the window reports it.
inline bool focusControl(QWidget &window, const QString &name)
{
    QWidget *widget = control(window, name);
    widget->setFocus(Qt::OtherFocusReason);
    return QTest::qWaitFor([widget] { return widget->hasFocus(); }, 1000);
}

// A key press and release delivered through the window, so the focused control receives it.
inline void pressKey(QWidget &window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window.windowHandle(), key, modifiers);
}

} // namespace windowtest
