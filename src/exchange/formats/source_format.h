// One kind of file the import reads: its name, whether a file's rows are of this kind,
// and a reader of its data rows into the source's own values. Each format is one file
// in this folder; registry.cpp lists them in the order they are tried.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "exchange/csv_table.h"
#include "exchange/formats/format_reading.h"
#include "exchange/import_source.h"

namespace tankora {

class SourceFormat {
public:
    virtual ~SourceFormat() = default;
    virtual ImportFormat id() const = 0;
    virtual std::string_view name() const = 0;  // GBK, as the preview shows it
    virtual std::string_view word() const = 0;  // the command line's --format word
    // Whether the header (or the file's section lines) is this format's.
    virtual bool recognises(const SourceTable& table) const = 0;
    // Every data row; nothing when the file lacks a column the format needs.
    virtual std::optional<SourceRows> read(const SourceTable& table) const = 0;
};

// Every format, in the order a file is tested against them: the more particular first,
// the hand-kept sheet (which takes any header with a date, an odometer and an amount)
// last.
const std::vector<const SourceFormat*>& sourceFormats();

}  // namespace tankora
