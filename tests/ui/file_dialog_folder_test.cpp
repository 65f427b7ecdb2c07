// Where the import and export dialogs open: the XDG documents folder, then the folder
// last used in the run.
#include "ui/file_dialog_folder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace tankora {
namespace {

// HOME and XDG_CONFIG_HOME inside a temporary folder for the test, restored afterwards.
class FileDialogFolderTest : public ::testing::Test {
protected:
    // Both folders exist before the variables point at them, so FileDialogFolder reads its
    // configuration from the temporary folder and not from the user's own.
    void SetUp() override {
        std::filesystem::create_directories(home());
        std::filesystem::create_directories(config());
        qputenv("HOME", QByteArray::fromStdString(home()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config()));
    }
    void TearDown() override {
        restore("HOME", savedHome);
        restore("XDG_CONFIG_HOME", savedConfig);
    }
    // A null value means the variable was unset before the test, so it is removed again rather
    // than set to empty.
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    std::string home() const { return folder.file("home"); }
    std::string config() const { return folder.file("config"); }
    // The documents folder as xdg-user-dirs names it.
    void nameDocuments(const std::string& line) {
        // Writes user-dirs.dirs with a single quoted line; any $HOME in it is left for the reader
        // to expand.
        testing::writeFileBytes(config() + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + line + "\"\n");
    }
    static QString q(const std::string& path) { return QString::fromStdString(path); }

    // Captured at construction, before SetUp overwrites the variables.
    QByteArray savedHome = qgetenv("HOME");
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    testing::TempFolder folder{"tankora-dialog-folder"};
};

TEST_F(FileDialogFolderTest, OpensInTheDocumentsFolderXdgNames) {
    nameDocuments("$HOME/文档");
    std::filesystem::create_directories(std::filesystem::u8path(home() + "/文档"));
    FileDialogFolder dialogs;
    // The $HOME in the configuration line is expanded to the temporary home.
    EXPECT_EQ(dialogs.folder(), q(home()) + QString::fromUtf8("/文档"));
    EXPECT_EQ(dialogs.pathFor(QStringLiteral("油耗记录.csv")),
              q(home()) + QString::fromUtf8("/文档/油耗记录.csv"));
}

TEST_F(FileDialogFolderTest, WithoutADocumentsFolderOpensInHome) {
    nameDocuments("$HOME/Documents");  // named but never made
    // A documents path that does not exist falls back to home.
    EXPECT_EQ(FileDialogFolder().folder(), q(home()));
}

TEST_F(FileDialogFolderTest, ThenInTheFolderLastUsedWhileItExists) {
    std::filesystem::create_directories(home() + "/Documents");
    const std::string elsewhere = folder.file("downloads");
    std::filesystem::create_directories(elsewhere);
    FileDialogFolder dialogs;
    EXPECT_EQ(dialogs.folder(), q(home() + "/Documents"));

    // remember takes a file path and keeps the folder that contains it.
    dialogs.remember(q(elsewhere + "/vehicle-1-sync.csv"));
    EXPECT_EQ(dialogs.folder(), q(elsewhere));
    EXPECT_EQ(dialogs.pathFor(QStringLiteral("x.csv")), q(elsewhere + "/x.csv"));
    dialogs.remember(QString());  // a cancelled dialog changes nothing
    EXPECT_EQ(dialogs.folder(), q(elsewhere));

    // After the remembered folder is removed, folder() falls back without another remember, so
    // existence is checked on each call rather than when the folder is stored.
    std::filesystem::remove_all(elsewhere);
    EXPECT_EQ(dialogs.folder(), q(home() + "/Documents")) << "a folder gone since: the documents again";
}

}  // namespace
}  // namespace tankora
