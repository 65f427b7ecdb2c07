// The bytes of a file to import, turned into GBK text once: the encoding is told by a
// byte-order mark, else by whether the bytes are valid UTF-8, else they are GBK already.
#pragma once

#include <string>
#include <string_view>

namespace tankora {

enum class SourceEncoding { Utf8, Utf8WithBom, Utf16LittleEndian, Utf16BigEndian, Gbk };

struct ImportText {
    SourceEncoding encoding = SourceEncoding::Utf8;
    std::string gbk;  // the whole file as GBK bytes, the BOM dropped
};

ImportText decodeImportFile(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view bytes);

}  // namespace tankora
