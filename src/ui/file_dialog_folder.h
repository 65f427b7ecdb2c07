// Where the import and export file dialogs open: the user's documents folder at first,
// then the folder of the file last chosen in either of them, for the rest of the run.
#pragma once

#include <QString>

namespace tankora {

class FileDialogFolder {
public:
    // The folder last used while it still exists; else the documents folder (XDG), or
    // the home folder when there is none.
    QString folder() const;
    // The path a dialog proposes for a new file of that name.
    QString pathFor(const QString& fileName) const;
    // A file chosen in a dialog; its folder is where the next dialog opens.
    void remember(const QString& chosenFile);

private:
    QString lastUsed_;
};

}  // namespace tankora
