#include "cli/store_failure_text.h"

#include <filesystem>

#include "cli/cli_texts.h"
#include "store/kept_copies.h"

namespace tankora {
namespace {

std::string_view textOf(StoreFailure failure) {
    switch (failure) {
        case StoreFailure::None:
            return kFailureUnknown;
        case StoreFailure::EmptyPath:
            return kFailureEmptyPath;
        case StoreFailure::AlreadyOpen:
            return kFailureAlreadyOpen;
        case StoreFailure::CannotOpen:
            return kFailureCannotOpen;
        case StoreFailure::Locked:
            return kFailureLocked;
        case StoreFailure::ShortRead:
            return kFailureShortRead;
        case StoreFailure::ShortWrite:
            return kFailureShortWrite;
        case StoreFailure::BadHeader:
            return kFailureBadHeader;
        case StoreFailure::NewerVersion:
            return kFailureNewerVersion;
        case StoreFailure::BadFieldTable:
            return kFailureBadFieldTable;
        case StoreFailure::NotOpen:
            return kFailureNotOpen;
        case StoreFailure::BadPosition:
            return kFailureBadPosition;
        case StoreFailure::KindMismatch:
            return kFailureKindMismatch;
        case StoreFailure::OutOfFile:
            return kFailureOutOfFile;
        case StoreFailure::SyncFailed:
            return kFailureSyncFailed;
        case StoreFailure::WrittenNotSynced:
            return kFailureWrittenNotSynced;
        case StoreFailure::IoError:
            return kFailureIoError;
        case StoreFailure::FieldOutsideRecord:
            return kFailureFieldOutsideRecord;
        case StoreFailure::CountLimit:
            return kFailureCountLimit;
        case StoreFailure::CopyFailed:
            return kFailureCopyFailed;
        case StoreFailure::ReadOnly:
            return kFailureReadOnly;
    }
    return kFailureUnknown;
}

}  // namespace

std::string keptCopiesFolderOf(const std::string& logPath) {
    std::error_code error;
    std::filesystem::path log = std::filesystem::absolute(logPath, error);
    if (error) log = logPath;
    return keptCopiesFolder(log.string());
}

std::string storeFailureText(StoreFailure failure, const std::string& logPath) {
    return filled(textOf(failure), {logPath, keptCopiesFolderOf(logPath)});
}

}  // namespace tankora
