#include "app/conflict_copy_offers.h"

#include <sys/stat.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "exchange/exchange_texts.h"
#include "store/conflict_copies.h"
#include "store/kept_copies.h"
#include "text/gbk_codec.h"

namespace tankora {
namespace {

const std::string kBesideTheLog = "\xbc\xc7\xc2\xbc\xb1\xbe\xc5\xd4\xb1\xdf\xd3\xd0 ";  // "记录本旁边有 "
// " 留下的同步冲突副本："
const std::string kLeftConflictCopy =
    " \xc1\xf4\xcf\xc2\xb5\xc4\xcd\xac\xb2\xbd\xb3\xe5\xcd\xbb\xb8\xb1\xb1\xbe\xa3\xba";
// 它可能含有记录本中没有的记录。要把它合并到记录本中吗？
// 合并后，这个副本会移到 backups 文件夹；选“否”则留在原处，下次启动时再问。
const std::string kAskMerge =
    "\xcb\xfc\xbf\xc9\xc4\xdc\xba\xac\xd3\xd0\xbc\xc7\xc2\xbc\xb1\xbe\xd6\xd0\xc3\xbb\xd3\xd0\xb5\xc4\xbc\xc7"
    "\xc2\xbc\xa1\xa3\xd2\xaa\xb0\xd1\xcb\xfc\xba\xcf\xb2\xa2\xb5\xbd\xbc\xc7\xc2\xbc\xb1\xbe\xd6\xd0\xc2\xf0"
    "\xa3\xbf\n\xba\xcf\xb2\xa2\xba\xf3\xa3\xac\xd5\xe2\xb8\xf6\xb8\xb1\xb1\xbe\xbb\xe1\xd2\xc6\xb5\xbd "
    "backups "
    "\xce\xc4\xbc\xfe\xbc\xd0\xa3\xbb\xd1\xa1\xa1\xb0\xb7\xf1\xa1\xb1\xd4\xf2\xc1\xf4\xd4\xda\xd4\xad\xb4\xa6"
    "\xa3\xac\xcf\xc2\xb4\xce\xc6\xf4\xb6\xaf\xca\xb1\xd4\xd9\xce\xca\xa1\xa3";
// "已合并，但同步冲突副本没能移到 backups 文件夹："
const std::string kMergedNotMoved =
    "\xd2\xd1\xba\xcf\xb2\xa2\xa3\xac\xb5\xab\xcd\xac\xb2\xbd\xb3\xe5\xcd\xbb\xb8\xb1\xb1\xbe\xc3\xbb\xc4\xdc"
    "\xd2\xc6\xb5\xbd backups \xce\xc4\xbc\xfe\xbc\xd0\xa3\xba";
// "同步冲突副本已移到 backups 文件夹，但无法确认已写入磁盘："
const std::string kMovedNotSynced =
    "\xcd\xac\xb2\xbd\xb3\xe5\xcd\xbb\xb8\xb1\xb1\xbe\xd2\xd1\xd2\xc6\xb5\xbd backups "
    "\xce\xc4\xbc\xfe\xbc\xd0"
    "\xa3\xac\xb5\xab\xce\xde\xb7\xa8\xc8\xb7\xc8\xcf\xd2\xd1\xd0\xb4\xc8\xeb\xb4\xc5\xc5\xcc\xa3\xba";

// Still a regular file under that name: another box or the user may have dealt with it.
bool stillThere(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string folderOf(const std::string& databasePath) {
    const std::filesystem::path log(databasePath);
    return log.has_parent_path() ? log.parent_path().string() : std::string(".");
}

}  // namespace

ConflictCopyOffers::ConflictCopyOffers(MessageBoxes& messages, WatchedFolder& folder, Merge merge)
    : messages_(messages), folder_(folder), merge_(std::move(merge)) {}

bool ConflictCopyOffers::start(const std::string& databasePath) {
    databasePath_ = databasePath;
    offered_.clear();
    const bool watched = folder_.watch(folderOf(databasePath_), [this] { offerNewCopies(); });
    offerNewCopies();
    return watched;
}

void ConflictCopyOffers::offerNewCopies() {
    if (databasePath_.empty()) return;
    // A box or a merge preview runs the event loop, and with it this call again on a folder
    // notice: the copy on screen must not be asked about twice.
    if (offering_) {
        lookAgain_ = true;
        return;
    }
    offering_ = true;
    do {
        lookAgain_ = false;
        for (const ConflictCopy& copy : findConflictCopies(databasePath_)) {
            if (offered_.count(copy.fileName) != 0 || !stillThere(copy.path)) continue;
            offered_.insert(copy.fileName);
            offer(copy.path, copy.fileName, std::string(syncToolName(copy.name.tool)));
        }
    } while (lookAgain_);
    offering_ = false;
}

void ConflictCopyOffers::offer(const std::string& path, const std::string& fileName,
                               const std::string& toolName) {
    const std::string question =
        kBesideTheLog + toolName + kLeftConflictCopy + "\n" + utf8ToGbk(fileName) + "\n\n" + kAskMerge;
    if (messages_.showMessage(question, kSyncConflictTitle, MessageIcon::Information,
                              MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }
    // Cancelled or failed (the import has told why): the copy stays for the next start.
    if (merge_(path) != ImportEnd::Done) return;
    moveIntoKeptCopies(path);
}

void ConflictCopyOffers::moveIntoKeptCopies(const std::string& path) {
    const KeptCopy moved = keepByMoving(databasePath_, path);
    if (!moved.made) {
        std::string text = kMergedNotMoved + "\n" + utf8ToGbk(path);
        if (moved.failure == KeptCopyFailure::BackupsNotAFolder)
            text += "\n" + utf8ToGbk(keptCopiesFolder(databasePath_)) + std::string(kIsAFileNotAFolder);
        messages_.showMessage(text, kSyncConflictTitle, MessageIcon::Error, MessageButtons::Ok);
        return;
    }
    if (moved.failure != KeptCopyFailure::None) {
        messages_.showMessage(kMovedNotSynced + "\n" + utf8ToGbk(moved.path), kSyncConflictTitle,
                              MessageIcon::Error, MessageButtons::Ok);
    }
    // Gone from beside the log: a new copy that comes under the same name is offered again.
    offered_.erase(std::filesystem::path(path).filename().string());
}

}  // namespace tankora
