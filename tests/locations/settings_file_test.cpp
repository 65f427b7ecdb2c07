/*
 * Checks a reader and writer for INI-style settings files that hold GBK text. readSetting finds a
 * key in a named section and gives a default when the file, section or key is missing.
 * writeSetting changes only the key's line, or adds the line or the section, and leaves every
 * other byte as it was. The fixture gives each test a fresh temporary home with a file path in it,
 * and most tests write raw bytes there before reading. Writes replace the file whole, keep its
 * permissions and fail without creating folders; SettingsFile binds one path and section for both
 * calls.
 */
#include "locations/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_home.h"

namespace tankora {
namespace {

using testing::exists;
using testing::readFileBytes;
using testing::TempHome;
using testing::writeFileBytes;

const std::string kSection = "Tankora";
const std::string kPlace = "\xce\xbb\xd6\xc3";  // 位置
const std::string kFuelType =
    "\xd3\xcd\xba\xc4\xd0\xc5\xcf\xa2.\xc8\xbc\xd3\xcd\xc0\xe0\xd0\xcd";  // 油耗信息.燃油类型
const std::string kTable = "\xb1\xed";                                    // 表, two bytes

// The temporary home is a member, so each test gets its own folder and settings path.
class SettingsFileTest : public ::testing::Test {
protected:
    std::string path() const { return home.path() + "/Raveltsoft.p"; }
    TempHome home;
};

TEST_F(SettingsFileTest, ReadsValuesTheWayThePrivateProfileDid) {
    struct Case {
        const char* what;
        std::string file;
        std::string key;
        std::string expected;
    };
    // Section and key names match ignoring ASCII letter case and the blanks around them. The first
    // matching section and the first matching key win, so in "first of two sections" the key lives
    // only in the second section of that name and the default comes back. Blanks around a value
    // are trimmed unless one pair of enclosing quotes keeps them, the value is everything after
    // the first equals sign, and a bracket that is not closed starts no section.
    const Case cases[] = {
        {"CR LF", "[Tankora]\r\n" + kPlace + "=3\r\n", kPlace, "3"},
        {"LF", "[Tankora]\n" + kPlace + "=3\n", kPlace, "3"},
        {"no final line break", "[Tankora]\r\n" + kPlace + "=3", kPlace, "3"},
        {"other section first", "[Other]\r\n" + kPlace + "=9\r\n[Tankora]\r\n" + kPlace + "=2\r\n", kPlace,
         "2"},
        {"key only in another section", "[Other]\r\n" + kPlace + "=9\r\n", kPlace, "dflt"},
        {"key before any section", kPlace + "=5\r\n[Tankora]\r\nx=1\r\n", kPlace, "dflt"},
        {"section letter case", "[tANKORA]\r\n" + kPlace + "=3\r\n", kPlace, "3"},
        {"key letter case", "[Tankora]\r\nfUELtYPE=95\r\n", "FuelType", "95"},
        {"GBK key with ASCII in it", "[Tankora]\r\n" + kFuelType + "=97\r\n", kFuelType, "97"},
        {"blanks around everything", "  [ Tankora ]  \r\n \t" + kPlace + " \t=  \t3 \t \r\n", kPlace, "3"},
        {"quoted", "[Tankora]\r\n" + kPlace + "=\"3\"\r\n", kPlace, "3"},
        {"quoted blanks kept", "[Tankora]\r\n" + kPlace + "= \" 3 \" \r\n", kPlace, " 3 "},
        {"one pair of quotes only", "[Tankora]\r\n" + kPlace + "=\"\"3\"\"\r\n", kPlace, "\"3\""},
        {"unbalanced quote kept", "[Tankora]\r\n" + kPlace + "=\"3\r\n", kPlace, "\"3"},
        {"empty value", "[Tankora]\r\n" + kPlace + "=\r\n", kPlace, ""},
        {"text after the first equals sign", "[Tankora]\r\n" + kPlace + "=a=b\r\n", kPlace, "a=b"},
        {"first of two", "[Tankora]\r\n" + kPlace + "=1\r\n" + kPlace + "=2\r\n", kPlace, "1"},
        {"first of two sections", "[Tankora]\r\nx=1\r\n[Tankora]\r\n" + kPlace + "=2\r\n", kPlace, "dflt"},
        {"key missing", "[Tankora]\r\nother=1\r\n", kPlace, "dflt"},
        {"section missing", "[Other]\r\nx=1\r\n", kPlace, "dflt"},
        {"unclosed bracket is no section", "[Tankora\r\n" + kPlace + "=3\r\n", kPlace, "dflt"},
        {"line without equals is no key", "[Tankora]\r\n" + kPlace + "\r\n", kPlace, "dflt"},
        {"empty file", "", kPlace, "dflt"},
        // 0x81 0x41 and 0x81 0x61 are two different characters: their trail bytes are not letters.
        {"trail bytes are not folded", "[Tankora]\r\n\x81\x41=1\r\n", "\x81\x61", "dflt"},
    };
    // The same path is rewritten for every case, so no case sees bytes left by another.
    for (const Case& c : cases) {
        writeFileBytes(path(), c.file);
        EXPECT_EQ(readSetting(path(), kSection, c.key, "dflt"), c.expected) << c.what;
    }
}

TEST_F(SettingsFileTest, AMissingFileGivesTheDefault) {
    EXPECT_EQ(readSetting(path(), kSection, kPlace, "0"), "0");
    // A path below a missing folder and a path naming a folder both give the default, and reading
    // never creates the file.
    EXPECT_EQ(readSetting(home.path() + "/no/such/file", kSection, kPlace, "93"), "93");
    EXPECT_EQ(readSetting(home.path(), kSection, kPlace, "93"), "93");  // a folder
    EXPECT_FALSE(exists(path()));
}

TEST_F(SettingsFileTest, LongValuesComeBackCutToTheBuffer) {
    writeFileBytes(path(), "[Tankora]\r\nlong=" + std::string(20000, 'x') +
                               "\r\nat=" + std::string(10239, 'y') + "\r\n");
    // The 20000-byte value comes back as its first 10239 bytes, while the value of exactly 10239
    // bytes comes back whole.
    EXPECT_EQ(readSetting(path(), kSection, "long", ""), std::string(10239, 'x'));
    EXPECT_EQ(readSetting(path(), kSection, "at", ""), std::string(10239, 'y'));
    // A two-byte character that would straddle the end is left out whole.
    std::string tables;
    // 6000 copies of the two-byte character make 12000 bytes. 5119 whole characters fill 10238
    // bytes, and the 5120th would need bytes 10239 and 10240, so the result stops at 10238.
    for (int i = 0; i < 6000; ++i) tables += kTable;
    writeFileBytes(path(), "[Tankora]\r\nwide=" + tables + "\r\n");
    std::string wide = readSetting(path(), kSection, "wide", "");
    EXPECT_EQ(wide.size(), 10238u);
    EXPECT_EQ(wide, tables.substr(0, 10238));
}

TEST_F(SettingsFileTest, WritesChangeOnlyTheKeysLine) {
    struct Case {
        const char* what;
        std::string before;
        std::string key;
        std::string value;
        std::string after;
    };
    const std::string place = kPlace;
    // Other lines keep their bytes, blanks and line ends, and the file's spelling of the section
    // and key is kept. A replaced line becomes key=value without its old blanks or quotes. A new
    // key goes after the last non-blank line of its section, a tab-only line counting as blank. A
    // new section goes at the end, and added lines use CR LF, with a CR LF put first when the last
    // line lacks a break. In "a line break ends the value" only the text before the first break is
    // written, so a value cannot add lines of its own.
    const Case cases[] = {
        {"new file", "", place, "3", "[Tankora]\r\n" + place + "=3\r\n"},
        {"replaced in place, CR LF",
         "; note\r\n[Other]\r\n" + place + "=9\r\n[Tankora]\r\n a = 1 \r\n" + place + " = \"0\"\r\nb=2\r\n",
         place, "3",
         "; note\r\n[Other]\r\n" + place + "=9\r\n[Tankora]\r\n a = 1 \r\n" + place + "=3\r\nb=2\r\n"},
        {"replaced in place, LF kept", "[Tankora]\n" + place + "=0\nb=2\n", place, "2",
         "[Tankora]\n" + place + "=2\nb=2\n"},
        {"last line without a break stays so", "[Tankora]\n" + place + "=0", place, "3",
         "[Tankora]\n" + place + "=3"},
        {"key spelling in the file kept", "[tankora]\r\nFUELTYPE=1\r\n", "FuelType", "95",
         "[tankora]\r\nFUELTYPE=95\r\n"},
        {"added at the end of its section", "[Tankora]\r\na=1\r\n\r\n[Other]\r\nx=1\r\n", place, "3",
         "[Tankora]\r\na=1\r\n" + place + "=3\r\n\r\n[Other]\r\nx=1\r\n"},
        {"added to an empty last section", "[Other]\nx=1\n[Tankora]", place, "3",
         "[Other]\nx=1\n[Tankora]\r\n" + place + "=3\r\n"},
        {"added after a last line without break", "[Tankora]\na=1", place, "3",
         "[Tankora]\na=1\r\n" + place + "=3\r\n"},
        {"section appended", "[Other]\r\nx=1\r\n", place, "3",
         "[Other]\r\nx=1\r\n[Tankora]\r\n" + place + "=3\r\n"},
        {"section appended after a last line without break", "[Other]\nx=1", place, "3",
         "[Other]\nx=1\r\n[Tankora]\r\n" + place + "=3\r\n"},
        {"a line break ends the value", "", place, "3\r\n[Evil]\r\nx=1", "[Tankora]\r\n" + place + "=3\r\n"},
        {"odd lines kept byte for byte", "\xff\xfe junk\r\n[Tankora\r\n\r\n[Tankora]\r\n\t\r\n", place, "0",
         "\xff\xfe junk\r\n[Tankora\r\n\r\n[Tankora]\r\n" + place + "=0\r\n\t\r\n"},
    };
    for (const Case& c : cases) {
        // Removing the file first lets the "new file" case start from nothing; an empty
        // before-text means no file at all.
        std::filesystem::remove(path());
        if (!c.before.empty()) writeFileBytes(path(), c.before);
        EXPECT_TRUE(writeSetting(path(), kSection, c.key, c.value)) << c.what;
        EXPECT_EQ(readFileBytes(path()), c.after) << c.what;
    }
}

TEST_F(SettingsFileTest, WhatIsWrittenReadsBack) {
    // The 12000-byte value is written in full, but only its first kMaxSettingLength bytes read
    // back. The second write to the same key must replace the first.
    std::string longValue(12000, 'v');
    ASSERT_TRUE(writeSetting(path(), kSection, kFuelType, "97"));
    ASSERT_TRUE(writeSetting(path(), kSection, kPlace, "3"));
    ASSERT_TRUE(writeSetting(path(), kSection, "long", longValue));
    ASSERT_TRUE(writeSetting(path(), kSection, kPlace, "2"));
    EXPECT_EQ(readSetting(path(), kSection, kFuelType, "93"), "97");
    EXPECT_EQ(readSetting(path(), kSection, kPlace, "0"), "2");
    EXPECT_EQ(readSetting(path(), kSection, "long", ""), longValue.substr(0, kMaxSettingLength));
}

TEST_F(SettingsFileTest, AWriteReplacesTheFileWholeAndLeavesNothingBeside) {
    writeFileBytes(path(), "[Tankora]\r\n" + kPlace + "=0\r\n");
    // Mode 0640 is set first so the check can show that the write keeps the old permissions.
    ASSERT_EQ(::chmod(path().c_str(), 0640), 0);
    ASSERT_TRUE(writeSetting(path(), kSection, kPlace, "3"));
    struct stat info {};
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    int entries = 0;
    // Only the settings file may remain in the folder, so no temporary or backup file is left
    // beside it.
    for (const auto& entry : std::filesystem::directory_iterator(home.path())) {
        EXPECT_EQ(entry.path().filename(), "Raveltsoft.p");
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(SettingsFileTest, AFailedWriteChangesNothing) {
    // A write below a missing folder fails without making the folder.
    EXPECT_FALSE(writeSetting(home.path() + "/missing/Raveltsoft.p", kSection, kPlace, "3"));
    EXPECT_FALSE(exists(home.path() + "/missing"));
    EXPECT_FALSE(writeSetting(home.path(), kSection, kPlace, "3"));  // a folder is not a settings file
    EXPECT_TRUE(std::filesystem::is_directory(home.path()));
    EXPECT_FALSE(writeSetting("", kSection, kPlace, "3"));
}

TEST_F(SettingsFileTest, SettingsFileWorksOnItsPathAndSection) {
    // The object reads and writes the same bytes as the free functions on its path and section.
    SettingsFile settings(path(), kSection);
    EXPECT_EQ(settings.readSetting(kPlace, "0"), "0");
    settings.writeSetting(kPlace, "3");
    EXPECT_EQ(settings.readSetting(kPlace, "0"), "3");
    EXPECT_EQ(readSetting(path(), kSection, kPlace, ""), "3");
    EXPECT_EQ(readSetting(path(), "Other", kPlace, "none"), "none");

    SettingsFile unwritable(home.path() + "/missing/file", kSection);
    // writeSetting on the object returns nothing, so a failed write is only seen through reads,
    // which still give the default.
    unwritable.writeSetting(kPlace, "3");  // ignored
    EXPECT_EQ(unwritable.readSetting(kPlace, "0"), "0");
}

}  // namespace
}  // namespace tankora
