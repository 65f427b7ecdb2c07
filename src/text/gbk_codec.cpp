#include "text/gbk_codec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace tankora {

namespace {

constexpr char kReplacementUtf8[] = "\xef\xbf\xbd";  // U+FFFD
constexpr char kUnmappable = '?';
constexpr char kGbkCharset[] = "CP936";
constexpr char kUtf8Charset[] = "UTF-8";

// The length of the well-formed UTF-8 character at the start of `text`, or 0.
std::size_t utf8CharLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

// How to get past bytes that do not convert: what to write and how many bytes to skip.
struct Unconvertible {
    std::string_view written;
    std::size_t skipped;
};

// The converter from `from` to `to` in its initial state, opened once in each thread:
// opening one looks up and loads the tables, which a text of a few bytes (a cell the
// list paints) would pay every time. (iconv_t)-1 where the system has none.
iconv_t threadConverter(const char* to, const char* from) {
    struct Opened {
        const char* to;
        const char* from;
        iconv_t cd;
    };
    struct Converters {
        std::vector<Opened> opened;
        ~Converters() {
            for (const Opened& o : opened)
                if (o.cd != reinterpret_cast<iconv_t>(-1)) iconv_close(o.cd);
        }
    };
    thread_local Converters converters;
    for (const Opened& o : converters.opened) {
        if (std::strcmp(o.to, to) != 0 || std::strcmp(o.from, from) != 0) continue;
        if (o.cd != reinterpret_cast<iconv_t>(-1)) iconv(o.cd, nullptr, nullptr, nullptr, nullptr);
        return o.cd;
    }
    const iconv_t cd = iconv_open(to, from);
    converters.opened.push_back({to, from, cd});
    return cd;
}

// Converts with iconv; each sequence it refuses is handed to `onError`, which says
// what stands in its place. Without the converter every non-ASCII byte is refused.
template <typename OnError>
std::string convert(std::string_view in, const char* to, const char* from, OnError onError) {
    std::string out;
    out.resize(in.size() * 3 + 16);
    std::size_t written = 0;
    const iconv_t cd = threadConverter(to, from);
    const bool haveConverter = cd != reinterpret_cast<iconv_t>(-1);
    std::size_t pos = 0;
    while (pos < in.size()) {
        if (out.size() - written < 16) out.resize(out.size() * 2);
        char* inPtr = const_cast<char*>(in.data() + pos);
        std::size_t inLeft = in.size() - pos;
        char* outPtr = out.data() + written;
        std::size_t outLeft = out.size() - written;
        int error = 0;
        if (haveConverter) {
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) error = errno;
        } else {
            while (inLeft > 0 && outLeft > 0 && static_cast<unsigned char>(*inPtr) < 0x80) {
                *outPtr++ = *inPtr++;
                --inLeft;
                --outLeft;
            }
            if (inLeft > 0 && outLeft > 0) error = EILSEQ;
        }
        pos = static_cast<std::size_t>(inPtr - in.data());
        written = static_cast<std::size_t>(outPtr - out.data());
        if (error == E2BIG || error == 0) continue;
        const Unconvertible step = onError(in.substr(pos));
        if (out.size() - written < step.written.size()) out.resize(out.size() * 2 + step.written.size());
        std::copy(step.written.begin(), step.written.end(),
                  out.begin() + static_cast<std::ptrdiff_t>(written));
        written += step.written.size();
        pos += step.skipped;
        if (haveConverter) iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(written);
    return out;
}

}  // namespace

std::string gbkToUtf8(std::string_view gbk) {
    return convert(gbk, kUtf8Charset, kGbkCharset, [](std::string_view) {
        return Unconvertible{kReplacementUtf8, 1};
    });
}

namespace {

// The code point of a well-formed UTF-8 character of `length` bytes.
std::uint32_t codePoint(std::string_view character) {
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(character[i]));
    };
    switch (character.size()) {
        case 2:
            return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        case 3:
            return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        case 4:
            return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
                   (byte(3) & 0x3F);
        default:
            return byte(0);
    }
}

// The GBK bytes of UTF-8 characters, each character asked of iconv once.
class GbkCharacters {
public:
    explicit GbkCharacters(iconv_t cd) : cd_(cd), basic_(0x10000, kUnknown) {}

    void append(std::string_view character, std::string& out) {
        const std::uint32_t point = codePoint(character);
        std::uint32_t& known =
            point < basic_.size() ? basic_[point] : others_.try_emplace(point, kUnknown).first->second;
        if (known == kUnknown) known = ask(character);
        if (known == kLacking) {
            out += kUnmappable;
        } else if (known > 0xFF) {
            out += static_cast<char>(known >> 8);
            out += static_cast<char>(known & 0xFF);
        } else {
            out += static_cast<char>(known);
        }
    }

private:
    static constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
    static constexpr std::uint32_t kLacking = 0xFFFFFFFE;

    std::uint32_t ask(std::string_view character) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return kLacking;  // no converter: only ASCII passes
        char in[4];
        std::copy(character.begin(), character.end(), in);
        char result[8];
        char* inPtr = in;
        std::size_t inLeft = character.size();
        char* outPtr = result;
        std::size_t outLeft = sizeof result;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
            return kLacking;
        const auto length = static_cast<std::size_t>(outPtr - result);
        if (length == 1) return static_cast<unsigned char>(result[0]);
        if (length == 2)
            return (static_cast<std::uint32_t>(static_cast<unsigned char>(result[0])) << 8) |
                   static_cast<unsigned char>(result[1]);
        return kLacking;
    }

    iconv_t cd_;
    std::vector<std::uint32_t> basic_;  // the Basic Multilingual Plane, by code point
    std::unordered_map<std::uint32_t, std::uint32_t> others_;
};

}  // namespace

std::string utf8ToGbk(std::string_view utf8) {
    // iconv decodes UTF-8 a block ahead; at each character GBK lacks it decodes the block
    // again, so a text of many such characters would cost the square of its length.
    // Such a text goes character by character from its first one GBK lacks.
    std::size_t stoppedAt = utf8.size();
    std::string out = convert(utf8, kGbkCharset, kUtf8Charset, [&](std::string_view rest) {
        stoppedAt = utf8.size() - rest.size();
        return Unconvertible{{}, rest.size()};
    });
    if (stoppedAt == utf8.size()) return out;
    iconv_t cd = iconv_open(kGbkCharset, kUtf8Charset);
    GbkCharacters characters(cd);
    for (std::size_t pos = stoppedAt; pos < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[pos]);
        if (c < 0x80) {
            out += utf8[pos++];
            continue;
        }
        // A whole character GBK lacks is one "?"; a malformed byte is one "?" too.
        const std::size_t length = utf8CharLength(utf8.substr(pos));
        if (length == 0) {
            out += kUnmappable;
            ++pos;
            continue;
        }
        characters.append(utf8.substr(pos, length), out);
        pos += length;
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return out;
}

}  // namespace tankora
