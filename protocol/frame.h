#pragma once

// The command channel's byte formats. Payload integers are little-endian; the one big-endian
// value is the length word of a reply header.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t PAYLOAD_MAGIC = 0x55667788;
constexpr int kReplyHeaderSize = 8; // status, big-endian payload length
constexpr int kMinReplySize = 12;   // header and the magic
constexpr int kAckSize = 12;        // an acknowledgement without reply data
// The largest reply or device message taken: a screenshot, the largest legitimate one, with
// room to spare. The sockets refuse a larger one before any of it is stored.
constexpr int kMaxDeviceMessageSize = 64 << 20;

inline void PutLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline uint32_t GetLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void PutBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline uint32_t GetBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// A cursor over one payload (magic, then fields). Never reads past size.
class FrameReader {
public:
    FrameReader(const uint8_t* data, int size) : size(size < 0 ? 0 : size), data(data) {}
    ~FrameReader() { Release(); }
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // The next field's bytes, or null at the end, without the magic, or for a field that runs
    // past the payload. *length is set to 0 at the end and to N for a field.
    const uint8_t* ReadField(int* length);
    // 0 with *value from a field of at least 4 bytes, else -1 with *value unchanged.
    int ReadInt(int* value);
    void Release();

    int position = 4;
    int size;
    int ownsBuffer = 0;
    const uint8_t* data;
};

// A reader over a reply (header in host order, then the payload): size is the length word but
// never more than the bytes that came after the header.
FrameReader ReplyPayloadReader(const uint8_t* reply, int replyLength);

// Builds a command request in one buffer: command byte, then optionally the magic and fields.
class RequestBuilder {
public:
    explicit RequestBuilder(int command, size_t reserve = 0);
    void StartPayload();
    void AddField(const void* bytes, size_t length);
    void AddText(const std::string& text) { AddField(text.data(), text.size()); }
    void AddInt(int32_t value);
    // Appends a field holding the whole file, read straight into the buffer. false when the file
    // cannot be read (the buffer is then unchanged).
    bool AddFileField(const char* path, bool allowEmpty = true);
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t>& bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// A payload on its own (magic and fields), as the device builds its replies and messages.
std::vector<uint8_t> BuildPayload(const std::vector<std::string>& fields);
// A reply: status word, big-endian length, payload.
std::vector<uint8_t> BuildReply(const std::vector<uint8_t>& payload, uint32_t status = 0);
// An acknowledgement of a device message: 12 + D bytes.
std::vector<uint8_t> BuildAck(const uint8_t* replyData, int replyLength);

// The whole file in a new buffer, or null (also for a file larger than 2 GB); *length its size.
std::unique_ptr<uint8_t[]> ReadFileBytes(const char* path, int* length);
