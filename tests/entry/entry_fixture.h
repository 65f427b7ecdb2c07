// What the entry handlers run against in the tests: a log file in a temporary folder,
// the store, fake settings, toolkit and main window, and the EntryContext over them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "entry/entry_commands.h"
#include "log/log_refresh.h"
#include "log/test_log_file.h"
#include "support/fake_toolkit.h"
#include "support/fault_injecting_file.h"
#include "support/foreign_lock.h"

namespace tankora::testing {

inline const std::string kFullTankYesText = "\xca\xc7";      // 是
inline const std::string kFullTankNoText = "\xb7\xf1";       // 否
inline const std::string kFailedTitle = "\xca\xa7\xb0\xdc";  // 失败
inline const std::string kNoSuchRecordText =
    "\xce\xde\xb7\xa8\xb2\xe9\xd1\xaf\xb6\xd4\xd3\xa6\xbc\xc7\xc2\xbc";  // 无法查询对应记录
inline const std::string kFuelTypeKey =
    "\xd3\xcd\xba\xc4\xd0\xc5\xcf\xa2\x2e\xc8\xbc\xd3\xcd\xc0\xe0\xd0\xcd";  // 油耗信息.燃油类型
// What the handlers say after a save or a delete that did not go as planned.
// 保存失败!记录未写入文件。
inline const std::string kNotSavedText =
    "\xb1\xa3\xb4\xe6\xca\xa7\xb0\xdc\x21\xbc\xc7\xc2\xbc\xce\xb4\xd0\xb4\xc8\xeb\xce\xc4\xbc\xfe\xa1\xa3";
// 已保存,但磁盘报告了写入错误。请检查磁盘!
inline const std::string kSavedWithDiskErrorText =
    "\xd2\xd1\xb1\xa3\xb4\xe6\x2c\xb5\xab\xb4\xc5\xc5\xcc\xb1\xa8\xb8\xe6\xc1\xcb\xd0\xb4\xc8\xeb\xb4\xed\xce"
    "\xf3\xa1\xa3\xc7\xeb\xbc\xec\xb2\xe9\xb4\xc5\xc5\xcc\x21";
// 删除失败!该记录仍在文件中。
inline const std::string kNotDeletedText =
    "\xc9\xbe\xb3\xfd\xca\xa7\xb0\xdc\x21\xb8\xc3\xbc\xc7\xc2\xbc\xc8\xd4\xd4\xda\xce\xc4\xbc\xfe\xd6\xd0\xa1"
    "\xa3";
// 已删除,但磁盘报告了写入错误。请检查磁盘!
inline const std::string kDeletedWithDiskErrorText =
    "\xd2\xd1\xc9\xbe\xb3\xfd\x2c\xb5\xab\xb4\xc5\xc5\xcc\xb1\xa8\xb8\xe6\xc1\xcb\xd0\xb4\xc8\xeb\xb4\xed\xce"
    "\xf3\xa1\xa3\xc7\xeb\xbc\xec\xb2\xe9\xb4\xc5\xc5\xcc\x21";
// 删除未完成!该记录已标记为删除,但未能从文件中清除。请检查磁盘后再删除一次。
inline const std::string kDeleteUnfinishedText =
    "\xc9\xbe\xb3\xfd\xce\xb4\xcd\xea\xb3\xc9\x21\xb8\xc3\xbc\xc7\xc2\xbc\xd2\xd1\xb1\xea\xbc\xc7\xce\xaa\xc9"
    "\xbe\xb3\xfd\x2c\xb5\xab\xce\xb4\xc4\xdc\xb4\xd3\xce\xc4\xbc\xfe\xd6\xd0\xc7\xe5\xb3\xfd\xa1\xa3\xc7\xeb"
    "\xbc"
    "\xec\xb2\xe9\xb4\xc5\xc5\xcc\xba\xf3\xd4\xd9\xc9\xbe\xb3\xfd\xd2\xbb\xb4\xce\xa1\xa3";
inline const std::string kDiskErrorTitle = "\xb4\xc5\xc5\xcc\xb4\xed\xce\xf3";  // 磁盘错误
constexpr double kMarch7 = 38418.0;                                             // 2005-03-07

// Types into one box as the user does: that box alone holds the focus.
inline void typeInto(FakeEntryDialog& dialog, EntryBox box, const std::string& text) {
    for (FakeEditBox& b : dialog.boxes) b.focused = false;
    dialog.edit(box).type(text);
}

class EntryTest : public ::testing::Test {
protected:
    // Five entries 1000 km apart, each a full fill of 40 litres for 300 yuan.
    void addFiveEntries() {
        std::vector<FuelRecord> entries;
        for (int i = 0; i < 5; ++i) {
            FuelRecord record = entry(kMarch7 + 10 * i, 1000 + 1000 * i, 40, 300);
            record.unitPrice = 7.5;
            entries.push_back(record);
        }
        log.add(entries);
    }
    void refresh() {
        refreshLog(path, store, window, toolkit);
        toolkit.messages.shown.clear();
    }
    void selectRow(int row) { window.list.selected = row; }
    const std::vector<ShownMessage>& shown() const { return toolkit.messages.shown; }

    TestLogFile log;
    std::string path = log.path();
    std::shared_ptr<FaultPlan> faults = std::make_shared<FaultPlan>();
    FuelLogStore store{std::make_shared<FaultInjectingOpener>(faults)};
    FakeSettings settings;
    FakeToolkit toolkit;
    FakeMainWindow window;
    EntryMode entryMode;
    EntryContext context{entryMode, path, store, settings, toolkit, window};
};

}  // namespace tankora::testing
