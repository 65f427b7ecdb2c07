/*
 * Adapts Qt widgets to the toolkit's control interfaces, converting text with toGbk and toQString
 * and date-times through a day count from 1899-12-30. Each adapter holds only a pointer to its
 * widget and reads or writes it on every call. Window helpers place controls at design pixels,
 * centre a window now and again at its first expose, and make Return click a focused button
 * through an event filter owned by that button.
 */
#include "ui/qt_controls.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "text/date_text.h"
#include "ui/gbk_qt.h"

namespace tankora {
namespace {

constexpr int kSecondsPerDay = 86400;
// Half a second as a fraction of a day, added before truncation so times round to the nearest
// second.
constexpr double kHalfSecond = 0.5 / kSecondsPerDay;
// The long date of a Chinese desktop, as the program writes dates ("2005年3月7日").
const std::string kLongDateFormat = "\x79\x79\x79\x79\xc4\xea\x4d\xd4\xc2\x64\xc8\xd5";  // yyyy年M月d日

QDate dayZero() { return QDate(1899, 12, 30); }

}  // namespace

// Example: 2.25 rounds to 2.2500058, giving day 2 (1900-01-01) and int(0.2500058 × 86400) = 21600
// s, 06:00:00; -1.25 gives day -1 (1899-12-29) and the same 06:00:00, since the fraction is taken
// absolute.
QDateTime toQDateTime(double dateTime) {
    const double clamped = clampDate(dateTime);
    // To the nearest second, away from zero as the calendar fields are taken.
    const double rounded = clamped >= 0 ? clamped + kHalfSecond : clamped - kHalfSecond;
    const double wholeDays = std::trunc(rounded);
    const double fraction = std::fabs(rounded - wholeDays);
    // The clamp keeps the count within 0…86399, the seconds one QTime day holds.
    const int seconds = std::clamp(static_cast<int>(fraction * kSecondsPerDay), 0, kSecondsPerDay - 1);
    const QDate date = dayZero().addDays(static_cast<qint64>(wholeDays));
    return QDateTime(date, QTime(0, 0).addSecs(seconds), Qt::UTC);
}

double fromQDateTime(const QDateTime& dateTime) {
    const double days = static_cast<double>(dayZero().daysTo(dateTime.date()));
    // Integer division by 1000 drops milliseconds; for negative days the fraction is subtracted,
    // mirroring toQDateTime, so 1899-12-29 06:00 gives -1.25.
    const double fraction = (dateTime.time().msecsSinceStartOfDay() / 1000) / double(kSecondsPerDay);
    return days >= 0 ? days + fraction : days - fraction;
}

void placeControl(QWidget& control, const ControlPlace& place) {
    control.setGeometry(place.left, place.top, place.width, place.height);
}

namespace {

// Uses the frame geometry so the decorated window, not just its client area, ends up centred.
void moveFrameToCentre(QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

// Centres the window again when it is first exposed, then removes itself.
class CentreWhenFramed : public QObject {
public:
    // Parented to the window, so it dies with it even if never exposed; the object name lets
    // centreOnScreen find an existing one.
    CentreWhenFramed(QWidget& window, QWindow& handle) : QObject(&window), window_(window), handle_(handle) {
        setObjectName(kName);
        handle_.installEventFilter(this);
    }
    static inline const QString kName = QStringLiteral("centreWhenFramed");
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the first expose that really shows the native window counts; the filter is gone
        // after it.
        if (watched == &handle_ && event->type() == QEvent::Expose && handle_.isExposed()) {
            handle_.removeEventFilter(this);
            // Skipped when minimised or maximised, and while the frame is still unknown (frame
            // equals geometry).
            if (window_.windowState() == Qt::WindowNoState && window_.frameGeometry() != window_.geometry()) {
                moveFrameToCentre(window_);
            }
            deleteLater();
        }
        // Returns false so the expose still reaches the window.
        return false;
    }

private:
    QWidget& window_;
    QWindow& handle_;
};

class ReturnClicks : public QObject {
public:
    explicit ReturnClicks(QPushButton& button) : QObject(&button), button_(button) {
        button_.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &button_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Only Return or Enter with no modifier besides the keypad flag, so keypad Enter works
        // while Ctrl+Return and the like pass on.
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        // Repeats are still eaten, so holding the key clicks once.
        if (!key->isAutoRepeat()) button_.click();
        return true;
    }

private:
    QPushButton& button_;
};

}  // namespace

void centreOnScreen(QWidget& window) {
    moveFrameToCentre(window);
    // A visible window is already framed, so the move above is all it needs.
    if (window.isVisible()) return;
    window.winId();  // makes the native window, whose events say when it is framed
    if (QWindow* handle = window.windowHandle()) {
        // At most one follower per window, however often this runs before the window is shown.
        if (window.findChild<QObject*>(CentreWhenFramed::kName, Qt::FindDirectChildrenOnly) == nullptr) {
            new CentreWhenFramed(window, *handle);
        }
    }
}

void clickOnReturn(QPushButton& button) { new ReturnClicks(button); }

void useWindowFont(QWidget& window) {
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    // A pixel size, not points, so the 12 pixels the control places assume hold at any screen DPI.
    font.setPixelSize(12);
    window.setFont(font);
}

std::string QtEditBox::text() const { return toGbk(edit_->text()); }

void QtEditBox::setText(const std::string& text) { edit_->setText(toQString(text)); }

bool QtEditBox::hasFocus() const { return edit_->hasFocus(); }

QtComboBox::QtComboBox(QComboBox* combo, const std::vector<std::string>& items) : combo_(combo) {
    combo_->setEditable(true);
    // Typed texts neither complete to an item nor become items.
    combo_->setCompleter(nullptr);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& item : items) combo_->addItem(toQString(item));
    // Index -1 and then an empty edit text leave no item chosen and nothing typed.
    combo_->setCurrentIndex(-1);
    combo_->setEditText(QString());
}

std::string QtComboBox::text() const { return toGbk(combo_->currentText()); }

void QtComboBox::setText(const std::string& text) { combo_->setEditText(toQString(text)); }

QtDropDownList::QtDropDownList(QComboBox* combo, const std::vector<std::string>& items) : combo_(combo) {
    combo_->setEditable(false);
    for (const std::string& item : items) combo_->addItem(toQString(item));
    combo_->setCurrentIndex(-1);
}

int QtDropDownList::selectedIndex() const { return combo_->currentIndex(); }

void QtDropDownList::setSelectedIndex(int index) {
    // An index outside 0…count-1, say 5 in a three-item list, clears the selection to -1.
    combo_->setCurrentIndex(index >= 0 && index < combo_->count() ? index : -1);
}

std::string QtDropDownList::itemText(int index) const {
    // Out-of-range indices, including -1 for no selection, give an empty string.
    if (index < 0 || index >= combo_->count()) return {};
    return toGbk(combo_->itemText(index));
}

QtDatePicker::QtDatePicker(QDateTimeEdit* edit) : edit_(edit) {
    // Wall-clock values in UTC, so no local daylight-saving gap can shift a stored time.
    edit_->setTimeSpec(Qt::UTC);
    edit_->setDateTimeRange(QDateTime(QDate(100, 1, 1), QTime(0, 0), Qt::UTC),
                            QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC));
    edit_->setDisplayFormat(toQString(kLongDateFormat));
    edit_->setCalendarPopup(true);
    // The local date and time, to the whole second, is relabelled as UTC so the picker shows the
    // wall-clock time unchanged.
    const QDateTime now = QDateTime::currentDateTime();
    const QTime time = now.time();
    edit_->setDateTime(QDateTime(now.date(), QTime(time.hour(), time.minute(), time.second()), Qt::UTC));
}

// Passed through clampDate, as toQDateTime's input is, so both directions keep one range.
double QtDatePicker::value() const { return clampDate(fromQDateTime(edit_->dateTime())); }

void QtDatePicker::setValue(double dateTime) { edit_->setDateTime(toQDateTime(dateTime)); }

namespace {

// Example: a label at x = 240, 80 wide, in a parent whose inner right edge is 294 shows 295 − 240
// = 55 pixels; text wider than 55 gets the tooltip.
void showWholeTextWhenCut(QLabel& label) {
    // What shows of the label: a label reaching past its parent's inner edge is cut there.
    int shown = label.contentsRect().width();
    if (const QWidget* parent = label.parentWidget()) {
        shown = std::min(shown, parent->contentsRect().right() + 1 - label.x() - label.contentsRect().left());
    }
    const bool cut = label.fontMetrics().horizontalAdvance(label.text()) > shown;
    // An uncut label gets an empty tooltip, clearing one left by longer text.
    label.setToolTip(cut ? label.text() : QString());
}

}  // namespace

QtLabel::QtLabel(QLabel* label) : label_(label) { showWholeTextWhenCut(*label_); }

std::string QtLabel::text() const { return toGbk(label_->text()); }

void QtLabel::setText(const std::string& text) {
    label_->setText(toQString(text));
    showWholeTextWhenCut(*label_);
}

// An empty target opens nothing and reports false; xdg-open is tried only when the desktop service
// fails.
bool QtLinkControl::activate() {
    if (target_.empty()) return false;
    const QString path = pathToQString(target_);
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return true;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

namespace {
// kCentred is a request only: displayState never returns it and reports such a window as kNormal.
enum DisplayState { kNormal = 0, kCentred = 1, kMinimized = 2, kMaximized = 3 };
}

void QtTopLevelWindow::setTitle(const std::string& title) { window_->setWindowTitle(toQString(title)); }

int QtTopLevelWindow::displayState() const {
    const Qt::WindowStates states = window_->windowState();
    if (states & Qt::WindowMinimized) return kMinimized;
    if (states & Qt::WindowMaximized) return kMaximized;
    return kNormal;
}

void QtTopLevelWindow::setDisplayState(int state) {
    // Out-of-range states fold to the nearest end: -1 becomes kNormal, 9 becomes kMaximized.
    state = std::clamp(state, int(kNormal), int(kMaximized));
    switch (state) {
        case kMinimized:
            window_->setWindowState(Qt::WindowMinimized);
            break;
        case kMaximized:
            window_->setWindowState(Qt::WindowMaximized);
            break;
        default:
            window_->setWindowState(Qt::WindowNoState);
            // The normal state is set first, so a window leaving minimised or maximised is centred
            // at its normal size.
            if (state == kCentred) centreOnScreen(*window_);
            break;
    }
}

}  // namespace tankora
