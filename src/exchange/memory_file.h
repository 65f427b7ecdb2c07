// A private file that lives only in memory, for the libraries that take a path rather
// than bytes (the .xls reader, the .xlsx writer). Nothing is left on the disk, even when
// the process stops half-way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tankora {

class MemoryFile {
public:
    // An empty file; nothing when the system gives none.
    static std::optional<MemoryFile> create();

    MemoryFile(MemoryFile&& other) noexcept;
    MemoryFile& operator=(MemoryFile&& other) noexcept;
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile();

    // A path that opens this file (for reading or writing) while it lives.
    const std::string& path() const { return path_; }
    // Replaces the content; false when it could not be written whole.
    bool write(std::string_view bytes);
    // The whole content; nothing when it could not be read or is over maxBytes.
    std::optional<std::string> read(std::size_t maxBytes) const;

private:
    explicit MemoryFile(int fd);
    int fd_ = -1;
    std::string path_;
};

}  // namespace tankora
