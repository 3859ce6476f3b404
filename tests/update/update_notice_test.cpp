#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/update/update_test_support.h"
#include "update/update_notice.h"

namespace {

using update_test::Base64;
using update_test::LengthPrefixed;
using update_test::NoticeJson;
using update_test::NoticePrivateKey;
using update_test::NoticePublicKey;
using update_test::OtherPrivateKey;
using update_test::PrivateEncrypt;
using update_test::SignedBlocks;
using update_test::SignedPage;

std::string Decode(const std::string& text, bool oneLine) {
    return Base64Decode(text.data(), text.size(), oneLine);
}

TEST(UpdateBase64, DecodesWithAndWithoutLineBreaks) {
    std::string bytes;
    for (int i = 0; i < 300; ++i)
        bytes += static_cast<char>(i * 7);
    EXPECT_EQ(Decode(Base64(bytes), false), bytes);
    EXPECT_EQ(Decode(Base64(bytes, true), true), bytes);
    EXPECT_EQ(Decode("aGVsbG8=", true), "hello");
    EXPECT_EQ(Decode("aGVs\nbG8=\n", false), "hello");
    EXPECT_EQ(Decode("aGVs\r\nbG8=\r\n", false), "hello");
    // Never more than the given length, never past it.
    std::string text = "aGVsbG8=";
    EXPECT_EQ(Base64Decode(text.data(), 4, true), "hel");
    EXPECT_EQ(Base64Decode(nullptr, 10, true), "");
    EXPECT_EQ(Decode("", true), "");
}

TEST(UpdateBase64, BadInputGivesNoMoreThanItsGoodStart) {
    for (const char* bad : {"!!!!", "@@@@@@@@", "\xff\xfe\xfd\xfc"})
        EXPECT_EQ(Decode(bad, true), "") << bad;
}

TEST(UpdateKey, TestKeyDecryptsWhatItsPrivateHalfSigned) {
    std::string pem = NoticePublicKey();
    RsaPublicKey key(pem);
    ASSERT_TRUE(key.IsValid());
    EXPECT_EQ(key.Size(), 256u);
    std::string block = PrivateEncrypt(NoticePrivateKey(), "plain text");
    EXPECT_EQ(key.Decrypt(block), "plain text");
    EXPECT_EQ(RsaPublicDecrypt(pem, block), "plain text");
    EXPECT_EQ(key.Decrypt(PrivateEncrypt(NoticePrivateKey(), "")), "");
}

// Anyone with the source tree has the test key: the program must not trust it.
TEST(UpdateKey, BuiltinKeyIsAReleaseKeyThatRefusesTheTestKey) {
    std::string pem = BuiltinUpdateKeyPem();
    EXPECT_EQ(pem.rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u);
    RsaPublicKey key(pem);
    ASSERT_TRUE(key.IsValid());
    EXPECT_EQ(key.Size(), 512u);
    EXPECT_NE(pem, NoticePublicKey());
    EXPECT_FALSE(key.Decrypt(PrivateEncrypt(NoticePrivateKey(), "plain text")));
    std::string page = SignedPage(NoticeJson(6, 1, "<p>x</p>"), NoticePrivateKey());
    ASSERT_TRUE(ReadUpdateNotice(page, NoticePublicKey()));
    EXPECT_FALSE(ReadUpdateNotice(page, pem));
    EXPECT_EQ(DecryptWithBuiltinKey(page), "");
}

TEST(UpdateKey, UnusableKeysAndBlocksDecryptToNothing) {
    std::string pem = NoticePublicKey();
    std::string good = PrivateEncrypt(NoticePrivateKey(), "x");
    std::string flipped = good;
    flipped[100] ^= 1;
    struct Case {
        const char* name;
        std::string pem;
        std::string block;
    };
    const std::vector<Case> cases = {
        {"not a key", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", good},
        {"empty key", "", good},
        {"other signer", pem, PrivateEncrypt(OtherPrivateKey(), "x")},
        {"built-in key", BuiltinUpdateKeyPem(), good},
        {"short block", pem, good.substr(1)},
        {"long block", pem, good + "x"},
        {"empty block", pem, ""},
        {"damaged block", pem, flipped},
        {"zero block", pem, std::string(256, '\0')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RsaPublicDecrypt(c.pem, c.block), "") << c.name;
}

TEST(UpdatePage, JoinsTheBlocksInOrderWithoutSeparators) {
    std::string text(700, 'a');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 26);
    std::string plain;
    ASSERT_EQ(
        DecryptUpdatePage(SignedPage(text, NoticePrivateKey(), 100), &plain, NoticePublicKey()), 0);
    EXPECT_EQ(plain, text);
}

// Blocks are signed one by one, so a page with a foreign block could be genuine blocks dropped,
// reordered or mixed with another notice's: none of it is used.
TEST(UpdatePage, APageIsUsedOnlyWhenEveryBlockVerifies) {
    std::string key = NoticePrivateKey();
    std::string one = LengthPrefixed(PrivateEncrypt(key, "one,"));
    std::string three = LengthPrefixed(PrivateEncrypt(key, "three"));
    struct Case {
        const char* name;
        std::string bytes;
        const char* plain; // null: refused
    };
    const std::vector<Case> cases = {
        {"all genuine", one + LengthPrefixed(PrivateEncrypt(key, "")) + three, "one,three"},
        {"foreign block between",
         one + LengthPrefixed(PrivateEncrypt(OtherPrivateKey(), "two,")) + three, nullptr},
        {"foreign block first", LengthPrefixed(PrivateEncrypt(OtherPrivateKey(), "two,")) + one,
         nullptr},
        {"empty block", one + LengthPrefixed("") + three, nullptr},
        {"damaged last block", one + three.substr(0, three.size() - 1) + "x", nullptr},
        {"all foreign", SignedBlocks(NoticeJson(6, 0, "<p>x</p>"), OtherPrivateKey()), nullptr},
    };
    for (const Case& c : cases) {
        std::string plain = "unchanged";
        EXPECT_EQ(DecryptUpdatePage(Base64(c.bytes), &plain, NoticePublicKey()), c.plain ? 0 : -1)
            << c.name;
        EXPECT_EQ(plain, c.plain ? c.plain : "unchanged") << c.name;
    }
    std::string mixed = SignedBlocks(NoticeJson(6, 0, std::string(300, 'x')), key) +
                        LengthPrefixed(PrivateEncrypt(OtherPrivateKey(), " "));
    ASSERT_TRUE(ReadUpdateNotice(Base64(SignedBlocks(NoticeJson(6, 0, "<p>x</p>"), key)),
                                 NoticePublicKey()));
    EXPECT_FALSE(ReadUpdateNotice(Base64(mixed), NoticePublicKey()));
}

TEST(UpdatePage, DamagedPagesAreDroppedWhole) {
    std::string good = SignedBlocks("{\"ver\":6}", NoticePrivateKey());
    std::string pem = NoticePublicKey();
    struct Case {
        const char* name;
        std::string page;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"three bytes", Base64("abc")},
        {"not base64", "!!!! ????"},
        {"length past the end", Base64(good.substr(0, good.size() - 1))},
        {"huge length", Base64(std::string("\xff\xff\xff\xff", 4) + good)},
        {"stray tail", Base64(good + "ab")},
        {"over the bound", std::string(kMaxUpdatePageBytes + 1, 'A')},
    };
    for (const Case& c : cases) {
        std::string plain = "unchanged";
        EXPECT_EQ(DecryptUpdatePage(c.page, &plain, pem), -1) << c.name;
        EXPECT_EQ(plain, "unchanged") << c.name;
    }
    std::string plain;
    EXPECT_EQ(DecryptUpdatePage(Base64(good), &plain, "no key"), -1);
    EXPECT_EQ(DecryptUpdatePage(Base64(good), &plain, pem), 0);
    EXPECT_EQ(plain, "{\"ver\":6}");
}

TEST(UpdateNoticeJson, ActsOnlyOnAWellFormedNewerNotice) {
    const std::string html = Base64("<b>新版本</b>", true);
    struct Case {
        std::string json;
        bool shown;
        int update;
    };
    const std::string j6 = "{\"ver\":6,\"update\":0,\"data\":\"" + html + "\"}";
    const std::string j6m = "{\"ver\":6,\"update\":1,\"data\":\"" + html + "\"}";
    const std::string noUpdate = "{\"ver\":7,\"data\":\"" + html + "\"}";
    const std::string boolUpdate = "{\"ver\":7,\"update\":true,\"data\":\"" + html + "\"}";
    const std::string v5 = "{\"ver\":5,\"update\":1,\"data\":\"" + html + "\"}";
    const std::string noVer = "{\"update\":1,\"data\":\"" + html + "\"}";
    const std::string strVer = "{\"ver\":\"9\",\"data\":\"" + html + "\"}";
    const std::string hugeVer = "{\"ver\":1e300,\"data\":\"" + html + "\"}";
    const std::string longVer = "{\"ver\":99999999999999999999999,\"data\":\"" + html + "\"}";
    const std::string int64Ver = "{\"ver\":4294967296,\"data\":\"" + html + "\"}";
    const std::string fracVer = "{\"ver\":6.5,\"data\":\"" + html + "\"}";
    const std::string strUpdate = "{\"ver\":6,\"update\":\"1\",\"data\":\"" + html + "\"}";
    const std::vector<Case> cases = {
        {j6, true, 0},
        {j6m, true, 1},
        {noUpdate, true, 0},
        {boolUpdate, true, 1},
        {v5, false, 0},
        {noVer, false, 0},
        {strVer, false, 0},
        {hugeVer, false, 0},
        {longVer, false, 0},
        {int64Ver, false, 0},
        {fracVer, false, 0},
        {strUpdate, false, 0},
        {"{\"ver\":6,\"update\":0}", false, 0},
        {"{\"ver\":6,\"data\":7}", false, 0},
        {"{\"ver\":6,\"data\":\"\"}", false, 0},
        {"{\"ver\":6,\"data\":\"!!!!\"}", false, 0},
        {"[6,1,\"" + html + "\"]", false, 0},
        {"not json", false, 0},
        {"", false, 0},
        {std::string(5000, '[') + std::string(5000, ']'), false, 0},
    };
    for (const Case& c : cases) {
        std::optional<UpdateNotice> notice = ParseUpdateNotice(c.json);
        ASSERT_EQ(notice.has_value(), c.shown) << c.json.substr(0, 80);
        if (notice) {
            EXPECT_EQ(notice->html, "<b>新版本</b>");
            EXPECT_EQ(notice->update, c.update) << c.json;
        }
    }
}

TEST(UpdateNoticeJson, SignedPageEndToEnd) {
    std::string html = "<html><body><a href=\"#\">下载</a></body></html>";
    std::optional<UpdateNotice> notice =
        ReadUpdateNotice(SignedPage(NoticeJson(6, 1, html), NoticePrivateKey()), NoticePublicKey());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->ver, 6);
    EXPECT_EQ(notice->update, 1);
    EXPECT_EQ(notice->html, html);
}

} // namespace

TEST(UpdateNoticeAddresses, EveryAddressWrittenInTheHtmlAndNoOther) {
    struct Case {
        const char* html;
        std::set<std::string> addresses;
    };
    const Case cases[] = {
        {"<a href=\"https://a.example/x?a=1&amp;b=2\">x</a>",
         {"https://a.example/x?a=1&amp;b=2", "https://a.example/x?a=1&b=2"}},
        {"<a onclick=\"window.external.JumpUrl('http://a.example/j')\">", {"http://a.example/j"}},
        {"<script>open('https://a.example/o');var u=\"mailto:me@a.example\";</script>",
         {"https://a.example/o", "mailto:me@a.example"}},
        {"下载: https://a.example/新版本 今天", {"https://a.example/新版本"}},
        {"<a href=\"https&#58;//a.example/&#x61;\">", {"https://a.example/a"}},
        {"<a href=\"ftp://a.example/\">http://</a> HTTPS://A.EXAMPLE/ javascript:x", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoticeAddresses(c.html), c.addresses) << c.html;
}
