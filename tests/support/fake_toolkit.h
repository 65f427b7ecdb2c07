// Fakes of the toolkit interfaces: they hold texts, record every message box and
// answer from a script, so logic tests drive the handlers without a window.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "locations/settings.h"
#include "log/main_list_columns.h"
#include "toolkit/toolkit.h"

namespace tankora::testing {

// One entry for each showMessage call, appended in call order.
struct ShownMessage {
    std::string text;
    std::string title;  // as the caller passed it (empty: the default title)
    MessageIcon icon;
    MessageButtons buttons;
};

// setText runs onChange on every call, whether the code under test or type() makes it; nothing
// ever sets focused back to false.
class FakeEditBox : public EditBox {
public:
    std::string text() const override { return text_; }
    void setText(const std::string& text) override {
        text_ = text;
        if (onChange) onChange();
    }
    bool hasFocus() const override { return focused; }
    // Types a text as the user would: the box holds the focus while it changes.
    void type(const std::string& text) {
        focused = true;
        setText(text);
    }
    bool focused = false;
    std::function<void()> onChange;

private:
    std::string text_;
};

// Unlike the edit box, a text change here notifies no one.
class FakeComboBox : public ComboBox {
public:
    std::string text() const override { return text_; }
    void setText(const std::string& text) override { text_ = text; }

private:
    std::string text_;
};

class FakeDropDownList : public DropDownList {
public:
    // Starts with nothing selected (-1).
    explicit FakeDropDownList(std::vector<std::string> items) : items_(std::move(items)) {}
    int selectedIndex() const override { return selected_; }
    void setSelectedIndex(int index) override {
        // Any index outside the items, -1 included, leaves the list with no selection.
        selected_ = (index >= 0 && index < static_cast<int>(items_.size())) ? index : -1;
    }
    std::string itemText(int index) const override {
        // itemText of an index outside the items is empty.
        return (index >= 0 && index < static_cast<int>(items_.size())) ? items_[index] : std::string();
    }

private:
    std::vector<std::string> items_;
    int selected_ = -1;
};

class FakeDatePicker : public DatePicker {
public:
    double value() const override { return value_; }
    void setValue(double dateTime) override { value_ = dateTime; }

private:
    // Holds 0.0 until a value is set.
    double value_ = 0.0;
};

class FakeLabel : public Label {
public:
    explicit FakeLabel(std::string text = {}) : text_(std::move(text)) {}
    std::string text() const override { return text_; }
    void setText(const std::string& text) override { text_ = text; }

private:
    std::string text_;
};

class FakeListControl : public ListControl {
public:
    struct Column {
        std::string title;
        int width;
    };
    explicit FakeListControl(std::vector<Column> columns = {}) : columns_(std::move(columns)) {}

    // As the real list: the selection goes with the rows.
    void deleteAllRows() override {
        rows_.clear();
        selected = -1;
    }
    // A new row has one empty cell per column, and its index is returned, so the first row is 0.
    int appendRow() override {
        rows_.emplace_back(columns_.size());
        return static_cast<int>(rows_.size()) - 1;
    }
    void setCellText(int row, int column, const std::string& text) override {
        // Writes outside the rows and columns are ignored, and reads there give an empty text.
        if (inRange(row, column)) rows_[row][column] = text;
    }
    std::string cellText(int row, int column) const override {
        return inRange(row, column) ? rows_[row][column] : std::string();
    }
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    int selectedRow() const override { return selected; }
    // selectRow of a row that does not exist clears the selection; tests may also set selected
    // directly, past this check.
    void selectRow(int row) override { selected = row >= 0 && row < rowCount() ? row : -1; }
    int columnCount() const override { return static_cast<int>(columns_.size()); }
    std::string columnTitle(int column) const override {
        return column >= 0 && column < columnCount() ? columns_[column].title : std::string();
    }
    int columnWidth(int column) const override {
        return column >= 0 && column < columnCount() ? columns_[column].width : 0;
    }
    // These two use at(), so a column or row that does not exist throws std::out_of_range.
    void setColumnWidth(int column, int width) { columns_.at(column).width = width; }
    const std::vector<std::string>& row(int r) const { return rows_.at(r); }

    int selected = -1;

private:
    bool inRange(int row, int column) const {
        return row >= 0 && row < rowCount() && column >= 0 && column < columnCount();
    }
    std::vector<Column> columns_;
    std::vector<std::vector<std::string>> rows_;
};

class FakeLinkControl : public LinkControl {
public:
    void setTarget(const std::string& target) override { target_ = target; }
    // Records the current target, empty if none was set, and answers with opens.
    bool activate() override {
        activated.push_back(target_);
        return opens;
    }
    std::vector<std::string> activated;  // the target at each activation
    bool opens = true;

private:
    std::string target_;
};

class FakeWindow : public TopLevelWindow {
public:
    void setTitle(const std::string& t) override { title = t; }
    // Only states 2 and 3 are reported; anything else, a stored 1 for instance, reads as 0.
    int displayState() const override { return state == 2 || state == 3 ? state : 0; }
    // Clamps to 0..3: 5 is stored as 3, and -1 as 0.
    void setDisplayState(int s) override { state = s > 3 ? 3 : (s < 0 ? 0 : s); }
    std::string title;
    int state = 0;
};

class FakeMessageBoxes : public MessageBoxes {
public:
    MessageAnswer showMessage(const std::string& text, const std::string& title, MessageIcon icon,
                              MessageButtons buttons) override {
        // Each call is recorded first, then answered by the front scripted answer, which is used
        // up.
        shown.push_back({text, title, icon, buttons});
        if (!nextAnswers.empty()) {
            MessageAnswer answer = nextAnswers.front();
            nextAnswers.pop_front();
            return answer;
        }
        // With no scripted answer left, a yes/no box answers Yes and any other box OK.
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
    std::vector<ShownMessage> shown;
    std::deque<MessageAnswer> nextAnswers;  // otherwise Yes (the default button) or OK
};

// The nine columns of the main list as it opens.
inline std::vector<FakeListControl::Column> mainListColumns() {
    std::vector<FakeListControl::Column> columns;
    // Takes the title and width of each column, in the order of kMainListColumns.
    for (const MainListColumn& column : kMainListColumns)
        columns.push_back({std::string(column.title), column.width});
    return columns;
}

// Main window events that do nothing, for a real window driven only through its view.
class IgnoredMainWindowEvents : public MainWindowEvents {
public:
    void created(MainWindowView&) override {}
    void destroying(MainWindowView&) override {}
    void addClicked(MainWindowView&) override {}
    void modifyClicked(MainWindowView&) override {}
    void deleteClicked(MainWindowView&) override {}
    void reportClicked(MainWindowView&) override {}
    void closeClicked(MainWindowView&) override {}
};

class FakeMainWindow : public MainWindowView {
public:
    FakeMainWindow() : list(mainListColumns()) {}
    TopLevelWindow& window() override { return win; }
    ListControl& logList() override { return list; }
    // Labels are numbered from 1, so label 1 is labels[0], and a number outside 1..8 throws
    // std::out_of_range.
    Label& summaryLabel(int labelNumber) override { return labels.at(labelNumber - 1); }
    LinkControl& reportLink() override { return link; }
    void destroy() override { destroyed = true; }

    FakeWindow win;
    FakeListControl list;
    std::vector<FakeLabel> labels = std::vector<FakeLabel>(8);
    FakeLinkControl link;
    bool destroyed = false;
};

class FakeEntryDialog : public EntryDialogView {
public:
    FakeEntryDialog() : fullTankList({"\xca\xc7", "\xb7\xf1"}) {  // 是, 否
        // The full-tank list starts on its first item.
        fullTankList.setSelectedIndex(0);
    }
    void setCaption(const std::string& c) override { caption = c; }
    DatePicker& date() override { return datePicker; }
    // The box is found by the enum's value without a bounds check, so it relies on values 0..3,
    // the range runEntryDialog wires.
    EditBox& box(EntryBox b) override { return boxes[static_cast<int>(b)]; }
    ComboBox& fuelType() override { return fuelTypeBox; }
    DropDownList& fullTank() override { return fullTankList; }
    void destroy() override { destroyed = true; }

    // Returns the fake type, so tests can call type() on the box.
    FakeEditBox& edit(EntryBox b) { return boxes[static_cast<int>(b)]; }

    std::string caption;
    FakeDatePicker datePicker;
    FakeEditBox boxes[4];
    FakeComboBox fuelTypeBox;
    FakeDropDownList fullTankList;
    bool destroyed = false;
};

class FakeToolkit : public Toolkit {
public:
    MessageAnswer showMessage(const std::string& text, const std::string& title, MessageIcon icon,
                              MessageButtons buttons) override {
        return messages.showMessage(text, title, icon, buttons);
    }
    // Only counts calls; there is no queue to run.
    void processPendingMessages() override { ++pendingMessageRuns; }
    // Runs the creation event on a fresh fake dialog; `script` then plays the user.
    void runEntryDialog(EntryDialogEvents& events) override {
        // The dialog is a local, so it and the onChange lambdas that refer to it exist only during
        // this call.
        FakeEntryDialog dialog;
        for (int b = 0; b < 4; ++b) {
            EntryBox which = static_cast<EntryBox>(b);
            // The change hooks are set before created runs, so text set while the dialog is
            // created already reaches textChanged.
            dialog.boxes[b].onChange = [&events, &dialog, which] { events.textChanged(dialog, which); };
        }
        events.created(dialog);
        // The script plays the user after created; without a script, the dialog just closes.
        if (script) script(dialog, events);
        // A dialog the script left open counts as closed through its close box; destroyed is sent
        // either way, and dialogsRun counts the run.
        if (!dialog.destroyed) {  // the close box
            dialog.destroyed = true;
        }
        events.destroyed(dialog);
        ++dialogsRun;
    }

    FakeMessageBoxes messages;
    int pendingMessageRuns = 0;
    int dialogsRun = 0;
    std::function<void(FakeEntryDialog&, EntryDialogEvents&)> script;
};

class FakeSettings : public Settings {
public:
    std::string readSetting(const std::string& key, const std::string& defaultValue) override {
        auto it = values.find(key);
        // A key never written gives the caller's default; writing a key again replaces its value.
        return it == values.end() ? defaultValue : it->second;
    }
    void writeSetting(const std::string& key, const std::string& value) override { values[key] = value; }
    std::map<std::string, std::string> values;
};

}  // namespace tankora::testing
