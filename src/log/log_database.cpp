#include "log/log_database.h"

#include "log/log_failure_text.h"
#include "text/gbk_codec.h"

namespace tankora {

bool openLogDatabase(FuelLogStore& store, const std::string& databasePath, MessageBoxes& messages) {
    if (store.open(databasePath)) {
        // A repair at open is "written but not known to be on the disk": always told.
        if (store.lastFailure() == StoreFailure::WrittenNotSynced)
            tellOpenRepairNotSynced(messages, databasePath);
        return true;
    }
    // The path holds file-system bytes (UTF-8); the box shows GBK.
    messages.showMessage(utf8ToGbk(databasePath), std::string(), MessageIcon::Information,
                         MessageButtons::Ok);
    tellWhyLogNotOpened(messages, databasePath, store.lastFailure());
    return false;
}

void tellWhyLogNotOpened(MessageBoxes& messages, const std::string& databasePath, StoreFailure failure) {
    if (!pathTellsOpenFailure(failure))
        showFailure(messages, logFailureText(logOpenFailureWords(failure, databasePath), databasePath));
}

void tellOpenRepairNotSynced(MessageBoxes& messages, const std::string& databasePath) {
    showDiskError(messages, logFailureText(openRepairNotSyncedWords(), databasePath));
}

void closeLogDatabase(FuelLogStore& store, const std::string& databasePath) { store.close(databasePath); }

}  // namespace tankora
