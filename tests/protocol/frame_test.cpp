#include "protocol/frame.h"

#include <cstring>
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

const Bytes kMagic = {0x88, 0x77, 0x66, 0x55};

TEST(RequestBytes, RunCommandIsCommandByteMagicAndTwoLittleEndianFields) {
    testing_support::TempDir dir;
    testing_support::WriteFileBytes(dir / "p.qb", "PK\x03\x04xyz");
    RequestBuilder b(2);
    b.StartPayload();
    b.AddText("main.qb");
    ASSERT_TRUE(b.AddFileField((dir / "p.qb").c_str(), false));
    Bytes expected = Join({{0x02},
                           kMagic,
                           {0x07, 0, 0, 0},
                           Text("main.qb"),
                           {0x07, 0, 0, 0},
                           {'P', 'K', 0x03, 0x04, 'x', 'y', 'z'}});
    EXPECT_EQ(b.bytes(), expected);
}

TEST(RequestBytes, CommandWithoutPayloadIsOneByte) {
    RequestBuilder b(3);
    EXPECT_EQ(b.bytes(), Bytes{0x03});
}

TEST(RequestBytes, LengthWordsAreLittleEndianBeyondOneByte) {
    RequestBuilder b(7);
    b.StartPayload();
    b.AddText(std::string(0x10203, 'a'));
    ASSERT_EQ(b.bytes().size(), 1u + 4 + 4 + 0x10203);
    EXPECT_EQ(Bytes(b.bytes().begin() + 5, b.bytes().begin() + 9), (Bytes{0x03, 0x02, 0x01, 0}));
}

TEST(RequestBytes, EmptyOrMissingFileAddsNothing) {
    testing_support::TempDir dir;
    testing_support::WriteFileBytes(dir / "empty", "");
    RequestBuilder b(2);
    b.StartPayload();
    EXPECT_FALSE(b.AddFileField((dir / "empty").c_str(), false));
    EXPECT_FALSE(b.AddFileField((dir / "missing").c_str(), true));
    EXPECT_EQ(b.bytes(), Join({{0x02}, kMagic}));
}

TEST(ReplyBytes, HeaderHasStatusThenBigEndianLength) {
    Bytes reply = BuildReply(BuildPayload({std::string("\x01\x00\x00\x00", 4)}));
    EXPECT_EQ(reply, Join({{0, 0, 0, 0}, {0, 0, 0, 12}, kMagic, {4, 0, 0, 0}, {1, 0, 0, 0}}));
}

TEST(AckBytes, WithoutDataIsTwelveZeroBytes) {
    EXPECT_EQ(BuildAck(nullptr, 0), Bytes(12, 0));
}

TEST(AckBytes, WithDataHasStatusOneBigEndianLengthDataAndFourZeroBytes) {
    const uint8_t data[3] = {0xAA, 0xBB, 0xCC};
    EXPECT_EQ(BuildAck(data, 3), (Bytes{1, 0, 0, 0, 0, 0, 0, 3, 0xAA, 0xBB, 0xCC, 0, 0, 0, 0}));
}

struct FieldCase {
    const char* name;
    Bytes payload;
    std::vector<std::string> fields; // what ReadField yields, in order, before it stops
};

TEST(FrameReader, ReadsFieldsUntilTheEndOrAFault) {
    const FieldCase cases[] = {
        {"two fields", Join({kMagic, {2, 0, 0, 0}, Text("ab"), {0, 0, 0, 0}}), {"ab", ""}},
        {"magic only", kMagic, {}},
        {"empty", {}, {}},
        {"wrong magic", Join({{0x55, 0x66, 0x77, 0x88}, {2, 0, 0, 0}, Text("ab")}), {}},
        {"field longer than the payload", Join({kMagic, {3, 0, 0, 0}, Text("ab")}), {}},
        {"huge length word", Join({kMagic, {0xFF, 0xFF, 0xFF, 0xFF}, Text("ab")}), {}},
        {"cut length word", Join({kMagic, {1, 0, 0, 0}, Text("a"), {1, 0}}), {"a"}},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        FrameReader reader(c.payload.data(), int(c.payload.size()));
        std::vector<std::string> got;
        int length = -1;
        while (const uint8_t* f = reader.ReadField(&length))
            got.emplace_back(reinterpret_cast<const char*>(f), size_t(length));
        EXPECT_EQ(got, c.fields);
    }
}

TEST(FrameReader, ReadIntNeedsFourBytesAndLeavesTheValueOtherwise) {
    Bytes payload = Join({kMagic, {4, 0, 0, 0}, {0xFE, 0xFF, 0xFF, 0xFF}, {2, 0, 0, 0}, {1, 2}});
    FrameReader reader(payload.data(), int(payload.size()));
    int value = 7;
    EXPECT_EQ(reader.ReadInt(&value), 0);
    EXPECT_EQ(value, -2);
    EXPECT_EQ(reader.ReadInt(&value), -1);
    EXPECT_EQ(value, -2);
    EXPECT_EQ(reader.ReadInt(&value), -1);
}

TEST(FrameReader, ReplyLengthWordNeverReachesPastTheReceivedBytes) {
    // Header as CZMQGet::Request leaves it: the length word in host order.
    Bytes reply = Join({{0, 0, 0, 0}, {0, 0, 0, 0}, kMagic, {4, 0, 0, 0}, Text("abcd")});
    uint32_t claimed = 1000;
    std::memcpy(reply.data() + 4, &claimed, 4);
    FrameReader reader = ReplyPayloadReader(reply.data(), int(reply.size()));
    EXPECT_EQ(reader.size, 12);
    int length = 0;
    ASSERT_NE(reader.ReadField(&length), nullptr);
    EXPECT_EQ(length, 4);

    uint32_t shorter = 4; // the magic alone: the field lies beyond the declared payload
    std::memcpy(reply.data() + 4, &shorter, 4);
    FrameReader clipped = ReplyPayloadReader(reply.data(), int(reply.size()));
    EXPECT_EQ(clipped.ReadField(&length), nullptr);
}

TEST(ReadFileBytes, WholeFileOrNothing) {
    testing_support::TempDir dir;
    testing_support::WriteFileBytes(dir / "f", std::string("a\0b", 3));
    int length = -1;
    auto bytes = ReadFileBytes((dir / "f").c_str(), &length);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::memcmp(bytes.get(), "a\0b", 3), 0);
    EXPECT_FALSE(ReadFileBytes((dir / "missing").c_str(), &length));
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(ReadFileBytes(nullptr, &length));
}

} // namespace
