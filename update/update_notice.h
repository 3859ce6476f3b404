#pragma once

// The signed update notice: a page of Base64 text whose bytes are blocks
// [4-byte big-endian length n][n bytes], each encrypted with the private half of the program's RSA
// key (PKCS#1 v1.5). The decrypted blocks, joined, are a JSON object {"ver", "update", "data"}.
// Everything here reads untrusted bytes: a page that does not decode cleanly gives no notice.

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// The program's own version; a notice acts only when it announces a greater one.
constexpr int kProgramVersion = 5;

// Bounds on what is read: the page as fetched, and the HTML a notice may carry.
constexpr size_t kMaxUpdatePageBytes = 4 * 1024 * 1024;
constexpr size_t kMaxUpdateHtmlBytes = 2 * 1024 * 1024;

// Decodes Base64 through an OpenSSL Base64 filter over a memory source. noLineBreaks: the text is
// one unbroken line. Reads at most `length` bytes (and never beyond the text); the result holds
// exactly the bytes read before the end or the first error.
std::string Base64Decode(const char* text, size_t length, bool noLineBreaks);

// An RSA public key read from PEM text ("BEGIN PUBLIC KEY").
class RsaPublicKey {
public:
    explicit RsaPublicKey(std::string_view pem);
    ~RsaPublicKey();
    RsaPublicKey(const RsaPublicKey&) = delete;
    RsaPublicKey& operator=(const RsaPublicKey&) = delete;

    bool IsValid() const { return m_key != nullptr; }
    // The modulus size in bytes; 0 when invalid.
    size_t Size() const;
    // Public-key decryption with PKCS#1 v1.5 padding; none on any failure (wrong block length,
    // bad padding, invalid key). A block may carry an empty plaintext.
    std::optional<std::string> Decrypt(std::string_view block) const;

private:
    struct Key;
    Key* m_key = nullptr;
};

// The same for one block with a key given as PEM text; empty on any failure.
std::string RsaPublicDecrypt(std::string_view keyPem, std::string_view block);

// Decodes the page and decrypts its blocks into *plaintext. 0 when a notice was assembled from
// every block; -1 when any block does not decrypt with the key, the page decodes to fewer than
// 4 bytes, a block's stated length runs past the end of the data, the key is unusable, or the
// page is over its bound.
int DecryptUpdatePage(std::string_view page, std::string* plaintext, std::string_view keyPem);

// The PEM text of the key built into the program: the public half of the release key, whose
// private half is not in the source tree.
std::string BuiltinUpdateKeyPem();

// DecryptUpdatePage with the built-in key; empty when nothing was assembled.
std::string DecryptWithBuiltinKey(std::string_view page);

struct UpdateNotice {
    int ver = 0;
    int update = 0;   // non-zero: the program quits after the notice
    std::string html; // the decoded "data"
};

// The notice in a decrypted JSON text, when it calls for showing: "ver" an integer above the
// program's version, "update" absent or an integer (or boolean), "data" a string whose Base64
// decodes to some HTML within its bound. Anything else gives none.
std::optional<UpdateNotice> ParseUpdateNotice(std::string_view json);

// Page text to notice with the given key: decrypt, then parse.
std::optional<UpdateNotice> ReadUpdateNotice(std::string_view page, std::string_view keyPem);

// The addresses a notice's HTML holds, the only ones its page may have opened in the user's
// browser: every "http://", "https://" or "mailto:" address written in it (in a link, a script or
// the text) up to a blank, a quote, "<", ">" or "`", taken as written and again with the HTML
// character references decoded (as a link's attribute value reads).
std::set<std::string> NoticeAddresses(std::string_view html);
