#include "cli/store_failure_text.h"

#include "text/filled_text.h"
#include "text/gbk_codec.h"

namespace tankora {

std::string companionFailureText(std::string_view words, const std::string& logPath) {
    // The words become UTF-8 before the paths go in, so a path is never converted.
    return filled(gbkToUtf8(words), {logPath, keptCopiesFolderOf(logPath)});
}

std::string storeFailureText(StoreFailure failure, const std::string& logPath) {
    return companionFailureText(logFailureWords(failure), logPath);
}

}  // namespace tankora
