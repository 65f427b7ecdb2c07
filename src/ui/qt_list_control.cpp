/*
 * Holds a list's cells as one packed string per row and shows them in a single-selection table
 * view. ListRows stores each row's cells in column order, each with a length prefix, so a row
 * costs one allocation; text and setText find a cell by walking the prefixes with findCell.
 * ListTable owns a ListRows, paints a hint over an empty list, and hides the selection colours
 * while it lacks focus. QtListControl forwards its row and cell calls to the table's rows.
 * beginBatch and endBatch nest, and they turn many inserts and edits into one model reset, with
 * painting off until the outermost endBatch.
 */
#include "ui/qt_list_control.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <limits>

#include "ui/gbk_qt.h"

namespace tankora {

namespace {

// A packed cell: its length in 7-bit groups, low first, each but the last with its high
// bit set; then its bytes.
struct PackedCell {
    std::size_t begin;      // the length's first byte
    std::size_t textBegin;  // the text's first byte
    std::size_t end;        // past the text
};

// Walks the cells from the start, decoding each length, until it reaches column. Example: the row
// of bytes 3,'a','b','c',0 gives column 0 as {0,1,4} and column 1 as {4,5,5}.
PackedCell findCell(const std::string& row, int column) {
    std::size_t at = 0;
    for (int c = 0;; ++c) {
        // Every row holds every column; a row that did not would read empty past its end.
        if (at >= row.size()) return {row.size(), row.size(), row.size()};
        const std::size_t begin = at;
        std::size_t length = 0;
        // The shift cap stops decoding after ten groups, so a run of high-bit bytes cannot shift
        // past 64 bits.
        for (int shift = 0; at < row.size() && shift < 64; shift += 7) {
            const auto byte = static_cast<unsigned char>(row[at++]);
            length |= static_cast<std::size_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) break;
        }
        // The min keeps end inside the row even when a length is too large.
        const std::size_t end = at + std::min(length, row.size() - at);
        if (c == column) return {begin, at, end};
        at = end;
    }
}

// Example: 300 is written as 0xAC then 0x02, since 300 = 44 + 2·128 and 44 | 0x80 = 0xAC.
void appendLength(std::string& packed, std::size_t length) {
    while (length >= 0x80) {
        packed += static_cast<char>(0x80 | (length & 0x7f));
        length >>= 7;
    }
    packed += static_cast<char>(length);
}

// Counts the bytes appendLength writes: 1 below 128, 2 below 16384, and one more for each further
// 7 bits.
std::size_t lengthBytes(std::size_t length) {
    std::size_t bytes = 1;
    for (; length >= 0x80; length >>= 7) ++bytes;
    return bytes;
}

constexpr int kLeftAligned = Qt::AlignLeft | Qt::AlignVCenter;
// A row holding a text longer than this (a hostile log) sets no room for the others.
constexpr std::size_t kMaxRowBytesHint = 256;

}  // namespace

// Only the titles are kept here; the column widths are applied by ListTable.
ListRows::ListRows(const std::vector<ListColumn>& columns, QObject* parent) : QAbstractTableModel(parent) {
    for (const ListColumn& column : columns) titles_.push_back(column.title);
}

int ListRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

// Both the display and edit roles read the cell's bytes through toQString. An index out of range
// gives an empty variant.
QVariant ListRows::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (!index.isValid() || !contains(index.row(), index.column())) return {};
    return toQString(std::string(text(index.row(), index.column())));
}

// Stores the value as toGbk gives it. setText emits dataChanged unless a batch is open.
bool ListRows::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return false;
    if (!index.isValid() || !contains(index.row(), index.column())) return false;
    setText(index.row(), index.column(), toGbk(value.toString()));
    return true;
}

// ItemIsEditable is left out, so cells can be selected but not edited.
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

// The view points into rows_[row]. It lasts only until that row is changed, a row is appended or
// the rows are removed.
std::string_view ListRows::text(int row, int column) const {
    if (!contains(row, column)) return {};
    const std::string& packed = rows_[row];
    const PackedCell cell = findCell(packed, column);
    return std::string_view(packed).substr(cell.textBegin, cell.end - cell.textBegin);
}

// Rewrites one cell's length prefix and text. The new size is worked out first. If the string's
// capacity cannot hold it, the row is rebuilt in a new string of exactly that size; otherwise the
// cell is edited in place.
void ListRows::setText(int row, int column, std::string_view text) {
    if (!contains(row, column)) return;
    std::string& packed = rows_[row];
    const PackedCell cell = findCell(packed, column);
    std::string length;
    appendLength(length, text.size());
    // Example: in a 7-byte row, setting an empty column (1 byte) to "abc" gives 7 - 1 + 1 + 3 =
    // 10.
    const std::size_t size = packed.size() - (cell.end - cell.begin) + length.size() + text.size();
    // Only rows of up to kMaxRowBytesHint bytes raise the hint that appendRow reserves.
    if (size <= kMaxRowBytesHint) rowBytesHint_ = std::max(rowBytesHint_, size);
    if (size > packed.capacity()) {
        // Grown to the exact size rather than doubled: most rows are filled once and kept.
        std::string grown;
        grown.reserve(size);
        grown.append(packed, 0, cell.begin).append(length).append(text).append(packed, cell.end);
        packed.swap(grown);
    } else {
        // The text is replaced before the prefix. The other order would shift the text's offsets
        // by any change in the prefix's length.
        packed.replace(cell.textBegin, cell.end - cell.textBegin, text);
        packed.replace(cell.begin, cell.textBegin - cell.begin, length);
    }
    // Inside a batch, the model reset at the outermost endBatch covers every cell changed.
    if (batchDepth_ == 0) {
        const QModelIndex changed = index(row, column);
        emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
    }
}

int ListRows::appendRow() {
    // Returns -1 once the row count could no longer fit an int, the model's row type.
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

// Builds a filled row in one pass. Texts beyond the column count are dropped, and each column
// without a text gets an empty cell of one zero byte. Example: 3 columns with the texts "ab" and
// "c" reserve 1 + (1+2) + (1+1) = 6 bytes.
int ListRows::appendRow(std::span<const std::string> texts) {
    if (rows_.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) return -1;
    const std::size_t columns = titles_.size();
    const std::span<const std::string> shown = texts.first(std::min(texts.size(), columns));
    std::size_t size = columns - shown.size();  // the empty cells' lengths
    for (const std::string& text : shown) size += lengthBytes(text.size()) + text.size();
    const int row = rowCount();
    if (batchDepth_ == 0) beginInsertRows(QModelIndex(), row, row);
    std::string& added = rows_.emplace_back();
    added.reserve(size);
    for (const std::string& text : shown) {
        appendLength(added, text.size());
        added += text;
    }
    added.append(columns - shown.size(), '\0');
    if (size <= kMaxRowBytesHint) rowBytesHint_ = std::max(rowBytesHint_, size);
    if (batchDepth_ == 0) endInsertRows();
    return row;
}

void ListRows::reserveRows(std::int32_t count) {
    // The room of the row list only (32 bytes a row); a claimed count beyond the bound,
    // as a damaged header may give, reserves no more than the bound.
    constexpr std::int32_t kMostRowsReserved = 1 << 20;
    rows_.reserve(static_cast<std::size_t>(std::clamp(count, 0, kMostRowsReserved)));
}

// The model is reset, so the view drops all its items at once.
void ListRows::removeAll() {
    if (batchDepth_ == 0) beginResetModel();
    rows_.clear();
    if (batchDepth_ == 0) endResetModel();
}

std::string ListRows::title(int column) const {
    return column >= 0 && column < columnCount() ? titles_[column] : std::string();
}

// Batches nest: only the outermost begin and end reset the model.
void ListRows::beginBatch() {
    if (batchDepth_++ == 0) beginResetModel();
}

void ListRows::endBatch() {
    // An unmatched endBatch is ignored, so the depth never goes below zero.
    if (batchDepth_ == 0) return;
    if (--batchDepth_ == 0) endResetModel();
}

// The highlight colours are saved here, so showSelection can restore them after blanking them.
ListTable::ListTable(const std::vector<Column>& columns, QWidget* parent)
    : QTableView(parent),
      rows_(new ListRows(columns, this)),
      highlight_(palette().color(QPalette::Active, QPalette::Highlight)),
      highlightedText_(palette().color(QPalette::Active, QPalette::HighlightedText)) {
    setModel(rows_);
    // The widths come from the same column list the model took its titles from.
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
    // Every row is one text line tall plus 4 pixels.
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
    // The selection starts hidden because the table does not have focus yet.
    showSelection(false);
    // Each change in the row count updates the accessible description, so the hint is described
    // only while the list is empty.
    connect(rows_, &QAbstractItemModel::modelReset, this, &ListTable::describeEmptyHint);
    connect(rows_, &QAbstractItemModel::rowsInserted, this, &ListTable::describeEmptyHint);
    connect(rows_, &QAbstractItemModel::rowsRemoved, this, &ListTable::describeEmptyHint);
}

void ListTable::beginBatch() {
    // Painting stays off until the outermost endBatch, matching the model's single reset.
    setUpdatesEnabled(false);
    rows_->beginBatch();
}

void ListTable::endBatch() {
    rows_->endBatch();
    if (!rows_->inBatch()) setUpdatesEnabled(true);
}

// A row out of range clears the selection. Otherwise the row becomes current and selected and is
// scrolled into view.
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

// The base view paints first, and the hint is drawn on top only when there are no rows.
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
    // Read before the base handler runs, since that handler may make a cell current.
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

// Without focus, the highlight takes the base and text colours, so a selected row looks like any
// other. With focus, the active group gets the saved colours back. The inactive group always stays
// blank.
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

int QtListControl::appendFilledRow(std::span<const std::string> texts) {
    return table_->rows().appendRow(texts);
}

void QtListControl::setCellText(int row, int column, const std::string& text) {
    table_->rows().setText(row, column, text);
}

std::string QtListControl::cellText(int row, int column) const {
    return std::string(table_->rows().text(row, column));
}

int QtListControl::rowCount() const { return table_->rows().rowCount(); }

// Returns the first selected row, or -1 when none is selected; the table allows at most one
// selected row.
int QtListControl::selectedRow() const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void QtListControl::selectRow(int row) { table_->selectRow(row); }

int QtListControl::columnCount() const { return table_->rows().columnCount(); }

std::string QtListControl::columnTitle(int column) const { return table_->rows().title(column); }

// Returns 0 for a column out of range.
int QtListControl::columnWidth(int column) const {
    if (column < 0 || column >= columnCount()) return 0;
    return table_->columnWidth(column);
}

void QtListControl::beginBatch() { table_->beginBatch(); }

// Reserves room in the row list only; reserveRows clamps the count.
void QtListControl::expectRows(std::int32_t count) { table_->rows().reserveRows(count); }

void QtListControl::endBatch() { table_->endBatch(); }

}  // namespace tankora
