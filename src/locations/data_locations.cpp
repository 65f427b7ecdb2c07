/*
 * Works out where the program's data, log and settings live, always from an Environment snapshot
 * rather than the live process. The resolve and choose functions create folders and write the
 * notice file as a probe, falling back to a hidden folder under home when the probe fails. The
 * find functions decide from stat and access checks alone, so nothing is created. specialFolder
 * maps folder numbers onto home, XDG and temp folders. Callers build paths by plain concatenation,
 * so every folder helper returns text ending in "/".
 */
#include "locations/data_locations.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "locations/whole_file.h"
#include "text/byte_text.h"

namespace tankora {
namespace {

// "用户注意.txt", named in UTF-8 because it is a file-system name.
const std::string kNoticeFileName = "\xe7\x94\xa8\xe6\x88\xb7\xe6\xb3\xa8\xe6\x84\x8f.txt";
// 本目录为数据保存目录,用户请勿手动修改或删除本目录下任何文件,以免相应的软件运行出错 + CR LF
const std::string kNoticeText =
    "\xb1\xbe\xc4\xbf\xc2\xbc\xce\xaa\xca\xfd\xbe\xdd\xb1\xa3\xb4\xe6\xc4\xbf\xc2\xbc\x2c\xd3\xc3\xbb\xa7\xc7"
    "\xeb\xce\xf0\xca\xd6\xb6\xaf\xd0\xde\xb8\xc4\xbb\xf2\xc9\xbe\xb3\xfd\xb1\xbe\xc4\xbf\xc2\xbc\xcf\xc2\xc8"
    "\xce\xba\xce\xce\xc4\xbc\xfe\x2c\xd2\xd4\xc3\xe2\xcf\xe0\xd3\xa6\xb5\xc4\xc8\xed\xbc\xfe\xd4\xcb\xd0\xd0"
    "\xb3\xf6\xb4\xed\r\n";

const std::string kDataRootName = "Ravelt/";
const std::string kFallbackRootName = ".3d/";
const std::string kSettingsFileName = "Raveltsoft.p";
const std::string kFallbackSettingsFileName = "Quorbane.txt";

// Only a leading "/" counts, so empty and relative values alike are treated as unset.
bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::string homeFolder(const Environment& environment) { return withTrailingSeparator(environment.home); }

// An XDG base folder: the variable when it holds an absolute path, else the default below home.
std::string baseFolder(const std::string& variable, const Environment& environment, const char* belowHome) {
    if (isAbsolute(variable)) return withTrailingSeparator(variable);
    return homeFolder(environment) + belowHome;
}

std::string dataHome(const Environment& environment) {
    // With XDG_DATA_HOME empty and home "/home/u", this gives "/home/u/.local/share/".
    return baseFolder(environment.xdgDataHome, environment, ".local/share/");
}

std::string configHome(const Environment& environment) {
    return baseFolder(environment.xdgConfigHome, environment, ".config/");
}

std::string tempFolder(const Environment& environment) {
    struct stat info {};
    // TMPDIR is used only when it is absolute and stat shows a folder; a missing path or a plain
    // file falls back to "/tmp/".
    if (isAbsolute(environment.tmpDir) && ::stat(environment.tmpDir.c_str(), &info) == 0 &&
        S_ISDIR(info.st_mode)) {
        return withTrailingSeparator(environment.tmpDir);
    }
    return "/tmp/";
}

std::string primaryDataRoot(const Environment& environment) { return dataHome(environment) + kDataRootName; }

// Creates the data root (and the XDG folders above it) and probes it with the notice file.
bool probePrimaryDataRoot(const Environment& environment) {
    // Results are ignored here; creating the tree first lets an account without ".local/share"
    // still reach the probe, and the notice write alone decides.
    createFolderTree(dataHome(environment));
    std::string root = primaryDataRoot(environment);
    createFolder(root);
    // A root that exists but refuses the write counts as failed, just like one that could not be
    // created.
    return writeNoticeFile(root);
}

std::string environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable becomes the empty text, which Environment treats as unset.
    return value ? std::string(value) : std::string();
}

// Whether a folder, or the nearest existing folder above it, lets this user create files.
bool canBeWritten(std::string folder) {
    // Climbs towards "/" until something exists; e.g. a missing "/home/u/.local/share/Ravelt/" is
    // cut to "/home/u/.local/share/" and tried again.
    while (!folder.empty()) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0) {
            // The nearest existing entry decides alone: a plain file there gives false, and a
            // folder needs both write and search permission for new files to be created inside it.
            return S_ISDIR(info.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0;
        }
        if (folder.back() == '/') folder.pop_back();
        const std::size_t slash = folder.rfind('/');
        // A relative path with no "/" left cannot climb further.
        if (slash == std::string::npos) return false;
        folder.resize(slash + 1);
    }
    return false;
}

}  // namespace

Environment processEnvironment() {
    Environment environment;
    environment.home = environmentVariable("HOME");
    if (!isAbsolute(environment.home)) {
        // When the user database has no entry, the unusable HOME value is kept as it was.
        if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
            environment.home = user->pw_dir;
    }
    environment.xdgDataHome = environmentVariable("XDG_DATA_HOME");
    environment.xdgConfigHome = environmentVariable("XDG_CONFIG_HOME");
    environment.tmpDir = environmentVariable("TMPDIR");
    environment.xdgDesktopDir = environmentVariable("XDG_DESKTOP_DIR");
    environment.xdgDocumentsDir = environmentVariable("XDG_DOCUMENTS_DIR");
    return environment;
}

std::string specialFolder(int folderNumber, const Environment& environment) {
    // The same rule as baseFolder: an absolute variable wins, otherwise a folder below home.
    auto userFolder = [&](const std::string& variable, const char* belowHome) {
        return isAbsolute(variable) ? withTrailingSeparator(variable) : homeFolder(environment) + belowHome;
    };
    switch (folderNumber) {
        case kFavouritesFolder:
        case 6:
        case 40:
            return homeFolder(environment);
        case kDesktopFolder:
        case 0:
        case 16:
            return userFolder(environment.xdgDesktopDir, "Desktop/");
        case 5:
            return userFolder(environment.xdgDocumentsDir, "Documents/");
        case kSystemRootFolder:
        case 36:
            return "/";
        case kConfigFolder:
        case 37:
            return configHome(environment);
        case kTempFolder:
            return tempFolder(environment);
        case 26:
        case 28:
            return dataHome(environment);
        default:
            return {};
    }
}

std::string withTrailingSeparator(std::string_view path) {
    std::string result(path);
    if (rightText(path, 1) != "/") result += '/';
    return result;
}

std::string textBeforeFirst(std::string_view text, std::string_view separator) {
    int position = findText(text, separator, true);
    // Positions count from 1, so a match at the first character is position 1; e.g. "abc/def" with
    // "/" gives 4 and so the left 3 bytes, "abc".
    if (position <= 1) return {};
    return leftText(text, position - 1);
}

bool writeNoticeFile(const std::string& folder) {
    return writeWholeFile(folder + kNoticeFileName, kNoticeText);
}

std::string resolveDataRoot(const Environment& environment) {
    // Probes again on every call, so each call rewrites the notice file.
    if (probePrimaryDataRoot(environment)) return primaryDataRoot(environment);
    return fallbackDataRoot(environment);
}

DataRootChoice chooseDataRoot(const Environment& environment, const std::string& dataFolderName) {
    if (probePrimaryDataRoot(environment)) return {primaryDataRoot(environment), true};
    const std::string root = primaryDataRoot(environment);
    struct stat info {};
    // The probe failed, but an existing log in the data folder keeps this root, marked not
    // writable. Without a log, the fallback is returned unprobed as writable.
    if (::stat((root + dataFolderName + "/" + kDatabaseFileName).c_str(), &info) == 0) return {root, false};
    return {fallbackDataRoot(environment), true};
}

std::string fallbackDataRoot(const Environment& environment) {
    std::string home = homeFolder(environment);
    std::string root = home + kFallbackRootName;
    // Both results are ignored, so the returned root may not exist.
    createFolder(home);
    createFolder(root);
    return root;
}

std::string findDataRoot(const Environment& environment) {
    // Uses the permission check instead of the probe, so the answer can differ from
    // resolveDataRoot when a write would fail for other reasons, such as a full disk.
    if (canBeWritten(primaryDataRoot(environment))) return primaryDataRoot(environment);
    return homeFolder(environment) + kFallbackRootName;
}

std::string findDatabasePath(const Environment& environment, const std::string& productName) {
    // As chooseDataRoot: a log in the primary root is the log, writable or not.
    const std::string primaryLog = primaryDataRoot(environment) + productName + "/" + kDatabaseFileName;
    struct stat info {};
    // An existing primary log wins even when its folder cannot be written.
    if (::stat(primaryLog.c_str(), &info) == 0) return primaryLog;
    return findDataRoot(environment) + productName + "/" + kDatabaseFileName;
}

std::string findSettingsPath(const Environment& environment) {
    // Nothing is created here, so the config folder may not exist yet.
    if (canBeWritten(primaryDataRoot(environment))) return primaryDataRoot(environment) + kSettingsFileName;
    return specialFolder(kConfigFolder, environment) + kFallbackSettingsFileName;
}

std::string resolveSettingsPath(const Environment& environment) {
    // resolveDataRoot probes a second time; if that probe fails, the settings go under the
    // fallback root instead.
    if (probePrimaryDataRoot(environment)) return resolveDataRoot(environment) + kSettingsFileName;
    // The config folder always existed where this fallback came from; here it may not yet.
    std::string config = specialFolder(kConfigFolder, environment);
    createFolderTree(config);
    return config + kFallbackSettingsFileName;
}

}  // namespace tankora
