// Every single-bit flip of the header's four counts and of each field entry's type,
// offset and width, on a 100-entry log: after an open, whether it accepts the file or
// not, every entry is still in car.mdb or in a kept copy, byte for byte.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "store/fuel_log_store.h"
#include "store/log_image.h"

namespace tankora {
namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 100;

struct FlipTarget {
    std::string name;
    std::size_t offset;  // of an int32 in the file
};

std::vector<FlipTarget> flipTargets() {
    std::vector<FlipTarget> targets = {
        {"storedRecords", 0x10}, {"nextRecordId", 0x14}, {"recordLength", 0x18}, {"fieldCount", 0x70}};
    for (int field = 0; field < kLogFieldCount; ++field) {
        const std::size_t entry = 0x74 + 72 * static_cast<std::size_t>(field);
        const std::string n = std::to_string(field + 1);
        targets.push_back({"field " + n + " type", entry + 20});
        targets.push_back({"field " + n + " offset", entry + 24});
        targets.push_back({"field " + n + " width", entry + 28});
    }
    return targets;
}

// Entries with distinct bytes throughout, so that a record found is that entry.
std::string hundredEntryLog() {
    std::string image = test::logWithRecords(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        test::putDouble(image, test::recordAt(i) + 24, 17.0 * i + 0.25);  // distance
        test::putDouble(image, test::recordAt(i) + 69, 6.0 + i / 100.0);  // estimate
    }
    return image;
}

class HeaderFlips : public test::LogFileTest {
protected:
    // The files an entry may be kept in: the log and its kept copies.
    std::vector<std::string> keptFiles() const {
        std::vector<std::string> files = {bytes()};
        std::error_code error;
        for (fs::directory_iterator it(dir.path() / "backups", error), end; !error && it != end;
             it.increment(error)) {
            files.push_back(test::readFileBytes(it->path().string()));
        }
        return files;
    }
};

TEST_F(HeaderFlips, EveryEntryStaysInTheLogOrInAKeptCopy) {
    const std::string image = hundredEntryLog();
    int flips = 0;
    int accepted = 0;
    int withCopy = 0;
    int entriesLost = 0;
    for (const FlipTarget& target : flipTargets()) {
        for (int bit = 0; bit < 32; ++bit) {
            SCOPED_TRACE(target.name + " bit " + std::to_string(bit));
            std::string flipped = image;
            flipped[target.offset + static_cast<std::size_t>(bit / 8)] ^= static_cast<char>(1 << (bit % 8));
            fs::remove_all(dir.path() / "backups");
            put(flipped);
            {
                FuelLogStore store;
                if (store.open(path)) {
                    ++accepted;
                    store.close(path);
                }
            }
            ++flips;
            const std::vector<std::string> files = keptFiles();
            withCopy += files.size() > 1;
            for (int i = 0; i < kEntries; ++i) {
                const std::string entry = image.substr(test::recordAt(i), test::kRecordBytes);
                bool kept = false;
                for (const std::string& file : files) kept = kept || file.find(entry) != std::string::npos;
                if (!kept) {
                    ++entriesLost;
                    ADD_FAILURE() << "entry " << i + 1 << " is gone";
                }
            }
            // A copy is kept exactly when the open changed more than a partial tail.
            if (files.size() == 1) {
                EXPECT_EQ(bytes(), flipped);
            }
        }
    }
    EXPECT_EQ(flips, 32 * (4 + 3 * kLogFieldCount));
    EXPECT_EQ(entriesLost, 0);
    EXPECT_GT(accepted, 0);
    EXPECT_GT(withCopy, 0);
    RecordProperty("flips", flips);
    RecordProperty("accepted", accepted);
    RecordProperty("withCopy", withCopy);
    RecordProperty("entriesLost", entriesLost);
    std::printf("flips tried %d, opened %d, kept a copy %d, entries lost %d\n", flips, accepted, withCopy,
                entriesLost);
}

}  // namespace
}  // namespace tankora
