// 按日期整理 from the list's menu, and the import of older history, on a fake window:
// the log ends in date order and the summary figures read as a driver expects.
#include "app/date_order_command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/exchange_commands.h"
#include "locations/settings_file.h"
#include "store/kept_copies.h"
#include "support/fake_toolkit.h"
#include "support/temp_folder.h"
#include "text/gbk_codec.h"

namespace tankora {
namespace {

using testing::FakeMainWindow;
using testing::FakeMessageBoxes;
using testing::readFileBytes;

// Chart day numbers for the two dates; they are 45809 - 45597 = 212 days apart, the 天数 figure the
// tests expect.
constexpr double kNov1_2024 = 45597.0;
constexpr double kJun1_2025 = 45809.0;
// Byte offset of the odometer within each stored record, read by storedOdometers with memcpy.
constexpr std::size_t kOdometerAt = 16;

// One fill in the log's field order: field 0 is the serial that store overwrites, fields 1, 2 and
// 4 take the date, odometer and litres, and the other fields are the same for every fill.
std::vector<OptionalFieldValue> fill(double date, double odometer, double litres) {
    return {FieldValue::ofReal(0),          FieldValue::ofDateTime(date), FieldValue::ofReal(odometer),
            FieldValue::ofReal(0),          FieldValue::ofReal(litres),   FieldValue::ofText("92"),
            FieldValue::ofReal(litres * 8), FieldValue::ofLogical(true),  FieldValue::ofReal(0),
            FieldValue::ofReal(8)};
}

class DateOrderCommand : public ::testing::Test {
protected:
    // Every test starts from an empty log written from the template.
    void SetUp() override { testing::writeFileBytes(databasePath, emptyLogTemplate()); }

    // Stored with serials 1 .. n, as the program leaves them.
    void store(std::vector<std::vector<OptionalFieldValue>> fills) {
        // Serials follow the order given, so listing a later date first leaves the log out of date
        // order.
        for (std::size_t i = 0; i < fills.size(); ++i)
            fills[i][0] = FieldValue::ofReal(static_cast<double>(i + 1));
        FuelLogStore writer;
        ASSERT_TRUE(writer.open(databasePath));
        ASSERT_TRUE(writer.addRecords(fills));
        // The writer is closed before the command under test opens the same file through its own
        // store.
        writer.close(databasePath);
    }
    // The odometer readings of the stored records, in file order.
    std::vector<double> storedOdometers() const {
        const std::string file = readFileBytes(databasePath);
        std::vector<double> readings;
        // Steps through whole records from the data start; the bound check skips any partial
        // record at the end.
        for (std::size_t at = kLogDataStart; at + kLogRecordLength <= file.size(); at += kLogRecordLength) {
            double reading = 0;
            std::memcpy(&reading, file.data() + at + kOdometerAt, sizeof reading);
            readings.push_back(reading);
        }
        return readings;
    }
    // The list's 里程表读数 column, as the user sees it.
    std::vector<std::string> listedOdometers() const {
        std::vector<std::string> shown;
        for (int row = 0; row < window.list.rowCount(); ++row)
            shown.push_back(gbkToUtf8(window.list.cellText(row, 2)));
        return shown;
    }
    // Labels are numbered from 1, so label(5) is labels[4]; at() throws if the label is missing.
    std::string label(int number) const { return gbkToUtf8(window.labels.at(number - 1).text()); }
    std::string shownText(std::size_t box) const { return gbkToUtf8(messages.shown.at(box).text); }

    testing::TempFolder folder;
    std::string databasePath = folder.file("car.mdb");
    FuelLogStore logStore;
    FakeMessageBoxes messages;
    FakeMainWindow window;
};

TEST_F(DateOrderCommand, AskedHowManyMoveThenSortsAndRefreshes) {
    // By serial all three fills are out of date order, so the command asks about three moves,
    // sorts, and then reports, naming the kept-copies folder.
    store({fill(kJun1_2025, 51500, 40), fill(kNov1_2024, 50000, 40), fill(kNov1_2024 + 20, 50500, 35)});
    sortLogByDate(databasePath, logStore, messages, window);

    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(shownText(0).rfind("3条记录将按日期移到新的位置。", 0), 0u) << shownText(0);
    EXPECT_EQ(messages.shown[1].icon, MessageIcon::Information);
    EXPECT_EQ(shownText(1).rfind("已按日期整理：3 条记录移到了新的位置。", 0), 0u) << shownText(1);
    EXPECT_NE(messages.shown[1].text.find(keptCopiesFolder(databasePath)), std::string::npos);

    EXPECT_EQ(storedOdometers(), (std::vector<double>{50000, 50500, 51500}));
    EXPECT_EQ(listedOdometers(), (std::vector<std::string>{"50000公里", "50500公里", "51500公里"}));
    // 天数 runs from the earliest date to the latest, whatever the order the fills were stored in.
    EXPECT_EQ(label(5), "天数:212天");
}

TEST_F(DateOrderCommand, ANoLeavesTheLogAsItIs) {
    store({fill(kJun1_2025, 51500, 40), fill(kNov1_2024, 50000, 40)});
    const std::string before = readFileBytes(databasePath);
    // After No the file is unchanged byte for byte, and no kept-copies folder is made.
    messages.nextAnswers.push_back(MessageAnswer::No);
    sortLogByDate(databasePath, logStore, messages, window);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(readFileBytes(databasePath), before);
    EXPECT_FALSE(std::filesystem::exists(keptCopiesFolder(databasePath)));
}

TEST_F(DateOrderCommand, ALogInOrderIsSaidSoWithoutAQuestion) {
    // Two fills on the same date with the same reading count as in order, so only an Ok box is
    // shown and nothing is written.
    store({fill(kNov1_2024, 50000, 40), fill(kNov1_2024, 50000, 30), fill(kJun1_2025, 51500, 40)});
    const std::string before = readFileBytes(databasePath);
    sortLogByDate(databasePath, logStore, messages, window);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(shownText(0), "记录已按日期排列，无需整理。");
    EXPECT_EQ(readFileBytes(databasePath), before);
}

TEST_F(DateOrderCommand, FailuresAreToldAndChangeNothing) {
    store({fill(kJun1_2025, 51500, 40), fill(kNov1_2024, 50000, 40)});
    const std::string before = readFileBytes(databasePath);

    // No room for the copy kept first.
    testing::writeFileBytes(folder.file("backups"), "in the way");
    // A plain file named backups blocks the copy kept before sorting: the question is still asked,
    // an error follows, and the log stays as it was.
    sortLogByDate(databasePath, logStore, messages, window);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].icon, MessageIcon::Error);
    EXPECT_EQ(shownText(1), "无法先保存整理前的副本，没有整理。请检查磁盘空间和文件夹权限。");
    EXPECT_EQ(readFileBytes(databasePath), before);

    // A file that is no log: its path, as every command that opens the log says.
    messages.shown.clear();
    // A file that cannot be opened as a log gives a single box whose whole text is its path,
    // before any question.
    testing::writeFileBytes(databasePath, "not a log");
    sortLogByDate(databasePath, logStore, messages, window);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, databasePath);
    EXPECT_EQ(readFileBytes(databasePath), "not a log");
}

// Older history imported into a log that holds today's fill: the history goes before it,
// and the figures are those of the whole span, not a negative distance.
TEST_F(DateOrderCommand, OlderHistoryImportedGoesBeforeTodaysFillAndTheFiguresAreSane) {
    store({fill(kJun1_2025, 51500, 40)});
    const std::string history = folder.file("history.csv");
    testing::writeFileBytes(history,
                            "Date,Odometer (km),Litres,Total cost,Full tank\n"
                            "2024-11-01,50000,40,300,Y\n"
                            "2024-11-20,50500,35,260,Y\n"
                            "2024-12-10,51000,38,280,Y\n");
    // Accepts the settings it is offered unchanged, so the import needs no choice.
    class Confirming : public ImportPreviewer {
    public:
        std::optional<ImportSettings> confirmImport(const std::string&, const std::string&,
                                                    const std::vector<FuelRecord>&,
                                                    const ImportSettings& initial) override {
            return initial;
        }
    } previewer;
    SettingsFile settings(folder.file("settings.ini"), "Tankora");
    ExchangeContext context{databasePath, logStore, settings, messages, window};
    // After the import, the stored and listed readings run in date order, with the three imported
    // fills before the one already stored.
    importLogbookFile(history, context, previewer);

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(shownText(0).rfind("已导入 3 条记录", 0), 0u) << shownText(0);
    EXPECT_EQ(storedOdometers(), (std::vector<double>{50000, 50500, 51000, 51500}));
    EXPECT_EQ(listedOdometers(),
              (std::vector<std::string>{"50000公里", "50500公里", "51000公里", "51500公里"}));
    // Total distance is the last reading less the first: 51500 - 50000.
    EXPECT_EQ(label(1), "总公里:1500公里");
    EXPECT_EQ(label(5), "天数:212天");
    EXPECT_EQ(label(7), "平均油耗:7.53升/百公里");  // 113 litres before the last fill, over 1500 km
    // One copy, the log before the import: the sort in the same hold needs no other.
    std::vector<std::string> kinds;
    // Each kept copy's file name is read back to its tag; only the copy made before the import
    // should exist.
    for (const auto& entry : std::filesystem::directory_iterator(keptCopiesFolder(databasePath)))
        kinds.push_back(readKeptCopyName(entry.path().filename().string(), databasePath)->tag);
    EXPECT_EQ(kinds, std::vector<std::string>{"before-import"});
}

}  // namespace
}  // namespace tankora
