/*
 * Keeps the folder of the last file chosen and falls back to documents, then home, once it is
 * gone; pathFor joins a name onto whichever wins.
 */
#include "ui/file_dialog_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tankora {

QString FileDialogFolder::folder() const {
    if (!lastUsed_.isEmpty() && QFileInfo(lastUsed_).isDir()) return lastUsed_;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

QString FileDialogFolder::pathFor(const QString& fileName) const { return QDir(folder()).filePath(fileName); }

void FileDialogFolder::remember(const QString& chosenFile) {
    // An empty choice keeps the earlier folder.
    if (!chosenFile.isEmpty()) lastUsed_ = QFileInfo(chosenFile).absolutePath();
}

}  // namespace tankora
