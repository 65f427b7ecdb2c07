// The controls the logic sees, each over the Qt widget that plays it. The widgets
// belong to their window; these adapters only point at them.
#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QTableView>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/toolkit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tankora {

// Date-times (days since 1899-12-30, whole part the day toward zero, fraction of the
// absolute value the time of day) and wall-clock QDateTimes in UTC, to the second.
QDateTime toQDateTime(double dateTime);  // brought into the valid range first
double fromQDateTime(const QDateTime& dateTime);

// A control's design place and size, in pixels of its parent's client area.
struct ControlPlace {
    int left, top, width, height;
};
void placeControl(QWidget& control, const ControlPlace& place);

// Puts a top-level window's frame in the middle of its screen's free area: now, with what
// is known of the frame, and once more when the window is first shown framed, since only
// then does the window manager tell the frame's size.
void centreOnScreen(QWidget& window);
// Return and Enter on the button, while it has the focus, click it (as Space does); it
// stays no default button, so Return elsewhere presses nothing.
void clickOnReturn(QPushButton& button);
// The windows' font: a CJK face at the 12-pixel size the control places were laid out for.
void useWindowFont(QWidget& window);

class QtEditBox : public EditBox {
public:
    explicit QtEditBox(QLineEdit* edit) : edit_(edit) {}
    std::string text() const override;
    void setText(const std::string& text) override;
    bool hasFocus() const override;

private:
    QLineEdit* edit_;
};

class QtComboBox : public ComboBox {
public:
    // Makes the box editable with the given items, none selected and the text empty.
    QtComboBox(QComboBox* combo, const std::vector<std::string>& items);
    std::string text() const override;
    void setText(const std::string& text) override;

private:
    QComboBox* combo_;
};

class QtDropDownList : public DropDownList {
public:
    // Makes the list non-editable with the given items and none selected.
    QtDropDownList(QComboBox* combo, const std::vector<std::string>& items);
    int selectedIndex() const override;
    void setSelectedIndex(int index) override;  // out of range: no item selected
    std::string itemText(int index) const override;

private:
    QComboBox* combo_;
};

// A date-time edit that Tab and Shift+Tab leave at once, as a date picker does, rather
// than stepping through its year, month and day first (the arrow keys still do that).
class DatePickerEdit : public QDateTimeEdit {
public:
    using QDateTimeEdit::QDateTimeEdit;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

class QtDatePicker : public DatePicker {
public:
    // Sets the picker up (long Chinese date, calendar pop-up, 0100-01-01 … 9999-12-31) at the
    // current date and time of day.
    explicit QtDatePicker(QDateTimeEdit* edit);
    double value() const override;
    void setValue(double dateTime) override;

private:
    QDateTimeEdit* edit_;
};

// A label too narrow for its text shows the whole text as its tooltip.
class QtLabel : public Label {
public:
    explicit QtLabel(QLabel* label);
    std::string text() const override;
    void setText(const std::string& text) override;

private:
    QLabel* label_;
};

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

class QtLinkControl : public LinkControl {
public:
    void setTarget(const std::string& target) override { target_ = target; }
    // The desktop's handler for the file first, `xdg-open` started detached second.
    bool activate() override;

private:
    std::string target_;
};

class QtTopLevelWindow : public TopLevelWindow {
public:
    explicit QtTopLevelWindow(QWidget* window) : window_(window) {}
    void setTitle(const std::string& title) override;
    int displayState() const override;
    void setDisplayState(int state) override;

private:
    QWidget* window_;
};

}  // namespace tankora
