// The import and the export as the main window reaches them: a file dropped or chosen is
// previewed, imported on confirmation and the list refreshed; the export writes the
// chosen file. Failures are told in message boxes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "exchange/log_import.h"
#include "locations/settings.h"
#include "store/fuel_log_store.h"
#include "toolkit/toolkit.h"

namespace tankora {

// The preview window: shown until the user confirms (the settings then chosen) or
// cancels (nothing).
class ImportPreviewer {
public:
    virtual ~ImportPreviewer() = default;
    virtual std::optional<ImportSettings> confirmImport(const std::string& filePath,
                                                        const std::string& fileBytes,
                                                        const std::vector<FuelRecord>& log,
                                                        const ImportSettings& initial) = 0;
};

struct ExchangeContext {
    const std::string& databasePath;
    FuelLogStore& store;
    Settings& settings;
    MessageBoxes& messages;
    MainWindowView& window;
    KeepCopy keepCopy = keepCopyBeforeImport;
};

// How an import ended, for a caller that goes on from it: Done when the confirmed import
// was written or had nothing new to write, Cancelled when the user closed the preview,
// Failed otherwise (the failure has been told in a box).
enum class ImportEnd { Done, Cancelled, Failed };

// Reads the file (a path of file-system bytes), previews it against the log, imports
// what the user confirmed and refreshes the list. Nothing is written before that.
ImportEnd importLogbookFile(const std::string& filePath, ExchangeContext& context,
                            ImportPreviewer& previewer);

// Writes every entry of the log to the file as the export CSV.
void exportLogToFile(const std::string& filePath, ExchangeContext& context);

}  // namespace tankora
