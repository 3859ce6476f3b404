#include "agent/core/adb_auth.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kModulusWords = 64;
constexpr size_t kMaxKeyFileBytes = 64 * 1024;

uint32_t Word(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

std::shared_ptr<evp_pkey_st> Own(EVP_PKEY* key) {
    return std::shared_ptr<evp_pkey_st>(key, EVP_PKEY_free);
}

std::string Md5Fingerprint(const unsigned char* bytes, size_t length) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes, length, digest, &size, EVP_md5(), nullptr) != 1)
        return "";
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        if (i)
            text += ':';
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

// An RSA public key of modulus n (big-endian bytes) and exponent e.
EVP_PKEY* RsaPublicKey(const unsigned char* n, size_t nLength, uint32_t e) {
    BIGNUM* modulus = BN_bin2bn(n, int(nLength), nullptr);
    BIGNUM* exponent = BN_new();
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    OSSL_PARAM* params = nullptr;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    if (modulus && exponent && build && context && BN_set_word(exponent, e) &&
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, modulus) &&
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, exponent) &&
        (params = OSSL_PARAM_BLD_to_param(build)) && EVP_PKEY_fromdata_init(context) == 1) {
        if (EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params) != 1)
            key = nullptr;
    }
    EVP_PKEY_CTX_free(context);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    BN_free(exponent);
    BN_free(modulus);
    return key;
}

// The 524-byte block of a 2048-bit RSA key; empty for any other key.
std::string AdbBlock(EVP_PKEY* key) {
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    std::string block;
    BN_CTX* context = BN_CTX_new();
    BIGNUM* rr = BN_new();
    if (EVP_PKEY_is_a(key, "RSA") && EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n) &&
        EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e) &&
        BN_num_bytes(n) == int(kModulusWords * 4) && BN_num_bits(e) <= 32 && context && rr &&
        BN_one(rr) && BN_lshift(rr, rr, int(kModulusWords * 64)) && BN_mod(rr, rr, n, context)) {
        unsigned char modulus[kModulusWords * 4];
        unsigned char square[kModulusWords * 4];
        BN_bn2lebinpad(n, modulus, sizeof modulus);
        BN_bn2lebinpad(rr, square, sizeof square);
        // -1/n mod 2^32 by Newton's iteration on the lowest word (odd for an RSA modulus).
        uint32_t n0 = Word(modulus), inverse = n0;
        for (int i = 0; i < 5; ++i)
            inverse *= 2 - n0 * inverse;
        auto put = [&block](uint32_t value) {
            for (int i = 0; i < 4; ++i)
                block.push_back(char(value >> (8 * i)));
        };
        put(uint32_t(kModulusWords));
        put(0u - inverse);
        block.append(reinterpret_cast<char*>(modulus), sizeof modulus);
        block.append(reinterpret_cast<char*>(square), sizeof square);
        put(uint32_t(BN_get_word(e)));
    }
    BN_free(rr);
    BN_CTX_free(context);
    BN_free(n);
    BN_free(e);
    return block;
}

std::string Trim(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return "";
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

bool DecodeBase64(const std::string& text, std::string* bytes) {
    if (text.empty() || text.size() % 4 != 0 || text.size() > 4096)
        return false;
    std::string out(text.size() / 4 * 3, '\0');
    int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (length < 0)
        return false;
    size_t padding = text[text.size() - 1] == '=' ? (text[text.size() - 2] == '=' ? 2 : 1) : 0;
    out.resize(size_t(length) - padding);
    *bytes = std::move(out);
    return true;
}

bool ReadSmallFile(const std::string& path, std::string* text) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok =
        fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && size_t(info.st_size) <= kMaxKeyFileBytes;
    if (ok) {
        text->assign(size_t(info.st_size), '\0');
        ssize_t n = read(fd, text->data(), text->size());
        ok = n >= 0;
        text->resize(ok ? size_t(n) : 0);
    }
    close(fd);
    return ok;
}

// No key file is ever asked for a passphrase.
int NoPassphrase(char*, int, int, void*) {
    return 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void Append(std::vector<AdbPublicKey>* keys, std::vector<AdbPublicKey> more) {
    for (AdbPublicKey& key : more)
        keys->push_back(std::move(key));
}

// A private key file and the ".pub" beside it.
void AddPrivateKeyFile(std::vector<AdbPublicKey>* keys, const std::string& path) {
    Append(keys, ReadAdbKeyFile(path));
    Append(keys, ReadAdbKeyFile(path + ".pub"));
}

} // namespace

bool ParseAdbPublicKey(const std::string& text, AdbPublicKey* key) {
    std::string line = Trim(text.substr(0, text.find('\0')));
    line = line.substr(0, line.find('\n'));
    size_t space = line.find(' ');
    std::string block;
    if (!DecodeBase64(Trim(line.substr(0, space)), &block) || block.size() != kAdbPublicKeyBytes)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    if (Word(bytes) != kModulusWords)
        return false;
    uint32_t n0inv = Word(bytes + 4);
    const unsigned char* modulus = bytes + 8;
    uint32_t exponent = Word(bytes + 8 + 2 * kModulusWords * 4);
    // The stored inverse must belong to the modulus, and the exponent be a usable one.
    if (uint32_t(n0inv * Word(modulus)) != 0xFFFFFFFFu || exponent < 3 || exponent % 2 == 0)
        return false;
    unsigned char bigEndian[kModulusWords * 4];
    for (size_t i = 0; i < sizeof bigEndian; ++i)
        bigEndian[i] = modulus[sizeof bigEndian - 1 - i];
    EVP_PKEY* rsa = RsaPublicKey(bigEndian, sizeof bigEndian, exponent);
    if (!rsa)
        return false;
    key->key = Own(rsa);
    key->comment = space == std::string::npos ? "" : Trim(line.substr(space + 1));
    key->fingerprint = Md5Fingerprint(bytes, block.size());
    return true;
}

bool VerifyAdbSignature(const AdbPublicKey& key, const std::string& token,
                        const std::string& signature) {
    if (!key.key || token.size() != kAdbTokenSize || signature.empty())
        return false;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key.key.get(), nullptr);
    bool ok =
        context && EVP_PKEY_verify_init(context) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_CTX_set_signature_md(context, EVP_sha1()) == 1 &&
        EVP_PKEY_verify(context, reinterpret_cast<const unsigned char*>(signature.data()),
                        signature.size(), reinterpret_cast<const unsigned char*>(token.data()),
                        token.size()) == 1;
    EVP_PKEY_CTX_free(context);
    return ok;
}

std::string AdbPublicKeyText(evp_pkey_st* key, const std::string& comment) {
    std::string block = AdbBlock(key);
    if (block.empty())
        return "";
    std::string text(4 * ((block.size() + 2) / 3) + 1, '\0');
    int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(block.data()), int(block.size()));
    text.resize(size_t(length));
    return text + " " + comment;
}

std::vector<AdbPublicKey> ReadAdbKeyFile(const std::string& path) {
    std::vector<AdbPublicKey> keys;
    std::string text;
    if (!ReadSmallFile(path, &text))
        return keys;
    if (text.find("-----BEGIN") != std::string::npos) {
        BIO* bio = BIO_new_mem_buf(text.data(), int(text.size()));
        EVP_PKEY* key =
            bio ? PEM_read_bio_PrivateKey(bio, nullptr, NoPassphrase, nullptr) : nullptr;
        BIO_free(bio);
        if (key && EVP_PKEY_is_a(key, "RSA")) {
            std::string block = AdbBlock(key);
            AdbPublicKey found;
            found.key = Own(key);
            found.comment = path;
            found.fingerprint =
                Md5Fingerprint(reinterpret_cast<const unsigned char*>(block.data()), block.size());
            keys.push_back(std::move(found));
        } else {
            EVP_PKEY_free(key);
        }
        return keys;
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        AdbPublicKey key;
        if (ParseAdbPublicKey(text.substr(start, end - start), &key))
            keys.push_back(std::move(key));
        start = end + 1;
    }
    return keys;
}

std::vector<AdbPublicKey> TrustedAdbKeys(const std::string& home, const std::string& vendorKeys) {
    std::vector<AdbPublicKey> keys;
    if (!home.empty())
        AddPrivateKeyFile(&keys, home + "/.android/adbkey");
    size_t start = 0;
    while (start <= vendorKeys.size()) {
        size_t end = vendorKeys.find(':', start);
        if (end == std::string::npos)
            end = vendorKeys.size();
        std::string entry = vendorKeys.substr(start, end - start);
        start = end + 1;
        if (entry.empty())
            continue;
        struct stat info {};
        if (stat(entry.c_str(), &info) != 0)
            continue;
        if (!S_ISDIR(info.st_mode)) {
            AddPrivateKeyFile(&keys, entry);
            continue;
        }
        if (DIR* dir = opendir(entry.c_str())) {
            while (dirent* file = readdir(dir))
                if (EndsWith(file->d_name, ".adb_key"))
                    AddPrivateKeyFile(&keys, entry + "/" + file->d_name);
            closedir(dir);
        }
    }
    return keys;
}

std::vector<AdbPublicKey> OwnUsersAdbKeys() {
    std::string home;
    if (const char* given = std::getenv("HOME"); given && *given)
        home = given;
    else if (const passwd* account = getpwuid(getuid()))
        home = account->pw_dir;
    const char* vendor = std::getenv("ADB_VENDOR_KEYS");
    return TrustedAdbKeys(home, vendor ? vendor : "");
}

std::string NewAdbToken() {
    std::string token(kAdbTokenSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(token.data()), int(token.size())) != 1)
        return "";
    return token;
}
