/*
 * Tests for FuelReport::generate, which reads the main window's log list and labels, writes an
 * HTML page into a per-user folder below a given temporary folder, then activates the window's
 * link with the written path. Most tests compare the written bytes whole against fixture files, so
 * any change to the page layout shows up as a byte mismatch. Other tests cover HTML escaping of
 * list, label and name texts, how snapshotReport reads the column count, the one failure box with
 * its GBK path, and how privateReportFolder makes a mode 0700 folder and passes over a name
 * already held by a link, a file or another account.
 */
#include "report/fuel_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "report/report_fixture.h"
#include "report/report_folder.h"
#include "report/report_page.h"
#include "text/gbk_codec.h"

namespace tankora {
namespace {

using testing::FakeMainWindow;
using testing::FakeMessageBoxes;
using testing::fixtureBytes;
using testing::readFileBytes;
using testing::TempFolder;

// The escaping test shows that product name and version are written into the page, so the fixtures
// compared whole must match these two values.
const std::string kProductName = "Tankora";
const std::string kVersion = "3.0";

class FuelReportTest : public ::testing::Test {
protected:
    // The third field is the temporary folder with its trailing separator; the report's own folder
    // is made inside it.
    ReportInputs inputs() const { return {kProductName, kVersion, folder.withSeparator()}; }
    // The report's own folder below the temporary folder, named by the user id.
    std::string reportFolder() const {
        // For effective user id 1000 this gives "<folder>/tankora-1000/", the name expected
        // whenever nothing else already holds it.
        return folder.withSeparator() + "tankora-" + std::to_string(::geteuid()) + "/";
    }
    std::string reportPath() const { return reportFolder() + "tmp.htm"; }
    // Reads back the fixed path only, so tests where the report goes to another folder read the
    // path from window.link.activated instead.
    std::string generate() {
        FuelReport::generate(inputs(), window, messages);
        return readFileBytes(reportPath());
    }

    // Each test gets a fresh folder, and fakes that record the texts shown and the links
    // activated.
    TempFolder folder;
    FakeMainWindow window;
    FakeMessageBoxes messages;
};

// The page must start with kReportHead, and the escaping test checks that prefix again after
// hostile input.
TEST(ReportHead, IsTheFixedBytes) {
    std::string head = fixtureBytes("head.htm");
    EXPECT_EQ(head.size(), 730u);
    EXPECT_EQ(std::string(kReportHead), head);
}

TEST_F(FuelReportTest, EmptyLogGivesHeadTitleSummaryAndHeaderRowOnly) {
    testing::showEmptyLogLabels(window);
    EXPECT_EQ(generate(), fixtureBytes("empty_log.htm"));
}

TEST_F(FuelReportTest, SmallLogGivesOneRowPerListRow) {
    testing::showSmallLog(window);
    EXPECT_EQ(generate(), fixtureBytes("small_log.htm"));
}

TEST_F(FuelReportTest, OpensTheWrittenFileThroughTheLink) {
    testing::showSmallLog(window);
    generate();
    ASSERT_EQ(window.link.activated.size(), 1u);
    EXPECT_EQ(window.link.activated[0], reportPath());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FuelReportTest, ViewerThatCannotStartShowsNothing) {
    window.link.opens = false;
    testing::showSmallLog(window);
    EXPECT_EQ(generate(), fixtureBytes("small_log.htm"));
    EXPECT_EQ(window.link.activated.size(), 1u);
    EXPECT_TRUE(messages.shown.empty());
}

// Column 4 widened to 130 must reach both its header cell and each data cell, and change nothing
// else.
TEST_F(FuelReportTest, WidenedColumnGivesItsWidthToHeaderAndEveryDataCell) {
    testing::showSmallLog(window);
    window.list.setColumnWidth(4, 130);
    std::string page = generate();
    const std::string fuelQuantityTitle = "\xbc\xd3\xd3\xcd\xc1\xbf";  // 加油量
    EXPECT_NE(page.find("<td bgcolor=\"#EEEDEA\" width=\"130\">" + fuelQuantityTitle + "</td>\r\n"),
              std::string::npos);
    EXPECT_NE(page.find("<td bgcolor=\"#FFFFFF\" width=\"130\">40\xc9\xfd</td>\r\n"),  // 40升
              std::string::npos);
    EXPECT_NE(page.find("<td bgcolor=\"#FFFFFF\" width=\"130\">30\xc9\xfd</td>\r\n"),  // 30升
              std::string::npos);
    // Nothing else moved: the page is the small log's with the one width changed.
    std::string expected = fixtureBytes("small_log.htm");
    // Advances by 11, the length of the replacement, so the search resumes after the text just
    // written instead of matching inside it.
    for (std::string::size_type at = 0; (at = expected.find("width=\"60\"", at)) != std::string::npos;
         at += 11) {
        expected.replace(at, 10, "width=\"130\"");
    }
    EXPECT_EQ(page, expected);
}

// The second page is shorter than the first, so equality with the empty-log fixture proves the
// file is cut to its new length and not overwritten in place with old bytes left at the end.
TEST_F(FuelReportTest, SecondReportLeavesExactlyItsOwnBytes) {
    testing::showSmallLog(window);
    std::string first = generate();
    window.list.deleteAllRows();
    testing::showEmptyLogLabels(window);
    std::string second = generate();
    ASSERT_LT(second.size(), first.size());
    EXPECT_EQ(second, fixtureBytes("empty_log.htm"));
    EXPECT_EQ(window.link.activated.size(), 2u);
}

// A link at tmp.htm pointing at the file named victim must be replaced by a regular file, and the
// victim keeps its "keep" content.
TEST_F(FuelReportTest, ReplacesALinkAtTheFileNameInsteadOfWritingThroughIt) {
    std::string victim = folder.path() + "/victim";
    {
        std::ofstream out(victim, std::ios::binary);
        out << "keep";
    }
    std::filesystem::create_directory(reportFolder());
    std::filesystem::create_symlink(victim, reportPath());
    testing::showSmallLog(window);
    EXPECT_EQ(generate(), fixtureBytes("small_log.htm"));
    EXPECT_FALSE(std::filesystem::is_symlink(reportPath()));
    EXPECT_EQ(readFileBytes(victim), "keep");
}

// Cell text, label text, product name and version all pass through escaping, and the GBK bytes
// after the markup come through unchanged.
TEST_F(FuelReportTest, TextsFromListLabelsAndNamesAreEscaped) {
    const std::string hostileFuelType = "<script>alert(1)</script>";
    testing::showSmallLog(window);
    window.list.setCellText(1, 5, hostileFuelType + "\xba\xc5");  // 号
    window.labels[4].setText("a&b<c>");                           // 透明标签5
    ReportInputs named{"T<&>", "3>0", folder.withSeparator()};
    FuelReport::generate(named, window, messages);
    std::string page = readFileBytes(reportPath());

    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find(">&lt;script&gt;alert(1)&lt;/script&gt;\xba\xc5</td>"), std::string::npos);
    // Label text appears after "<br>" and is followed by padding spaces, so the match pins both
    // where it sits and how it is escaped.
    EXPECT_NE(page.find("<br>a&amp;b&lt;c&gt;      "), std::string::npos);
    EXPECT_NE(page.find("<font color=red>T&lt;&amp;&gt; v3&gt;0 "), std::string::npos);
    EXPECT_EQ(page.substr(0, kReportHead.size()), kReportHead);
}

// Only &, < and > are replaced, byte by byte. Quotes, NUL and bytes above 0x7F pass unchanged, so
// a lone GBK lead byte such as 0x81 cannot hide the "<" that follows it.
TEST(EscapeHtmlText, ReplacesOnlyTheThreeMarkupBytes) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    const Case cases[] = {
        {"", ""},
        {"93\xba\xc5", "93\xba\xc5"},  // 93号: GBK passes unchanged
        {"&", "&amp;"},
        {"&lt;", "&amp;lt;"},  // an existing reference is text too
        {"<>", "&lt;&gt;"},
        {"a \"quoted\" 'text'", "a \"quoted\" 'text'"},
        {"\x81<", "\x81&lt;"},  // a cut lead byte does not hide the "<" after it
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(escapeHtmlText(c.text), c.escaped) << c.text;
}

// snapshotReport must ask for the column count once for the header and again for each row, and
// never cache it.
TEST_F(FuelReportTest, ColumnCountIsReadAgainForEveryRow) {
    // A list that gains a column at every read of its column count: the header has one
    // column, the first row two, the second three, each cell with its column's width.
    class GrowingList : public ListControl {
    public:
        void deleteAllRows() override {}
        int appendRow() override { return 0; }
        void setCellText(int, int, const std::string&) override {}
        std::string cellText(int row, int column) const override {
            return "r" + std::to_string(row) + "c" + std::to_string(column);
        }
        int rowCount() const override { return 2; }
        int selectedRow() const override { return -1; }
        void selectRow(int) override {}
        // Mutable so that the const columnCount can count its reads: the 1st read gives 1
        // (header), the 2nd gives 2 (row 0), the 3rd gives 3 (row 1).
        int columnCount() const override { return ++columnReads_; }
        std::string columnTitle(int column) const override { return "t" + std::to_string(column); }
        // With width 10*(column+1), column 2 of row 1 has width 30 and column 0 of row 0 has width
        // 10, as the checks below expect.
        int columnWidth(int column) const override { return 10 * (column + 1); }

    private:
        mutable int columnReads_ = 0;
    };
    class GrowingWindow : public FakeMainWindow {
    public:
        ListControl& logList() override { return growingList; }
        GrowingList growingList;
    } growing;

    // Calls snapshotReport directly, so no file is written and only the reads of the list are
    // tested.
    ReportSnapshot snapshot = snapshotReport(inputs(), growing);
    ASSERT_EQ(snapshot.columns.size(), 1u);
    EXPECT_EQ(snapshot.columns[0].title, "t0");
    ASSERT_EQ(snapshot.rows.size(), 2u);
    ASSERT_EQ(snapshot.rows[0].size(), 2u);
    ASSERT_EQ(snapshot.rows[1].size(), 3u);
    EXPECT_EQ(snapshot.rows[1][2].text, "r1c2");
    EXPECT_EQ(snapshot.rows[1][2].width, 30);
    EXPECT_EQ(snapshot.rows[0][0].width, 10);
}

// In each failure case one information box with an Ok button is shown and no link is activated.
class ReportWriteFailure : public FuelReportTest {
protected:
    // Generates into `tempFolder` and expects the one failure box for its tmp.htm.
    void expectFailureShownFor(const std::string& tempFolder) {
        testing::showSmallLog(window);
        FuelReport::generate({kProductName, kVersion, tempFolder}, window, messages);
        const std::string path = tempFolder + "tankora-" + std::to_string(::geteuid()) + "/tmp.htm";
        ASSERT_EQ(messages.shown.size(), 1u);
        const testing::ShownMessage& box = messages.shown[0];
        // The expected text is the fixed message, CRLF, then the full tmp.htm path converted from
        // UTF-8 to GBK.
        EXPECT_EQ(box.text,
                  "\xce\xde\xb7\xa8\xd0\xb4\xc8\xeb\xb1\xa8\xb8\xe6\xce\xc4\xbc\xfe"  // 无法写入报告文件
                  "\r\n" +
                      utf8ToGbk(path));
        EXPECT_EQ(box.title, "\xca\xa7\xb0\xdc");  // 失败
        EXPECT_EQ(box.icon, MessageIcon::Information);
        EXPECT_EQ(box.buttons, MessageButtons::Ok);
        EXPECT_TRUE(window.link.activated.empty());
    }
};

// A temporary folder below a regular file makes creating the report folder fail, and the file must
// keep its one byte.
TEST_F(ReportWriteFailure, FolderBelowARegularFile) {
    std::string file = folder.path() + "/plain";
    {
        std::ofstream out(file, std::ios::binary);
        out << "x";
    }
    expectFailureShownFor(file + "/");
    EXPECT_EQ(readFileBytes(file), "x");
}

// A folder already sits at tmp.htm. Counting one entry afterwards shows that no other file was
// left beside it.
TEST_F(ReportWriteFailure, FileNameTakenByAFolder) {
    std::filesystem::create_directories(reportPath());
    expectFailureShownFor(folder.withSeparator());
    EXPECT_TRUE(std::filesystem::is_directory(reportPath()));
    // No half-written file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(reportFolder())) ++entries;
    EXPECT_EQ(entries, 1);
}

// The path is built in UTF-8, and the box must show the folder name converted to GBK.
TEST_F(ReportWriteFailure, ChineseFolderNameIsShownInGbk) {
    std::string chinese = folder.path() + "/\xe6\x8a\xa5\xe5\x91\x8a";  // 报告 in UTF-8
    std::filesystem::create_directory(chinese);
    const std::string own = "/tankora-" + std::to_string(::geteuid());
    std::filesystem::create_directories(chinese + own + "/tmp.htm");
    expectFailureShownFor(chinese + "/");
    EXPECT_NE(messages.shown.at(0).text.find("/\xb1\xa8\xb8\xe6/tankora-"),
              std::string::npos);  // 报告 in GBK
}

// The report's folder in a temporary folder that other accounts may share.
class ReportFolderTest : public FuelReportTest {
protected:
    // lstat reports a link as itself, not its target. The mask keeps the permission bits together
    // with the setuid, setgid and sticky bits.
    static mode_t modeOf(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }
    // The one folder the report went into, other than `except`.
    std::string onlyFolderBesides(const std::string& except) const {
        // Skips `except`, anything that is not a folder, and links, and fails if two candidates
        // remain.
        std::string found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            const std::string path = entry.path().string() + "/";
            if (path == except || !entry.is_directory() || entry.is_symlink()) continue;
            EXPECT_TRUE(found.empty()) << "two report folders: " << found << " and " << path;
            found = path;
        }
        return found;
    }
};

TEST_F(ReportFolderTest, IsMadePrivateAndNamedByTheUserId) {
    testing::showSmallLog(window);
    EXPECT_EQ(generate(), fixtureBytes("small_log.htm"));
    EXPECT_EQ(modeOf(reportFolder()), 0700u);
    EXPECT_EQ(window.link.activated.at(0), reportPath());
    // privateReportFolder alone must return the same folder, with its trailing separator.
    EXPECT_EQ(privateReportFolder(folder.withSeparator()), reportFolder());
}

// An own folder already present with mode 0777 is reused but set to 0700.
TEST_F(ReportFolderTest, AnOwnFolderLeftOpenIsClosedToOthers) {
    std::filesystem::create_directory(reportFolder());
    ::chmod(reportFolder().c_str(), 0777);
    testing::showSmallLog(window);
    EXPECT_EQ(generate(), fixtureBytes("small_log.htm"));
    EXPECT_EQ(modeOf(reportFolder()), 0700u);
}

// When the usual name is held by a link or a plain file, a new folder named usual plus "-" and a
// suffix is made with mode 0700. The link's target stays empty and the file keeps its content.
TEST_F(ReportFolderTest, NameHeldByALinkOrAFileIsPassedOver) {
    const std::string usual = reportFolder().substr(0, reportFolder().size() - 1);
    testing::TempFolder elsewhere;
    for (bool link : {true, false}) {
        // Each round starts from an empty folder, so the folder made in the previous round is not
        // counted by onlyFolderBesides.
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directory(folder.path());
        if (link) {
            std::filesystem::create_directory_symlink(elsewhere.path(), usual);
        } else {
            testing::writeFileBytes(usual, "mine");
        }
        const std::string made = privateReportFolder(folder.withSeparator());
        ASSERT_FALSE(made.empty()) << (link ? "link" : "file");
        EXPECT_EQ(made.rfind(usual + "-", 0), 0u) << made;
        EXPECT_EQ(modeOf(made), 0700u);
        EXPECT_EQ(onlyFolderBesides(reportFolder()), made);
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
        if (!link) {
            EXPECT_EQ(readFileBytes(usual), "mine");
        }
    }
}

// Another account took the name first (in a shared /tmp anyone can); only root can play
// that account here.
TEST_F(ReportFolderTest, AnotherAccountsFolderIsPassedOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another account";
    std::filesystem::create_directory(reportFolder());
    ::chmod(reportFolder().c_str(), 0777);
    // Only root can chown the folder to uid and gid 65534, which is why the test is skipped for
    // other users.
    ASSERT_EQ(::chown(reportFolder().c_str(), 65534, 65534), 0);
    testing::showSmallLog(window);
    FuelReport::generate(inputs(), window, messages);
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_EQ(window.link.activated.size(), 1u);
    const std::string written = window.link.activated[0];
    // The report goes to a sibling folder whose name starts with the usual one plus "-". The
    // foreign folder gets no tmp.htm and keeps mode 0777.
    EXPECT_EQ(written.rfind(reportFolder().substr(0, reportFolder().size() - 1) + "-", 0), 0u) << written;
    EXPECT_EQ(readFileBytes(written), fixtureBytes("small_log.htm"));
    EXPECT_FALSE(std::filesystem::exists(reportPath()));
    EXPECT_EQ(modeOf(reportFolder()), 0777u);  // the other account's folder is left as it was
}

// A FIFO at tmp.htm must lead to the failure box, and the FIFO itself is left in place.
TEST_F(ReportWriteFailure, FileNameTakenByAFifo) {
    ASSERT_EQ(::mkdir(reportFolder().c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(reportPath().c_str(), 0600), 0);
    expectFailureShownFor(folder.withSeparator());
    struct stat info {};
    ASSERT_EQ(::stat(reportPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "left as it was";
}

}  // namespace
}  // namespace tankora
