// The list control the logic sees, over a table view and a model of packed rows: the
// main window's list of entries.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/toolkit.h"

namespace tankora {

struct ListColumn {
    std::string title;  // GBK
    int width;
};

// A list control's rows. Each row's cells are packed into one GBK string as texts led by
// their lengths, so a row costs about its texts, and a QString is made only when a cell
// is shown (rows never scrolled to are never converted).
class ListRows : public QAbstractTableModel {
public:
    ListRows(const std::vector<ListColumn>& columns, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Rows and columns counted from 0; out of range a text reads empty and is not set.
    bool contains(int row, int column) const;
    std::string_view text(int row, int column) const;
    void setText(int row, int column, std::string_view text);
    int appendRow();  // an empty row at the end; its number, or -1 when no more fit
    // A row at the end holding these texts from column 0 on (the others empty, those past
    // the last column ignored), packed at once; its number, or -1 when no more fit.
    int appendRow(std::span<const std::string> texts);
    // Room for that many rows, up to a bound.
    void reserveRows(std::int32_t count);
    void removeAll();
    std::string title(int column) const;
    // Between these, rows change without a word to the views, which reset once at the end:
    // a rebuild of many rows then costs the rows alone.
    void beginBatch();
    void endBatch();
    bool inBatch() const { return batchDepth_ > 0; }

private:
    std::vector<std::string> titles_;
    std::vector<std::string> rows_;
    std::size_t rowBytesHint_ = 0;  // the longest row yet: the room a new row starts with
    int batchDepth_ = 0;
};

// A report-style table: full-row single selection, grid lines, header sections that
// click but sort nothing, no editing, the selection hidden while it lacks the focus, and
// Tab leaving the table rather than stepping through its cells.
class ListTable : public QTableView {
public:
    using Column = ListColumn;
    ListTable(const std::vector<Column>& columns, QWidget* parent);
    ListRows& rows() { return *rows_; }
    const ListRows& rows() const { return *rows_; }
    // A rebuild: the rows change unseen and the table neither hears of nor paints them
    // until the outermost batch ends.
    void beginBatch();
    void endBatch();
    // Selects the row, makes it current and scrolls it into view; out of range, none.
    void selectRow(int row);
    // A grey text drawn inside the table while it has no rows; it is no control and moves
    // nothing. Screen readers get it as the table's description while it shows.
    void setEmptyHint(const QString& hint);
    const QString& emptyHint() const { return emptyHint_; }

protected:
    // Gaining the focus makes no cell current: until the user picks a row, none looks chosen.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showSelection(bool shown);
    void describeEmptyHint();
    ListRows* rows_;
    QColor highlight_;
    QColor highlightedText_;
    QString emptyHint_;
};

class QtListControl : public ListControl {
public:
    explicit QtListControl(ListTable* table) : table_(table) {}
    void deleteAllRows() override;
    int appendRow() override;
    int appendFilledRow(std::span<const std::string> texts) override;
    void setCellText(int row, int column, const std::string& text) override;
    std::string cellText(int row, int column) const override;
    int rowCount() const override;
    int selectedRow() const override;
    void selectRow(int row) override;
    int columnCount() const override;
    std::string columnTitle(int column) const override;
    int columnWidth(int column) const override;
    void beginBatch() override;
    void endBatch() override;
    void expectRows(std::int32_t count) override;

private:
    ListTable* table_;
};

}  // namespace tankora
