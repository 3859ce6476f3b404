#pragma once

// adb's RSA authentication as a device checks it. The host proves it holds a private key by
// signing a random token; the device knows the public keys it trusts. Public keys travel in
// adb's own text form: the base64 of a 524-byte block (little-endian words: the modulus length
// in words, -1/n mod 2^32, the modulus, R^2 mod n, the exponent), a space and a comment.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct evp_pkey_st;

// The types of an AUTH message (its arg0).
constexpr uint32_t kAdbAuthToken = 1;
constexpr uint32_t kAdbAuthSignature = 2;
constexpr uint32_t kAdbAuthRsaPublicKey = 3;
constexpr size_t kAdbTokenSize = 20;
// The block behind the base64 of a 2048-bit key.
constexpr size_t kAdbPublicKeyBytes = 524;

struct AdbPublicKey {
    std::shared_ptr<evp_pkey_st> key;
    std::string comment;     // "user@host", or the file it came from
    std::string fingerprint; // MD5 of the block, as "aa:bb:...", as a phone shows it
};

// Reads adb's public key text ("<base64> <comment>", a NUL or line end may follow); false when it
// is not one.
bool ParseAdbPublicKey(const std::string& text, AdbPublicKey* key);

// The text form of a 2048-bit RSA key with comment; empty for any other key.
std::string AdbPublicKeyText(evp_pkey_st* key, const std::string& comment);

// Whether signature is the key's PKCS#1 v1.5 signature of token taken as a SHA-1 digest.
bool VerifyAdbSignature(const AdbPublicKey& key, const std::string& token,
                        const std::string& signature);

// The keys a file holds: a PEM private key (adb's "adbkey", a vendor's ".adb_key") gives its
// public part, a public key file each key line it has. Files past 64 KiB are not read.
std::vector<AdbPublicKey> ReadAdbKeyFile(const std::string& path);

// The keys this user's adb signs with: "~/.android/adbkey.pub" and "~/.android/adbkey" under
// home, and what vendorKeys (ADB_VENDOR_KEYS: files and folders separated by ':') names; in a
// folder, its ".adb_key" files. A private key's ".pub" beside it counts too.
std::vector<AdbPublicKey> TrustedAdbKeys(const std::string& home, const std::string& vendorKeys);

// The same for this process: HOME (or the account's home) and ADB_VENDOR_KEYS.
std::vector<AdbPublicKey> OwnUsersAdbKeys();

// A fresh random token; empty when no random bytes could be had.
std::string NewAdbToken();
