// What the window tests share: finding a control by its name, checking its design text,
// acting on the entry dialog once its modal loop runs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "ui/qt_entry_dialog.h"

namespace tankora::testing {

template <typename T = QWidget>
T* findControl(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// A label's or a button's text.
inline void expectControlText(QWidget& control, const char* text) {
    const QString expected = QString::fromUtf8(text);
    if (auto* label = qobject_cast<QLabel*>(&control)) {
        EXPECT_EQ(label->text(), expected) << control.objectName().toStdString();
    } else if (auto* button = qobject_cast<QPushButton*>(&control)) {
        EXPECT_EQ(button->text(), expected) << control.objectName().toStdString();
    } else {
        ADD_FAILURE() << control.objectName().toStdString() << " is neither a label nor a button";
    }
}

// Starts `poll`, which calls `play` once, on the entry dialog, as soon as its modal loop
// runs; then open the dialog. `poll` must live until the dialog is gone.
inline void playWhenModal(QTimer& poll, std::function<void(QtEntryDialog&)> play) {
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&poll, play = std::move(play)] {
        auto* dialog = qobject_cast<QtEntryDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        poll.stop();
        play(*dialog);
    });
    poll.start();
}

}  // namespace tankora::testing
