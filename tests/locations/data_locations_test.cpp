/*
 * Checks how the program picks and prepares its folders from an Environment value instead of the
 * live process. It covers path helpers that add separators and cut text, the mapping of folder
 * numbers onto XDG values and the home, the notice file written into the data root, and the
 * settings path. Each test builds a TempHome and reads its environment, so every folder is made
 * under a throwaway home. Resolving the data root or the settings path creates the root and
 * rewrites the notice as a side effect. When the data home cannot be made, settings move to the
 * config folder and data to a dot-folder in the home, with no notice.
 */
#include "locations/data_locations.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_home.h"

namespace tankora {
namespace {

using testing::exists;
using testing::isFolder;
using testing::readFileBytes;
using testing::TempHome;
using testing::writeFileBytes;

// "用户注意.txt" as the file system names it.
const std::string kNoticeName = "\xe7\x94\xa8\xe6\x88\xb7\xe6\xb3\xa8\xe6\x84\x8f.txt";
// 本目录为数据保存目录,用户请勿手动修改或删除本目录下任何文件,以免相应的软件运行出错 and CR LF, in GBK.
const std::string kNoticeBytes =
    "\xb1\xbe\xc4\xbf\xc2\xbc\xce\xaa\xca\xfd\xbe\xdd\xb1\xa3\xb4\xe6\xc4\xbf\xc2\xbc,"
    "\xd3\xc3\xbb\xa7\xc7\xeb"
    "\xce\xf0\xca\xd6\xb6\xaf\xd0\xde\xb8\xc4\xbb\xf2\xc9\xbe\xb3\xfd\xb1\xbe\xc4\xbf\xc2\xbc\xcf\xc2\xc8\xce"
    "\xba\xce\xce\xc4\xbc\xfe,"
    "\xd2\xd4\xc3\xe2\xcf\xe0\xd3\xa6\xb5\xc4\xc8\xed\xbc\xfe\xd4\xcb\xd0\xd0\xb3\xf6"
    "\xb4\xed\r\n";

// At most one slash is added, and only when the text does not already end in one. A backslash is
// an ordinary character here, so "a\\" still gains a slash, and an empty path becomes the root.
TEST(WithTrailingSeparator, AddsTheSeparatorOnlyWhenMissing) {
    struct Case {
        std::string path, expected;
    };
    for (const Case& c : {Case{"", "/"}, Case{"/", "/"}, Case{"/home/u", "/home/u/"},
                          Case{"/home/u/", "/home/u/"}, Case{"rel", "rel/"}, Case{"a\\", "a\\/"}}) {
        EXPECT_EQ(withTrailingSeparator(c.path), c.expected) << c.path;
    }
}

// The separator is matched ignoring letter case, so in "abXcdx" either "x" or "X" cuts at the
// first X. When the separator is absent the result is empty, not the whole text.
TEST(TextBeforeFirst, CutsBeforeTheFirstMatchIgnoringLetterCase) {
    struct Case {
        std::string text, separator, expected;
    };
    for (const Case& c : {Case{"C:\\Windows", ":", "C"}, Case{"abXcdx", "x", "ab"}, Case{"abxcd", "X", "ab"},
                          Case{":abc", ":", ""}, Case{"abc", ":", ""}, Case{"", ":", ""},
                          // 表 is 0xB1 0xED: the match is found after the whole character.
                          Case{"\xb1\xed:x", ":", "\xb1\xed"}}) {
        EXPECT_EQ(textBeforeFirst(c.text, c.separator), c.expected) << c.text << " / " << c.separator;
    }
}

// A real folder and a plain file are made so the temp-folder rule can be checked against a usable
// folder and against paths that are not folders.
TEST(SpecialFolder, MapsTheFolderNumbersOntoTheEnvironment) {
    TempHome home;
    std::string tempDir = home.path() + "/tmp";
    ASSERT_TRUE(std::filesystem::create_directory(tempDir));
    std::string plainFile = home.path() + "/plain";
    writeFileBytes(plainFile, "x");
    std::string h = home.path() + "/";

    struct Case {
        int number;
        Environment environment;
        std::string expected;
    };
    Environment bare = home.environment();
    // Each case copies the bare environment of the temporary home and changes one value, so a
    // result can only come from that value or from the home default.
    auto with = [&](auto change) {
        Environment environment = bare;
        change(environment);
        return environment;
    };
    // Relative XDG values are ignored in favour of the home default. A temp folder is used only
    // when it exists as a folder, otherwise /tmp/. Every result ends in a slash, and numbers with
    // no mapping, such as 999 and -1, give an empty string.
    const Case cases[] = {
        {10, bare, h + ".config/"},
        {10, with([](Environment& e) { e.xdgConfigHome = "/etc/xdg-test"; }), "/etc/xdg-test/"},
        {10, with([](Environment& e) { e.xdgConfigHome = "relative/config"; }), h + ".config/"},
        {37, bare, h + ".config/"},
        {11, bare, "/tmp/"},
        {11, with([&](Environment& e) { e.tmpDir = tempDir; }), tempDir + "/"},
        {11, with([&](Environment& e) { e.tmpDir = tempDir + "/"; }), tempDir + "/"},
        {11, with([&](Environment& e) { e.tmpDir = plainFile; }), "/tmp/"},
        {11, with([&](Environment& e) { e.tmpDir = h + "missing"; }), "/tmp/"},
        {3, bare, h + "Desktop/"},
        {3, with([](Environment& e) { e.xdgDesktopDir = "/srv/desk"; }), "/srv/desk/"},
        {0, bare, h + "Desktop/"},
        {5, bare, h + "Documents/"},
        {2, bare, h},
        {9, bare, "/"},
        {26, with([](Environment& e) { e.xdgDataHome = "/srv/data"; }), "/srv/data/"},
        {999, bare, ""},
        {-1, bare, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(specialFolder(c.number, c.environment), c.expected) << c.number;
}

TEST(NoticeFile, HoldsExactlyTheNoticeAndReplacesWhatWasThere) {
    TempHome home;
    std::string folder = home.path() + "/";
    // The existing 500-byte file is longer than the 84-byte notice, so any write that overwrites
    // without truncating would leave bytes behind and fail the comparison.
    writeFileBytes(folder + kNoticeName, std::string(500, 'z'));
    ASSERT_TRUE(writeNoticeFile(folder));
    EXPECT_EQ(readFileBytes(folder + kNoticeName), kNoticeBytes);
    EXPECT_EQ(kNoticeBytes.size(), 84u);
    // A folder that does not exist must make the write fail rather than be created.
    EXPECT_FALSE(writeNoticeFile(folder + "missing/"));
}

TEST(DataRoot, IsCreatedBelowTheDataHomeWithTheNotice) {
    TempHome home;
    std::string root = home.path() + "/.local/share/Ravelt/";
    // A bare environment has no XDG data home, so the root falls under .local/share in the home.
    EXPECT_EQ(resolveDataRoot(home.environment()), root);
    EXPECT_TRUE(isFolder(root));
    EXPECT_EQ(readFileBytes(root + kNoticeName), kNoticeBytes);
    // The fallback folder must not be made when the normal root works.
    EXPECT_FALSE(exists(home.path() + "/.3d"));
}

TEST(DataRoot, FollowsAnAbsoluteXdgDataHomeAndIgnoresARelativeOne) {
    TempHome home;
    Environment environment = home.environment();
    environment.xdgDataHome = home.path() + "/data/home";
    EXPECT_EQ(resolveDataRoot(environment), home.path() + "/data/home/Ravelt/");
    EXPECT_EQ(readFileBytes(home.path() + "/data/home/Ravelt/" + kNoticeName), kNoticeBytes);

    // A relative data home counts as unset, so the root falls back to the default under the home.
    environment.xdgDataHome = "data/relative";
    EXPECT_EQ(resolveDataRoot(environment), home.path() + "/.local/share/Ravelt/");
}

TEST(DataRoot, EveryProbeRewritesTheNotice) {
    TempHome home;
    std::string notice = home.path() + "/.local/share/Ravelt/" + kNoticeName;
    resolveDataRoot(home.environment());
    // Changing the notice between calls shows that each call writes it again, not only when the
    // folder is new; resolving the settings path does the same.
    writeFileBytes(notice, "changed");
    resolveDataRoot(home.environment());
    EXPECT_EQ(readFileBytes(notice), kNoticeBytes);
    writeFileBytes(notice, "changed");
    resolveSettingsPath(home.environment());
    EXPECT_EQ(readFileBytes(notice), kNoticeBytes);
}

TEST(SettingsPath, LiesInTheWritableDataRootAndIsNotCreated) {
    TempHome home;
    std::string path = resolveSettingsPath(home.environment());
    EXPECT_EQ(path, home.path() + "/.local/share/Ravelt/Raveltsoft.p");
    // Only the path is returned; the settings file is left for the first write to create.
    EXPECT_FALSE(exists(path));
}

TEST(UnwritableDataRoot, MovesSettingsToTheConfigFolderAndDataToTheFallback) {
    TempHome home;
    // A data home below a regular file cannot be created, whoever runs the test.
    writeFileBytes(home.path() + "/blocker", "x");
    Environment environment = home.environment();
    environment.xdgDataHome = home.path() + "/blocker/data";

    // With the data root unusable, the settings path moves to a text file in the config folder;
    // that folder is created but the file is not.
    EXPECT_EQ(resolveSettingsPath(environment), home.path() + "/.config/Quorbane.txt");
    EXPECT_TRUE(isFolder(home.path() + "/.config"));
    EXPECT_FALSE(exists(home.path() + "/.config/Quorbane.txt"));

    // The data root falls back to a dot-folder in the home, and no notice is written there.
    EXPECT_EQ(resolveDataRoot(environment), home.path() + "/.3d/");
    EXPECT_TRUE(isFolder(home.path() + "/.3d"));
    EXPECT_FALSE(exists(home.path() + "/.3d/" + kNoticeName));
}

TEST(UnwritableDataRoot, UsesTheConfiguredConfigFolder) {
    TempHome home;
    writeFileBytes(home.path() + "/blocker", "x");
    Environment environment = home.environment();
    // Here the data home is the regular file itself, which cannot be a folder either; the absolute
    // config home then takes the place of .config.
    environment.xdgDataHome = home.path() + "/blocker";
    environment.xdgConfigHome = home.path() + "/conf";
    EXPECT_EQ(resolveSettingsPath(environment), home.path() + "/conf/Quorbane.txt");
}

TEST(FallbackDataRoot, CreatesTheHomeAndTheFolderInIt) {
    TempHome home;
    Environment environment = home.environment();
    // The home does not exist yet, so the fallback must create both the home and the folder inside
    // it.
    environment.home = home.path() + "/new-home";
    EXPECT_EQ(fallbackDataRoot(environment), home.path() + "/new-home/.3d/");
    EXPECT_TRUE(isFolder(home.path() + "/new-home/.3d"));
}

}  // namespace
}  // namespace tankora
