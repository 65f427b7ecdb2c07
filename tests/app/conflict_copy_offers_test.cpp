/*
 * Checks how conflict copies of the log are handled: they may be found beside the log at start or
 * when the watched folder fires, each gets its own box, a Yes merges it through a callback, and a
 * finished merge moves it into backups. The fixture builds a new ConflictCopyOffers on each
 * startRun. It uses a fake message box that can act while it is open, and a merge callback that
 * records each path, runs an optional hook and returns a scripted ImportEnd. Helpers collect which
 * copies were asked about and which error boxes were shown, so each test checks the boxes, the
 * merges and the files on disk.
 */
#include "app/conflict_copy_offers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_toolkit.h"
#include "support/fake_watched_file.h"
#include "support/temp_folder.h"

namespace tankora::testing {
namespace {

namespace fs = std::filesystem;

// Three copy names that askedAbout searches box texts for; a box naming any other file is never
// counted as a question.
const std::string kSyncthingCopy = "car.sync-conflict-20240307-130509-ABCDEF7.mdb";
const std::string kDropboxCopy = "car (Li's conflicted copy 2024-03-08).mdb";
const std::string kNextcloudCopy = "car (conflicted copy 2024-03-09 101112).mdb";

// A message box that can act while it is open, as the event loop under a real one does.
class ActingMessageBoxes : public FakeMessageBoxes {
public:
    // Runs the hook before answering, so a test can change the folder or fire the watcher while a
    // box is in effect open, as a nested event loop would allow.
    MessageAnswer showMessage(const std::string& text, const std::string& title, MessageIcon icon,
                              MessageButtons buttons) override {
        if (whileOpen) whileOpen();
        return FakeMessageBoxes::showMessage(text, title, icon, buttons);
    }
    // Empty unless a test sets it; a hook that clears itself runs once only.
    std::function<void()> whileOpen;
};

class ConflictCopyOffersTest : public ::testing::Test {
protected:
    // The log must exist before start, since copies are looked for in its folder.
    void SetUp() override { writeFileBytes(log, "the log"); }

    // A fresh run of the program: nothing offered yet.
    ConflictCopyOffers& startRun() {
        // Replacing the object stands for a new run: whatever the previous run offered is
        // forgotten, which is why the No test sees the same copy asked about twice.
        offers =
            std::make_unique<ConflictCopyOffers>(messages, watchedFolder, [this](const std::string& path) {
                merged.push_back(path);
                if (duringMerge) duringMerge();
                // The merge reports whatever end the test scripted, which decides whether the copy
                // is moved.
                return mergeEnd;
            });
        offers->start(log);
        return *offers;
    }
    void putCopy(const std::string& name, const std::string& bytes = "copy") {
        writeFileBytes(folder.file(name), bytes);
    }
    // The boxes about conflict copies, each by the copy it names.
    std::vector<std::string> askedAbout() const {
        std::vector<std::string> names;
        for (const ShownMessage& box : messages.shown) {
            // Only Yes/No boxes are questions; error and information boxes are skipped, and a
            // single box naming two copies would be counted twice.
            if (box.buttons != MessageButtons::YesNo) continue;
            for (const std::string& name : {kSyncthingCopy, kDropboxCopy, kNextcloudCopy}) {
                if (box.text.find(name) != std::string::npos) names.push_back(name);
            }
        }
        return names;
    }
    std::vector<ShownMessage> errors() const {
        std::vector<ShownMessage> shown;
        for (const ShownMessage& box : messages.shown)
            if (box.icon == MessageIcon::Error) shown.push_back(box);
        return shown;
    }
    // Moved copies land in a backups folder beside the log, under their own name.
    std::string inBackups(const std::string& name) const { return folder.file("backups/" + name); }

    TempFolder folder{"tankora-conflicts"};
    std::string log = folder.file("car.mdb");
    ActingMessageBoxes messages;
    FakeWatchedFolder watchedFolder;
    // Done by default, so a Yes moves the copy unless a test sets another end.
    ImportEnd mergeEnd = ImportEnd::Done;
    std::function<void()> duringMerge;
    std::vector<std::string> merged;
    std::unique_ptr<ConflictCopyOffers> offers;
};

TEST_F(ConflictCopyOffersTest, AtStartEachCopyGetsABoxNamingItAndTheTool) {
    putCopy(kSyncthingCopy);
    // A file beside the log that is not a conflict copy must raise no box; exactly one is
    // expected.
    putCopy("car.mdb.bak");
    messages.nextAnswers = {MessageAnswer::No};

    startRun();

    ASSERT_EQ(messages.shown.size(), 1u);
    const ShownMessage& box = messages.shown[0];
    EXPECT_NE(box.title.find(kSyncConflictTitle), std::string::npos);
    EXPECT_NE(box.text.find(kSyncthingCopy), std::string::npos);
    EXPECT_NE(box.text.find("Syncthing"), std::string::npos);
    EXPECT_EQ(box.buttons, MessageButtons::YesNo);
    EXPECT_EQ(watchedFolder.path, folder.path());
    EXPECT_TRUE(merged.empty());
}

TEST_F(ConflictCopyOffersTest, YesMergesThroughTheImportAndADoneMergeMovesTheCopyIntoBackups) {
    struct Case {
        const char* what;
        ImportEnd end;
        bool moved;
    };
    const Case cases[] = {
        {"written or nothing new", ImportEnd::Done, true},
        {"preview cancelled", ImportEnd::Cancelled, false},
        {"import failed", ImportEnd::Failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a backups folder and with empty records, because startRun
        // rebuilds the offers but not the fake boxes or the merged list.
        fs::remove_all(folder.file("backups"));
        // The copy's bytes are the case's name, so reading the file from backups or from the
        // folder shows it is the same copy.
        putCopy(kNextcloudCopy, c.what);
        messages.shown.clear();
        merged.clear();
        mergeEnd = c.end;

        startRun();

        EXPECT_EQ(merged, std::vector<std::string>{folder.file(kNextcloudCopy)});
        EXPECT_EQ(fs::exists(folder.file(kNextcloudCopy)), !c.moved);
        EXPECT_EQ(readFileBytes(c.moved ? inBackups(kNextcloudCopy) : folder.file(kNextcloudCopy)), c.what);
        EXPECT_TRUE(errors().empty());
        // Not asked again in this run, whatever came of it.
        watchedFolder.fire();
        EXPECT_EQ(askedAbout().size(), 1u);
        // Removed so that the next case's putCopy writes it afresh.
        fs::remove(folder.file(kNextcloudCopy));
    }
}

TEST_F(ConflictCopyOffersTest, AMovedCopyNeverReplacesAFileOfItsNameInBackups) {
    // A file of the same name already in backups must stay as it is; the moved copy gets -2 before
    // its extension instead.
    fs::create_directory(folder.file("backups"));
    writeFileBytes(inBackups(kSyncthingCopy), "merged last week");
    putCopy(kSyncthingCopy, "today's conflict");

    startRun();

    EXPECT_EQ(readFileBytes(inBackups(kSyncthingCopy)), "merged last week");
    EXPECT_EQ(readFileBytes(inBackups("car.sync-conflict-20240307-130509-ABCDEF7-2.mdb")),
              "today's conflict");
    EXPECT_FALSE(fs::exists(folder.file(kSyncthingCopy)));
}

TEST_F(ConflictCopyOffersTest, NoLeavesTheCopyAndTheNextStartAsksAgain) {
    putCopy(kDropboxCopy);
    messages.nextAnswers = {MessageAnswer::No};
    startRun();
    // The notice after No asks nothing new; the next run asks again, so the name appears twice.
    watchedFolder.fire();
    EXPECT_EQ(askedAbout(), std::vector<std::string>{kDropboxCopy});
    EXPECT_TRUE(merged.empty());
    EXPECT_TRUE(fs::exists(folder.file(kDropboxCopy)));

    messages.nextAnswers = {MessageAnswer::No};
    startRun();
    EXPECT_EQ(askedAbout(), (std::vector<std::string>{kDropboxCopy, kDropboxCopy}));
}

TEST_F(ConflictCopyOffersTest, ACopyAppearingWhileTheWindowIsOpenIsOffered) {
    // With no copy at start no box shows; each copy that appears later is offered on the next
    // folder notice.
    startRun();
    EXPECT_TRUE(messages.shown.empty());

    putCopy(kSyncthingCopy);
    messages.nextAnswers = {MessageAnswer::No};
    watchedFolder.fire();
    putCopy(kDropboxCopy);
    messages.nextAnswers = {MessageAnswer::No};
    watchedFolder.fire();

    EXPECT_EQ(askedAbout(), (std::vector<std::string>{kSyncthingCopy, kDropboxCopy}));
}

TEST_F(ConflictCopyOffersTest, FolderNoticesWhileABoxOrAMergeIsOpenAskNothingTwice) {
    putCopy(kSyncthingCopy);
    // The folder changes under the open box (a new copy arrives) and again during the
    // merge (the merge writes the log and keeps a copy).
    messages.whileOpen = [this] {
        // Cleared first, so the nested fire cannot run this hook again when the next box opens.
        messages.whileOpen = nullptr;
        putCopy(kNextcloudCopy);
        watchedFolder.fire();
    };
    // A notice during the merge must not offer any copy a second time.
    duringMerge = [this] { watchedFolder.fire(); };
    // Yes for the first copy and No for the one that arrived under its box, so only the first is
    // merged and moved.
    messages.nextAnswers = {MessageAnswer::Yes, MessageAnswer::No};

    startRun();

    EXPECT_EQ(askedAbout(), (std::vector<std::string>{kSyncthingCopy, kNextcloudCopy}));
    EXPECT_EQ(merged, std::vector<std::string>{folder.file(kSyncthingCopy)});
    EXPECT_TRUE(fs::exists(inBackups(kSyncthingCopy)));
    EXPECT_TRUE(fs::exists(folder.file(kNextcloudCopy)));
}

TEST_F(ConflictCopyOffersTest, ACopyThatCannotBeMovedStaysAndTheUserIsTold) {
    // A plain file named backups makes the move fail: the merge still ran, the copy stays, and one
    // error box names the copy and the backups path, while that file keeps its bytes.
    writeFileBytes(folder.file("backups"), "a file, not a folder");
    putCopy(kSyncthingCopy);

    startRun();

    EXPECT_EQ(merged.size(), 1u);
    EXPECT_TRUE(fs::exists(folder.file(kSyncthingCopy)));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].title.find(kSyncConflictTitle), std::string::npos);
    EXPECT_NE(errors()[0].text.find(kSyncthingCopy), std::string::npos);
    EXPECT_NE(errors()[0].text.find(folder.file("backups")), std::string::npos);
    EXPECT_EQ(readFileBytes(folder.file("backups")), "a file, not a folder");
}

TEST_F(ConflictCopyOffersTest, ACopyGoneBeforeItsTurnIsNotAskedAbout) {
    putCopy(kSyncthingCopy);
    putCopy(kDropboxCopy);
    // The user deals with the other copy while the first box is open.
    messages.whileOpen = [this] {
        messages.whileOpen = nullptr;
        fs::remove(folder.file(kSyncthingCopy));
    };
    messages.nextAnswers = {MessageAnswer::No};

    startRun();

    EXPECT_EQ(askedAbout(), std::vector<std::string>{kDropboxCopy});
}

}  // namespace
}  // namespace tankora::testing
