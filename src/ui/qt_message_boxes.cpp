/*
 * Shows each message as an application-modal QMessageBox with no owner and Chinese button texts,
 * or, while answers are queued, answers it from the queue without showing anything. Every request,
 * shown or answered from the queue, is first recorded with the title actually used, and
 * takeShownBoxes hands that record over and empties it. The queue and the record are
 * function-local statics, so all QtMessageBoxes objects share them.
 */
#include "ui/qt_message_boxes.h"

#include <QMessageBox>
#include <QPushButton>
#include <deque>

#include "ui/gbk_qt.h"

namespace tankora {
namespace {

// The buttons' texts as a Chinese desktop shows them, whichever Qt translation is installed.
const std::string kYesText = "\xca\xc7\x28\x26\x59\x29";  // 是(&Y)
const std::string kNoText = "\xb7\xf1\x28\x26\x4e\x29";   // 否(&N)
const std::string kOkText = "\xc8\xb7\xb6\xa8";           // 确定

// Made on first use and shared by every caller, so answers queued through one object are taken by
// boxes asked for through any other.
std::deque<MessageAnswer>& queuedAnswers() {
    static std::deque<MessageAnswer> answers;
    return answers;
}

std::vector<ShownMessageBox>& shownBoxes() {
    static std::vector<ShownMessageBox> boxes;
    return boxes;
}

MessageAnswer runBox(const std::string& text, const std::string& title, MessageIcon icon,
                     MessageButtons buttons) {
    // Error maps to Critical; every other icon maps to Information.
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    toQString(title), toQString(text), QMessageBox::NoButton, nullptr);
    box.setWindowModality(Qt::ApplicationModal);
    // A path or a typed text that looks like markup is shown as it is.
    box.setTextFormat(Qt::PlainText);
    if (buttons == MessageButtons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(toQString(kOkText));
        box.exec();
        return MessageAnswer::Ok;
    }
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(toQString(kYesText));
    box.button(QMessageBox::No)->setText(toQString(kNoText));
    box.setDefaultButton(QMessageBox::Yes);
    // Escape and the close box leave the choice unmade, which counts as No.
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    // Only a click on Yes gives Yes; No, Escape and the close box all give No.
    return box.clickedButton() == box.button(QMessageBox::Yes) ? MessageAnswer::Yes : MessageAnswer::No;
}

}  // namespace

MessageAnswer QtMessageBoxes::showMessage(const std::string& text, const std::string& title, MessageIcon icon,
                                          MessageButtons buttons) {
    const std::string& shownTitle = title.empty() ? kDefaultMessageTitle : title;
    // Recorded before the queue is consulted, so scripted boxes appear in takeShownBoxes just as
    // shown ones do.
    shownBoxes().push_back({text, shownTitle, icon, buttons});
    if (!queuedAnswers().empty()) {
        const MessageAnswer answer = queuedAnswers().front();
        queuedAnswers().pop_front();
        // An Ok box still uses up a queued answer: with Yes queued, an Ok box returns Ok and the
        // Yes is gone.
        if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;  // its only button
        // Any queued answer other than Yes becomes No.
        return answer == MessageAnswer::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    return runBox(text, shownTitle, icon, buttons);
}

void QtMessageBoxes::queueAnswer(MessageAnswer answer) { queuedAnswers().push_back(answer); }

void QtMessageBoxes::clearQueuedAnswers() { queuedAnswers().clear(); }

std::vector<ShownMessageBox> QtMessageBoxes::takeShownBoxes() {
    std::vector<ShownMessageBox> boxes;
    // The swap leaves the shared record empty, so the next call returns only boxes asked for after
    // this one.
    boxes.swap(shownBoxes());
    return boxes;
}

}  // namespace tankora
