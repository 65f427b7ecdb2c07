// The entry dialog's OK: checks the boxes, appends or rewrites the entry, refreshes the
// main window and destroys the dialog. On any failure the dialog stays open as it is.
// A modify rewrites the record only while it still holds `loadedEntry`, the record as the
// dialog loaded it (null when the dialog could not load it); a record that another
// program changed meanwhile is left alone, the user told, the list refreshed and the
// dialog closed.
#pragma once

#include "entry/entry_commands.h"
#include "store/log_file_format.h"
#include "toolkit/toolkit.h"

namespace tankora {

void saveEntry(EntryContext& context, EntryDialogView& dialog, const FuelRecord* loadedEntry);

}  // namespace tankora
