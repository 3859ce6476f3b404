// Reading the signed update notice.

#include "update/update_notice.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <vector>

#include <json/json.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "base/loaded_library.h"

namespace {

// The release key's public half (4096-bit RSA): its PEM text, each byte XORed with
// kStoredKeyMask, as Base64 on one line. The private half stays with the publisher; see
// scripts/update-key.
constexpr char kStoredKey[] =
    "d3d3d3cYHx0TFHoKDxgWExl6ER8Dd3d3d3dQFxMTGRMwGxQYPTErMjEzHWMtahgbCx8cGxsVGRs9YhsXExMZGT0RGRs9Hx"
    "tq"
    "KQ0wAyIcAy8+LRdqbxUKbShoLlA8OT8bIhI7aGILYzISKj1iKGgOHDAWG2w/"
    "PQ0iKikOC2gZNhkpYy4IbzYiPx8XLQ4xcS03"
    "bzQ5GxQQaBg/FTV1UD9sAjI1MysuIh8ZF25vIw0MbykRcQAQPA8OFHUWYj4/"
    "ExstaygMMhFvFgISam1pazwSOQIbdSN1Ex4v"
    "cWkZDjZQGQwCDS0+"
    "OzU9OBQ8InEJdTMgPS0wHhsCCx0ADhQALzt1KxEOPGw9KwIjCi8IEhc8FnUMLTYAIDwjdR4pN29tAlA4"
    "LhluPSIeDTRxcTs3PBgpMT5tFTxvbG0zb3E9axAfYiMrABk4NBceHBV1MwwZOAoYMhwzKCIMaAo9KjM1PCkeUGwDFx5uPi"
    "If"
    "FhsKYhZoM2g2ai4VOCswOw09A3ESbAMqFRs1ahUDPSotDCMYbG4VbXVpKBssGzw5bDIwbwAraRFQKR8SHAwuHHU4GSMsaT"
    "U/"
    "GTc4HTUuLA8DEQlxEBJvaBgzaw4Nax5vCjsfEGwgajUqPwsiKQ01PyIwFR1vMgJuMlBsaRESOxsxKxQ9LBkKEm4oNi11bR"
    "Qj"
    "cTU+"
    "HR03FxAQKDcObBEpMjVrEx8uLQIONBgWaXUiED4JMjQpGx4NIBsTUAgJMxk8MwwYLT4ebT0uORUiCgIIKQIqKW4gcQJq"
    "DgkjKxwtHjgZAhczaDgsbRBxGGorAhkCahM7NhAYFAoSdQlQGy1vIGggCTAOGwhsMm00azQsETMxFxQgKG9xOBYqNjQ9dR"
    "cM"
    "cStqDglqGBkubzMXKmMYDwkAFy4PHWINazxvDlAzDy8CdR0dGTIoMA4uAhQTG24ANTcrPyIwIBciai8DKmsiNTk0biA9Nx"
    "Fq"
    "Nj0CEx4jCTZsEGxqazA4AjE1EygNUCBoFi91EzwDPTkSCmhubCAwKW91OCkXGRstHxsbC2dnUHd3d3d3HxQeegoPGBYTGX"
    "oR"
    "HwN3d3d3d1A=";
constexpr unsigned char kStoredKeyMask = 0x5A;

// libcrypto, loaded when a notice is first read (on the update check's worker): linked to the
// program, it was loaded and bound before every start (2 ms). Its headers only at build time.
struct Crypto {
    BIO* (*bioNewMemBuf)(const void*, int);
    BIO* (*bioNew)(const BIO_METHOD*);
    const BIO_METHOD* (*bioBase64)();
    int (*bioFree)(BIO*);
    void (*bioFreeAll)(BIO*);
    void (*bioSetFlags)(BIO*, int);
    BIO* (*bioPush)(BIO*, BIO*);
    int (*bioRead)(BIO*, void*, int);
    void (*errClearError)();
    EVP_PKEY* (*readPublicKey)(BIO*, EVP_PKEY**, pem_password_cb*, void*);
    int (*keyIsA)(const EVP_PKEY*, const char*);
    void (*keyFree)(EVP_PKEY*);
    int (*keySize)(const EVP_PKEY*);
    EVP_PKEY_CTX* (*contextNew)(EVP_PKEY*, ENGINE*);
    void (*contextFree)(EVP_PKEY_CTX*);
    int (*verifyRecoverInit)(EVP_PKEY_CTX*);
    int (*setRsaPadding)(EVP_PKEY_CTX*, int);
    int (*verifyRecover)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t);
};

// Null when libcrypto cannot be loaded: no notice is then read.
const Crypto* LoadCrypto() {
    static const Crypto* const loaded = []() -> const Crypto* {
        void* library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
        static Crypto c;
        if (!library || !FindLibraryFunction(library, "BIO_new_mem_buf", &c.bioNewMemBuf) ||
            !FindLibraryFunction(library, "BIO_new", &c.bioNew) ||
            !FindLibraryFunction(library, "BIO_f_base64", &c.bioBase64) ||
            !FindLibraryFunction(library, "BIO_free", &c.bioFree) ||
            !FindLibraryFunction(library, "BIO_free_all", &c.bioFreeAll) ||
            !FindLibraryFunction(library, "BIO_set_flags", &c.bioSetFlags) ||
            !FindLibraryFunction(library, "BIO_push", &c.bioPush) ||
            !FindLibraryFunction(library, "BIO_read", &c.bioRead) ||
            !FindLibraryFunction(library, "ERR_clear_error", &c.errClearError) ||
            !FindLibraryFunction(library, "PEM_read_bio_PUBKEY", &c.readPublicKey) ||
            !FindLibraryFunction(library, "EVP_PKEY_is_a", &c.keyIsA) ||
            !FindLibraryFunction(library, "EVP_PKEY_free", &c.keyFree) ||
            !FindLibraryFunction(library, "EVP_PKEY_get_size", &c.keySize) ||
            !FindLibraryFunction(library, "EVP_PKEY_CTX_new", &c.contextNew) ||
            !FindLibraryFunction(library, "EVP_PKEY_CTX_free", &c.contextFree) ||
            !FindLibraryFunction(library, "EVP_PKEY_verify_recover_init", &c.verifyRecoverInit) ||
            !FindLibraryFunction(library, "EVP_PKEY_CTX_set_rsa_padding", &c.setRsaPadding) ||
            !FindLibraryFunction(library, "EVP_PKEY_verify_recover", &c.verifyRecover))
            return nullptr;
        return &c;
    }();
    return loaded;
}

struct BioDeleter {
    void operator()(BIO* bio) const { LoadCrypto()->bioFreeAll(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

uint32_t ReadBigEndian32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

// A flag as the notice may give it: absent is 0; an integer or a boolean; anything else is none.
std::optional<int> ReadFlag(const Json::Value& value) {
    if (value.isNull())
        return 0;
    if (value.isBool())
        return value.asBool() ? 1 : 0;
    if (value.isInt())
        return value.asInt();
    return std::nullopt;
}

} // namespace

std::string Base64Decode(const char* text, size_t length, bool noLineBreaks) {
    const Crypto* c = LoadCrypto();
    if (!c || !text || length == 0 || length > INT_MAX)
        return {};
    BIO* source = c->bioNewMemBuf(text, static_cast<int>(length));
    BIO* filter = c->bioNew(c->bioBase64());
    if (!source || !filter) {
        c->bioFree(source);
        c->bioFree(filter);
        return {};
    }
    if (noLineBreaks)
        c->bioSetFlags(filter, BIO_FLAGS_BASE64_NO_NL);
    BioPtr chain(c->bioPush(filter, source));
    std::string out(length, '\0');
    size_t got = 0;
    while (got < length) {
        int n = c->bioRead(chain.get(), &out[got], static_cast<int>(length - got));
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    c->errClearError();
    return out;
}

struct RsaPublicKey::Key {
    EVP_PKEY* pkey = nullptr;
};

RsaPublicKey::RsaPublicKey(std::string_view pem) {
    const Crypto* c = LoadCrypto();
    if (!c || pem.empty() || pem.size() > INT_MAX)
        return;
    BioPtr source(c->bioNewMemBuf(pem.data(), static_cast<int>(pem.size())));
    if (!source)
        return;
    EVP_PKEY* pkey = c->readPublicKey(source.get(), nullptr, nullptr, nullptr);
    c->errClearError();
    if (!pkey)
        return;
    if (!c->keyIsA(pkey, "RSA")) {
        c->keyFree(pkey);
        return;
    }
    m_key = new Key{pkey};
}

RsaPublicKey::~RsaPublicKey() {
    // A key was made only with the library loaded.
    if (m_key)
        LoadCrypto()->keyFree(m_key->pkey);
    delete m_key;
}

size_t RsaPublicKey::Size() const {
    return m_key ? static_cast<size_t>(LoadCrypto()->keySize(m_key->pkey)) : 0;
}

std::optional<std::string> RsaPublicKey::Decrypt(std::string_view block) const {
    size_t size = Size();
    // A block of any other length cannot be a whole RSA block.
    if (size == 0 || block.size() != size)
        return std::nullopt;
    const Crypto* c = LoadCrypto();
    std::string out(size + 1, '\0');
    size_t outLength = out.size();
    EVP_PKEY_CTX* ctx = c->contextNew(m_key->pkey, nullptr);
    bool ok =
        ctx && c->verifyRecoverInit(ctx) > 0 && c->setRsaPadding(ctx, RSA_PKCS1_PADDING) > 0 &&
        c->verifyRecover(ctx, reinterpret_cast<unsigned char*>(&out[0]), &outLength,
                         reinterpret_cast<const unsigned char*>(block.data()), block.size()) > 0;
    c->contextFree(ctx);
    c->errClearError();
    if (!ok || outLength > size)
        return std::nullopt;
    out.resize(outLength);
    return out;
}

std::string RsaPublicDecrypt(std::string_view keyPem, std::string_view block) {
    return RsaPublicKey(keyPem).Decrypt(block).value_or(std::string());
}

int DecryptUpdatePage(std::string_view page, std::string* plaintext, std::string_view keyPem) {
    if (page.size() > kMaxUpdatePageBytes)
        return -1;
    std::string bytes = Base64Decode(page.data(), page.size(), false);
    if (bytes.size() < 4)
        return -1;
    RsaPublicKey key(keyPem);
    if (!key.IsValid())
        return -1;
    std::string result;
    size_t offset = 0;
    while (offset < bytes.size()) {
        // A length word or a block cut short means the page is damaged: use none of it.
        if (bytes.size() - offset < 4)
            return -1;
        uint32_t length = ReadBigEndian32(&bytes[offset]);
        offset += 4;
        if (length > bytes.size() - offset)
            return -1;
        // Blocks are signed one by one: a page with any block not signed by the key could be
        // genuine blocks dropped, reordered or mixed with others, so none of it is used.
        std::optional<std::string> plain =
            key.Decrypt(std::string_view(bytes).substr(offset, length));
        if (!plain)
            return -1;
        result += *plain;
        offset += length;
    }
    *plaintext = std::move(result);
    return 0;
}

std::string BuiltinUpdateKeyPem() {
    std::string pem = Base64Decode(kStoredKey, sizeof kStoredKey - 1, true);
    for (char& c : pem)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ kStoredKeyMask);
    return pem;
}

std::string DecryptWithBuiltinKey(std::string_view page) {
    std::string plaintext;
    if (DecryptUpdatePage(page, &plaintext, BuiltinUpdateKeyPem()) != 0)
        return {};
    return plaintext;
}

std::optional<UpdateNotice> ParseUpdateNotice(std::string_view json) {
    Json::Value root;
    try {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        if (!reader->parse(json.data(), json.data() + json.size(), &root, &errors))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt; // nesting beyond the reader's limit
    }
    if (!root.isObject())
        return std::nullopt;
    const Json::Value& ver = root["ver"];
    if (!ver.isInt() || ver.asInt() <= kProgramVersion)
        return std::nullopt;
    std::optional<int> update = ReadFlag(root["update"]);
    const Json::Value& data = root["data"];
    if (!update || !data.isString())
        return std::nullopt;
    const char* begin = nullptr;
    const char* end = nullptr;
    data.getString(&begin, &end);
    size_t length = static_cast<size_t>(end - begin);
    if (length > kMaxUpdateHtmlBytes / 3 * 4 + 4)
        return std::nullopt;
    UpdateNotice notice;
    notice.ver = ver.asInt();
    notice.update = *update;
    notice.html = Base64Decode(begin, length, true);
    if (notice.html.empty())
        return std::nullopt;
    return notice;
}

std::optional<UpdateNotice> ReadUpdateNotice(std::string_view page, std::string_view keyPem) {
    std::string plaintext;
    if (DecryptUpdatePage(page, &plaintext, keyPem) != 0)
        return std::nullopt;
    return ParseUpdateNotice(plaintext);
}

namespace {

void AppendUtf8(uint32_t code, std::string* out) {
    if (code < 0x80) {
        *out += char(code);
    } else if (code < 0x800) {
        *out += char(0xC0 | (code >> 6));
        *out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out += char(0xE0 | (code >> 12));
        *out += char(0x80 | ((code >> 6) & 0x3F));
        *out += char(0x80 | (code & 0x3F));
    } else {
        *out += char(0xF0 | (code >> 18));
        *out += char(0x80 | ((code >> 12) & 0x3F));
        *out += char(0x80 | ((code >> 6) & 0x3F));
        *out += char(0x80 | (code & 0x3F));
    }
}

// The text with "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and numeric references decoded;
// anything else is kept as written.
std::string DecodeReferences(std::string_view html) {
    static const std::pair<const char*, char> kNamed[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < html.size(); ++i) {
        if (html[i] != '&') {
            out += html[i];
            continue;
        }
        std::string_view rest = html.substr(i + 1);
        bool done = false;
        for (const auto& [name, c] : kNamed) {
            size_t n = std::char_traits<char>::length(name);
            if (rest.substr(0, n) == name) {
                out += c;
                i += n;
                done = true;
                break;
            }
        }
        if (!done && !rest.empty() && rest[0] == '#') {
            bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
            size_t at = hex ? 2 : 1, digits = 0;
            uint32_t code = 0;
            while (at < rest.size() && digits < 7 &&
                   (hex ? std::isxdigit(static_cast<unsigned char>(rest[at]))
                        : std::isdigit(static_cast<unsigned char>(rest[at])))) {
                char d = rest[at];
                code = code * (hex ? 16 : 10) + uint32_t(std::isdigit(static_cast<unsigned char>(d))
                                                             ? d - '0'
                                                             : (d | 0x20) - 'a' + 10);
                ++at;
                ++digits;
            }
            if (digits > 0 && code > 0 && code <= 0x10FFFF) {
                AppendUtf8(code, &out);
                i += at + (at < rest.size() && rest[at] == ';' ? 1 : 0);
                done = true;
            }
        }
        if (!done)
            out += '&';
    }
    return out;
}

void CollectAddresses(std::string_view text, std::set<std::string>* out) {
    static const std::string_view kSchemes[] = {"http://", "https://", "mailto:"};
    auto ends = [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '<' ||
               c == '>' || c == '`';
    };
    for (size_t i = 0; i < text.size(); ++i) {
        for (std::string_view scheme : kSchemes) {
            if (text.compare(i, scheme.size(), scheme) != 0)
                continue;
            size_t end = i + scheme.size();
            while (end < text.size() && !ends(text[end]))
                ++end;
            if (end > i + scheme.size())
                out->emplace(text.substr(i, end - i));
            i = end - 1;
            break;
        }
    }
}

} // namespace

std::set<std::string> NoticeAddresses(std::string_view html) {
    std::set<std::string> addresses;
    CollectAddresses(html, &addresses);
    CollectAddresses(DecodeReferences(html), &addresses);
    return addresses;
}
