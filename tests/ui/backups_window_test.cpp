/*
 * Drives BackupsWindow over kept copies of a log in a temporary directory. Each copy is listed
 * with its making time, its reason, its record count and the date of its last entry, and
 * unreadable copies cannot be restored or recovered. A restore happens only after the ask callback
 * answers yes. Recovering hands the chosen copy to KeptCopiesSource::recover. The ask, tell and
 * refresh callbacks are replaced by lambdas that record what the window asked, told and triggered.
 */
#include "ui/backups_window.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>
#include <filesystem>

#include "store/log_image.h"
#include "store/log_restore.h"

namespace tankora::testing {
namespace {

namespace fs = std::filesystem;

TEST(BackupsWindowTest, ListsTheCopiesAndRestoresTheChosenOneAfterAsking) {
    test::TempDir dir;
    const std::string log = dir.file("car.mdb");
    const std::string now = test::logWithRecords(6);
    writeFileBytes(log, now);
    fs::create_directory(dir.path() / "backups");
    // Copy names carry the time the copy was made and its reason, which the table shows in its
    // first two columns. The second copy holds bytes that are no log, so it lists as unreadable.
    const std::string purge = (dir.path() / "backups" / "car-20260105-101112-000-before-purge.mdb").string();
    writeFileBytes(purge, test::logWithRecords(4));
    writeFileBytes((dir.path() / "backups" / "car-20260102-080910-123-daily.mdb").string(), "cut short");

    int refreshed = 0;
    BackupsWindow window(keptCopiesOf(log), [&] { ++refreshed; });
    QStringList questions;
    bool answer = false;
    window.setAsk([&](const QString& question) {
        questions << question;
        return answer;
    });
    QStringList told;
    window.setTell([&](const QString& text, bool failed) { told << (failed ? "failed: " : "") + text; });

    QTableWidget* table = window.table();
    // Rows come newest first: the copy whose name carries the later time is row 0.
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), "2026-01-05 10:11:12");
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("删除前"));
    EXPECT_EQ(table->item(0, 2)->text(), "4");
    EXPECT_EQ(table->item(0, 3)->text(), "2006-10-14");  // day 39004 of the last entry
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("每日"));
    EXPECT_EQ(table->item(1, 2)->text(), QStringLiteral("无法读取"));
    EXPECT_TRUE(window.restoreButton()->isEnabled());
    table->selectRow(1);
    EXPECT_FALSE(window.restoreButton()->isEnabled()) << "an unreadable copy offered for restoring";

    table->selectRow(0);
    // The answer is no, so the window asks once, naming both the copy's 4 records and the log's 6,
    // and leaves the log, the refresh callback and tell alone.
    window.restoreSelected();  // answered no
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("4 条记录")));
    EXPECT_TRUE(questions[0].contains(QStringLiteral("6 条记录")));
    EXPECT_EQ(readFileBytes(log), now);
    EXPECT_EQ(refreshed, 0);
    EXPECT_TRUE(told.isEmpty());

    answer = true;
    // After a yes, the log holds the copy's bytes and refresh runs once. A new copy of the
    // replaced 6-record log is then listed first, and restorePending is false, so no restore is
    // left half done.
    window.restoreSelected();
    EXPECT_EQ(readFileBytes(log), test::logWithRecords(4));
    EXPECT_EQ(refreshed, 1);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("已恢复"))) << told[0].toStdString();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("恢复前"));
    EXPECT_EQ(table->item(0, 2)->text(), "6");
    EXPECT_FALSE(restorePending(log));
}

// 找回记录 hands the chosen copy to the program's import, and lists the copies again after it.
TEST(BackupsWindowTest, RecoverImportsTheChosenReadableCopy) {
    test::TempDir dir;
    const std::string log = dir.file("car.mdb");
    writeFileBytes(log, test::logWithRecords(6));
    fs::create_directory(dir.path() / "backups");
    const std::string daily = (dir.path() / "backups" / "car-20260105-101112-000-daily.mdb").string();
    writeFileBytes(daily, test::logWithRecords(4));
    writeFileBytes((dir.path() / "backups" / "car-20260102-080910-123-daily.mdb").string(), "cut short");

    KeptCopiesSource copies = keptCopiesOf(log);
    std::vector<std::string> recovered;
    // The recover callback writes a new copy, so listing again after it shows three rows.
    copies.recover = [&](const std::string& path) {
        recovered.push_back(path);
        writeFileBytes((dir.path() / "backups" / "car-20260106-000000-000-before-import.mdb").string(),
                       test::logWithRecords(6));
    };
    BackupsWindow window(copies, [] {});
    EXPECT_TRUE(window.recoverButton()->isEnabled());
    window.table()->selectRow(1);
    EXPECT_FALSE(window.recoverButton()->isEnabled()) << "an unreadable copy offered";
    // recoverSelected on the unreadable row does nothing.
    window.recoverSelected();
    EXPECT_TRUE(recovered.empty());

    window.table()->selectRow(0);
    window.recoverButton()->click();
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered[0], daily);
    EXPECT_EQ(window.table()->rowCount(), 3) << "not listed again after the import";

    // Without an import to hand it to, the button stays off.
    BackupsWindow without(keptCopiesOf(log), [] {});
    EXPECT_FALSE(without.recoverButton()->isEnabled());
}

}  // namespace
}  // namespace tankora::testing
