/*
 * Lists every import format in the order a file is tried against them, each one taken from the
 * accessor its own file defines, where it lives as a function-local static.
 */
#include "exchange/formats/source_format.h"

namespace tankora {

const SourceFormat& tankoraExportFormat();
const SourceFormat& fuelioFormat();
const SourceFormat& drivvoFormat();
const SourceFormat& aCarFormat();
const SourceFormat& fuellyFormat();
const SourceFormat& lubeLoggerFormat();
const SourceFormat& spritmonitorFormat();
const SourceFormat& xiaoxiongFormat();
const SourceFormat& spreadsheetFormat();

const std::vector<const SourceFormat*>& sourceFormats() {
    // Built once, on the first call; the Tankora export is tried first and the hand-kept sheet
    // last, so the sheet only claims files no narrower format recognised.
    static const std::vector<const SourceFormat*> formats{
        &tankoraExportFormat(), &fuelioFormat(),    &drivvoFormat(),
        &aCarFormat(),          &fuellyFormat(),    &lubeLoggerFormat(),
        &spritmonitorFormat(),  &xiaoxiongFormat(), &spreadsheetFormat(),
    };
    return formats;
}

}  // namespace tankora
