/*
 * Builds the text of a runtime error and ends the process after showing it. The text goes to the
 * presenter set through setFatalErrorPresenter, or to standard error while none is set.
 * runtimeErrorText stacks the heading, an optional error-code block and the message, with blocks
 * parted by CRLF line breaks.
 */
#include "store/fatal_error.h"

#include <cstdio>
#include <cstdlib>

#include "text/number_text.h"

namespace tankora {
namespace {
// Null until setFatalErrorPresenter is called; passing null brings back the standard-error path.
FatalErrorPresenter installedPresenter = nullptr;

const std::string kRuntimeErrorHeading = "\xd4\xcb\xd0\xd0\xca\xb1\xb3\xf6\xb4\xed\x21";  // 运行时出错!
const std::string kErrorCodeLabel = "\xb4\xed\xce\xf3\xb4\xfa\xc2\xeb\xa3\xba";           // 错误代码：
const std::string kErrorMessageLabel = "\xb4\xed\xce\xf3\xd0\xc5\xcf\xa2\xa3\xba";        // 错误信息：
const std::string kLineBreak = "\r\n";
}  // namespace

std::string runtimeErrorText(const std::string& message, std::optional<int> errorCode) {
    std::string text = kRuntimeErrorHeading + kLineBreak + kLineBreak;
    // With error code 5, the text reads: heading, blank line, code label and 5, blank line,
    // message label and message.
    if (errorCode)
        text +=
            kErrorCodeLabel + numberToText(static_cast<std::int32_t>(*errorCode)) + kLineBreak + kLineBreak;
    return text + kErrorMessageLabel + message + kLineBreak;
}

void setFatalErrorPresenter(FatalErrorPresenter presenter) { installedPresenter = presenter; }

void fatalError(const std::string& text) {
    if (installedPresenter) {
        installedPresenter(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
    // Reached on both paths; on POSIX the status -1 is seen by the parent as 255.
    std::exit(-1);
}

}  // namespace tankora
