#include "ui/qt_controls.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <limits>

#include "text/value_text.h"
#include "ui/gbk_qt.h"

namespace tankora {
namespace {

constexpr int kSecondsPerDay = 86400;
constexpr double kHalfSecond = 0.5 / kSecondsPerDay;
// The long date of a Chinese desktop, as the program writes dates ("2005年3月7日").
const std::string kLongDateFormat = "\x79\x79\x79\x79\xc4\xea\x4d\xd4\xc2\x64\xc8\xd5";  // yyyy年M月d日

QDate dayZero() { return QDate(1899, 12, 30); }

}  // namespace

QDateTime toQDateTime(double dateTime) {
    const double clamped = clampDate(dateTime);
    // To the nearest second, away from zero as the calendar fields are taken.
    const double rounded = clamped >= 0 ? clamped + kHalfSecond : clamped - kHalfSecond;
    const double wholeDays = std::trunc(rounded);
    const double fraction = std::fabs(rounded - wholeDays);
    const int seconds = std::clamp(static_cast<int>(fraction * kSecondsPerDay), 0, kSecondsPerDay - 1);
    const QDate date = dayZero().addDays(static_cast<qint64>(wholeDays));
    return QDateTime(date, QTime(0, 0).addSecs(seconds), Qt::UTC);
}

double fromQDateTime(const QDateTime& dateTime) {
    const double days = static_cast<double>(dayZero().daysTo(dateTime.date()));
    const double fraction = (dateTime.time().msecsSinceStartOfDay() / 1000) / double(kSecondsPerDay);
    return days >= 0 ? days + fraction : days - fraction;
}

void placeControl(QWidget& control, const ControlPlace& place) {
    control.setGeometry(place.left, place.top, place.width, place.height);
}

namespace {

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
    CentreWhenFramed(QWidget& window, QWindow& handle) : QObject(&window), window_(window), handle_(handle) {
        setObjectName(kName);
        handle_.installEventFilter(this);
    }
    static inline const QString kName = QStringLiteral("centreWhenFramed");
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &handle_ && event->type() == QEvent::Expose && handle_.isExposed()) {
            handle_.removeEventFilter(this);
            if (window_.windowState() == Qt::WindowNoState && window_.frameGeometry() != window_.geometry()) {
                moveFrameToCentre(window_);
            }
            deleteLater();
        }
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
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        if (!key->isAutoRepeat()) button_.click();
        return true;
    }

private:
    QPushButton& button_;
};

}  // namespace

void centreOnScreen(QWidget& window) {
    moveFrameToCentre(window);
    if (window.isVisible()) return;
    window.winId();  // makes the native window, whose events say when it is framed
    if (QWindow* handle = window.windowHandle()) {
        if (window.findChild<QObject*>(CentreWhenFramed::kName, Qt::FindDirectChildrenOnly) == nullptr) {
            new CentreWhenFramed(window, *handle);
        }
    }
}

void clickOnReturn(QPushButton& button) { new ReturnClicks(button); }

void useWindowFont(QWidget& window) {
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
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
    combo_->setCurrentIndex(index >= 0 && index < combo_->count() ? index : -1);
}

std::string QtDropDownList::itemText(int index) const {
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
    const QDateTime now = QDateTime::currentDateTime();
    const QTime time = now.time();
    edit_->setDateTime(QDateTime(now.date(), QTime(time.hour(), time.minute(), time.second()), Qt::UTC));
}

double QtDatePicker::value() const { return clampDate(fromQDateTime(edit_->dateTime())); }

void QtDatePicker::setValue(double dateTime) { edit_->setDateTime(toQDateTime(dateTime)); }

namespace {

void showWholeTextWhenCut(QLabel& label) {
    // What shows of the label: a label reaching past its parent's inner edge is cut there.
    int shown = label.contentsRect().width();
    if (const QWidget* parent = label.parentWidget()) {
        shown = std::min(shown, parent->contentsRect().right() + 1 - label.x() - label.contentsRect().left());
    }
    const bool cut = label.fontMetrics().horizontalAdvance(label.text()) > shown;
    label.setToolTip(cut ? label.text() : QString());
}

}  // namespace

QtLabel::QtLabel(QLabel* label) : label_(label) { showWholeTextWhenCut(*label_); }

std::string QtLabel::text() const { return toGbk(label_->text()); }

void QtLabel::setText(const std::string& text) {
    label_->setText(toQString(text));
    showWholeTextWhenCut(*label_);
}

namespace {

// A packed cell: its length in 7-bit groups, low first, each but the last with its high
// bit set; then its bytes.
struct PackedCell {
    std::size_t begin;      // the length's first byte
    std::size_t textBegin;  // the text's first byte
    std::size_t end;        // past the text
};

PackedCell findCell(const std::string& row, int column) {
    std::size_t at = 0;
    for (int c = 0;; ++c) {
        // Every row holds every column; a row that did not would read empty past its end.
        if (at >= row.size()) return {row.size(), row.size(), row.size()};
        const std::size_t begin = at;
        std::size_t length = 0;
        for (int shift = 0; at < row.size() && shift < 64; shift += 7) {
            const auto byte = static_cast<unsigned char>(row[at++]);
            length |= static_cast<std::size_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) break;
        }
        const std::size_t end = at + std::min(length, row.size() - at);
        if (c == column) return {begin, at, end};
        at = end;
    }
}

void appendLength(std::string& packed, std::size_t length) {
    while (length >= 0x80) {
        packed += static_cast<char>(0x80 | (length & 0x7f));
        length >>= 7;
    }
    packed += static_cast<char>(length);
}

constexpr int kLeftAligned = Qt::AlignLeft | Qt::AlignVCenter;
// A row holding a text longer than this (a hostile log) sets no room for the others.
constexpr std::size_t kMaxRowBytesHint = 256;

}  // namespace

ListRows::ListRows(const std::vector<ListColumn>& columns, QObject* parent) : QAbstractTableModel(parent) {
    for (const ListColumn& column : columns) titles_.push_back(column.title);
}

int ListRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant ListRows::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (!index.isValid() || !contains(index.row(), index.column())) return {};
    return toQString(std::string(text(index.row(), index.column())));
}

bool ListRows::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return false;
    if (!index.isValid() || !contains(index.row(), index.column())) return false;
    setText(index.row(), index.column(), toGbk(value.toString()));
    return true;
}

Qt::ItemFlags ListRows::flags(const QModelIndex& index) const {
    if (!index.isValid() || !contains(index.row(), index.column())) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QVariant ListRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        if (role == Qt::DisplayRole) return toQString(titles_[section]);
        if (role == Qt::TextAlignmentRole) return kLeftAligned;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ListRows::contains(int row, int column) const {
    return row >= 0 && row < rowCount() && column >= 0 && column < columnCount();
}

std::string_view ListRows::text(int row, int column) const {
    if (!contains(row, column)) return {};
    const std::string& packed = rows_[row];
    const PackedCell cell = findCell(packed, column);
    return std::string_view(packed).substr(cell.textBegin, cell.end - cell.textBegin);
}

void ListRows::setText(int row, int column, std::string_view text) {
    if (!contains(row, column)) return;
    std::string& packed = rows_[row];
    const PackedCell cell = findCell(packed, column);
    std::string length;
    appendLength(length, text.size());
    const std::size_t size = packed.size() - (cell.end - cell.begin) + length.size() + text.size();
    if (size <= kMaxRowBytesHint) rowBytesHint_ = std::max(rowBytesHint_, size);
    if (size > packed.capacity()) {
        // Grown to the exact size rather than doubled: most rows are filled once and kept.
        std::string grown;
        grown.reserve(size);
        grown.append(packed, 0, cell.begin).append(length).append(text).append(packed, cell.end);
        packed.swap(grown);
    } else {
        packed.replace(cell.textBegin, cell.end - cell.textBegin, text);
        packed.replace(cell.begin, cell.textBegin - cell.begin, length);
    }
    if (batchDepth_ == 0) {
        const QModelIndex changed = index(row, column);
        emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
    }
}

int ListRows::appendRow() {
    if (rows_.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) return -1;
    const int row = rowCount();
    if (batchDepth_ == 0) beginInsertRows(QModelIndex(), row, row);
    std::string& added = rows_.emplace_back(titles_.size(), '\0');  // every cell empty
    // Room for a row as long as the longest so far: its cells then fill it in place,
    // one allocation per row instead of one per cell.
    added.reserve(rowBytesHint_);
    if (batchDepth_ == 0) endInsertRows();
    return row;
}

void ListRows::reserveRows(std::int32_t count) {
    // The room of the row list only (32 bytes a row); a claimed count beyond the bound,
    // as a damaged header may give, reserves no more than the bound.
    constexpr std::int32_t kMostRowsReserved = 1 << 20;
    rows_.reserve(static_cast<std::size_t>(std::clamp(count, 0, kMostRowsReserved)));
}

void ListRows::removeAll() {
    if (batchDepth_ == 0) beginResetModel();
    rows_.clear();
    if (batchDepth_ == 0) endResetModel();
}

std::string ListRows::title(int column) const {
    return column >= 0 && column < columnCount() ? titles_[column] : std::string();
}

void ListRows::beginBatch() {
    if (batchDepth_++ == 0) beginResetModel();
}

void ListRows::endBatch() {
    if (batchDepth_ == 0) return;
    if (--batchDepth_ == 0) endResetModel();
}

ListTable::ListTable(const std::vector<Column>& columns, QWidget* parent)
    : QTableView(parent),
      rows_(new ListRows(columns, this)),
      highlight_(palette().color(QPalette::Active, QPalette::Highlight)),
      highlightedText_(palette().color(QPalette::Active, QPalette::HighlightedText)) {
    setModel(rows_);
    for (int c = 0; c < rows_->columnCount(); ++c) setColumnWidth(c, columns[c].width);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Tab goes on to the next control; the arrow keys move between rows.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
    showSelection(false);
    connect(rows_, &QAbstractItemModel::modelReset, this, &ListTable::describeEmptyHint);
    connect(rows_, &QAbstractItemModel::rowsInserted, this, &ListTable::describeEmptyHint);
    connect(rows_, &QAbstractItemModel::rowsRemoved, this, &ListTable::describeEmptyHint);
}

void ListTable::beginBatch() {
    setUpdatesEnabled(false);
    rows_->beginBatch();
}

void ListTable::endBatch() {
    rows_->endBatch();
    if (!rows_->inBatch()) setUpdatesEnabled(true);
}

void ListTable::selectRow(int row) {
    if (row < 0 || row >= rows_->rowCount()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex index = rows_->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void ListTable::setEmptyHint(const QString& hint) {
    emptyHint_ = hint;
    describeEmptyHint();
    viewport()->update();
}

void ListTable::describeEmptyHint() {
    setAccessibleDescription(rows_->rowCount() == 0 ? emptyHint_ : QString());
}

void ListTable::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (emptyHint_.isEmpty() || rows_->rowCount() > 0) return;
    // Grey on the table's own white, dark enough to read (4.9:1).
    constexpr QRgb kHintGrey = 0x6e6e6e;
    constexpr int kMargin = 16;
    QPainter painter(viewport());
    painter.setPen(QColor(kHintGrey));
    painter.setFont(font());
    const QRect room = viewport()->rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    painter.drawText(room, Qt::AlignCenter | Qt::TextWordWrap, emptyHint_);
}

void ListTable::focusInEvent(QFocusEvent* event) {
    showSelection(true);
    const bool hadCurrent = currentIndex().isValid();
    QTableView::focusInEvent(event);
    // The view makes the first cell current when it takes the focus with none; its focus
    // frame would look like a chosen row. The arrow keys still start from the first row.
    if (!hadCurrent && currentIndex().isValid() && !selectionModel()->hasSelection()) {
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

void ListTable::focusOutEvent(QFocusEvent* event) {
    showSelection(false);
    QTableView::focusOutEvent(event);
}

void ListTable::showSelection(bool shown) {
    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const bool visible = shown && group == QPalette::Active;
        colours.setColor(group, QPalette::Highlight,
                         visible ? highlight_ : colours.color(group, QPalette::Base));
        colours.setColor(group, QPalette::HighlightedText,
                         visible ? highlightedText_ : colours.color(group, QPalette::Text));
    }
    setPalette(colours);
    viewport()->update();
}

void QtListControl::deleteAllRows() {
    // The selection goes first, while the rows it names still exist.
    table_->selectionModel()->clear();
    table_->rows().removeAll();
}

int QtListControl::appendRow() { return table_->rows().appendRow(); }

void QtListControl::setCellText(int row, int column, const std::string& text) {
    table_->rows().setText(row, column, text);
}

std::string QtListControl::cellText(int row, int column) const {
    return std::string(table_->rows().text(row, column));
}

int QtListControl::rowCount() const { return table_->rows().rowCount(); }

int QtListControl::selectedRow() const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void QtListControl::selectRow(int row) { table_->selectRow(row); }

int QtListControl::columnCount() const { return table_->rows().columnCount(); }

std::string QtListControl::columnTitle(int column) const { return table_->rows().title(column); }

int QtListControl::columnWidth(int column) const {
    if (column < 0 || column >= columnCount()) return 0;
    return table_->columnWidth(column);
}

void QtListControl::beginBatch() { table_->beginBatch(); }

void QtListControl::expectRows(std::int32_t count) { table_->rows().reserveRows(count); }

void QtListControl::endBatch() { table_->endBatch(); }

bool QtLinkControl::activate() {
    if (target_.empty()) return false;
    const QString path = pathToQString(target_);
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return true;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

namespace {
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
            if (state == kCentred) centreOnScreen(*window_);
            break;
    }
}

}  // namespace tankora
