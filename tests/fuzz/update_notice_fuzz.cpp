// Update pages come from the network: whatever the bytes, reading them must end cleanly, and a
// notice that comes out must be one the program acts on.

#include "update/update_notice.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void CheckNotice(const std::optional<UpdateNotice>& notice) {
    if (notice && (notice->ver <= kProgramVersion || notice->html.empty() ||
                   notice->html.size() > kMaxUpdateHtmlBytes))
        __builtin_trap();
}

} // namespace

// The first byte picks what the rest is: 0 a page, 1 a decrypted notice (JSON), 2 the decoded
// bytes of a page (block walk), 3 Base64 text for both decoder modes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static const std::string pem = BuiltinUpdateKeyPem();
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0:
        CheckNotice(ReadUpdateNotice(rest, pem));
        break;
    case 1:
        CheckNotice(ParseUpdateNotice(rest));
        break;
    case 2: {
        // Base64 without line breaks is also read by the line-breaking decoder.
        static const char kDigits[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string page;
        for (size_t i = 0; i < rest.size(); i += 3) {
            uint32_t v = uint8_t(rest[i]) << 16;
            if (i + 1 < rest.size())
                v |= uint8_t(rest[i + 1]) << 8;
            if (i + 2 < rest.size())
                v |= uint8_t(rest[i + 2]);
            page += kDigits[v >> 18];
            page += kDigits[(v >> 12) & 63];
            page += i + 1 < rest.size() ? kDigits[(v >> 6) & 63] : '=';
            page += i + 2 < rest.size() ? kDigits[v & 63] : '=';
            if (page.size() % 65 == 64)
                page += '\n';
        }
        std::string plain;
        if (DecryptUpdatePage(page, &plain, pem) == 0 && plain.size() > rest.size())
            __builtin_trap();
        break;
    }
    default:
        for (bool oneLine : {false, true})
            if (Base64Decode(rest.data(), rest.size(), oneLine).size() > rest.size())
                __builtin_trap();
        // The same bytes as a notice's HTML: every address found is one the browser may open.
        for (const std::string& address : NoticeAddresses(rest))
            if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0 &&
                address.rfind("mailto:", 0) != 0)
                __builtin_trap();
        break;
    }
    return 0;
}
