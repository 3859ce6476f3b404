#include "protocol/frame.h"

#include <climits>
#include <cstdio>
#include <cstring>

const uint8_t* FrameReader::ReadField(int* length) {
    if (position >= size) {
        *length = 0;
        return nullptr;
    }
    if (size < 4 || GetLe32(data) != PAYLOAD_MAGIC)
        return nullptr;
    int64_t left = int64_t(size) - position;
    if (left < 4)
        return nullptr;
    uint32_t n = GetLe32(data + position);
    if (int64_t(n) > left - 4)
        return nullptr;
    const uint8_t* field = data + position + 4;
    position += 4 + int(n);
    *length = int(n);
    return field;
}

int FrameReader::ReadInt(int* value) {
    int length = 0;
    const uint8_t* field = ReadField(&length);
    if (!field || length < 4)
        return -1;
    *value = int32_t(GetLe32(field));
    return 0;
}

void FrameReader::Release() {
    if (ownsBuffer && data)
        delete[] data;
    ownsBuffer = 0;
    data = nullptr;
}

FrameReader ReplyPayloadReader(const uint8_t* reply, int replyLength) {
    if (!reply || replyLength < kReplyHeaderSize)
        return FrameReader(nullptr, 0);
    uint32_t declared = 0;
    std::memcpy(&declared, reply + 4, 4); // host order after CZMQGet::Request
    uint32_t received = uint32_t(replyLength - kReplyHeaderSize);
    uint32_t size = declared < received ? declared : received;
    return FrameReader(reply + kReplyHeaderSize, int(size));
}

RequestBuilder::RequestBuilder(int command, size_t reserve) {
    m_bytes.reserve(1 + reserve);
    m_bytes.push_back(uint8_t(command));
}

void RequestBuilder::StartPayload() {
    uint8_t magic[4];
    PutLe32(magic, PAYLOAD_MAGIC);
    m_bytes.insert(m_bytes.end(), magic, magic + 4);
}

void RequestBuilder::AddField(const void* bytes, size_t length) {
    uint8_t word[4];
    PutLe32(word, uint32_t(length));
    m_bytes.insert(m_bytes.end(), word, word + 4);
    const auto* p = static_cast<const uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), p, p + length);
}

void RequestBuilder::AddInt(int32_t value) {
    uint8_t v[4];
    PutLe32(v, uint32_t(value));
    AddField(v, 4);
}

bool RequestBuilder::AddFileField(const char* path, bool allowEmpty) {
    if (!path)
        return false;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    bool ok = false;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long size = std::ftell(f);
        if (size >= 0 && size <= INT_MAX - 64 && (size > 0 || allowEmpty) &&
            std::fseek(f, 0, SEEK_SET) == 0) {
            size_t start = m_bytes.size();
            m_bytes.resize(start + 4 + size_t(size));
            PutLe32(m_bytes.data() + start, uint32_t(size));
            ok = std::fread(m_bytes.data() + start + 4, 1, size_t(size), f) == size_t(size);
            if (!ok)
                m_bytes.resize(start);
        }
    }
    std::fclose(f);
    return ok;
}

std::vector<uint8_t> BuildPayload(const std::vector<std::string>& fields) {
    RequestBuilder b(0);
    b.StartPayload();
    for (const auto& f : fields)
        b.AddText(f);
    std::vector<uint8_t> out(b.bytes().begin() + 1, b.bytes().end());
    return out;
}

std::vector<uint8_t> BuildReply(const std::vector<uint8_t>& payload, uint32_t status) {
    std::vector<uint8_t> out(kReplyHeaderSize + payload.size());
    PutLe32(out.data(), status);
    PutBe32(out.data() + 4, uint32_t(payload.size()));
    if (!payload.empty())
        std::memcpy(out.data() + kReplyHeaderSize, payload.data(), payload.size());
    return out;
}

std::vector<uint8_t> BuildAck(const uint8_t* replyData, int replyLength) {
    int d = replyData && replyLength > 0 ? replyLength : 0;
    std::vector<uint8_t> out(size_t(kAckSize) + size_t(d), 0);
    if (d > 0) {
        out[0] = 1;
        PutBe32(out.data() + 4, uint32_t(d));
        std::memcpy(out.data() + 8, replyData, size_t(d));
    }
    return out;
}

std::unique_ptr<uint8_t[]> ReadFileBytes(const char* path, int* length) {
    *length = 0;
    if (!path)
        return nullptr;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return nullptr;
    std::unique_ptr<uint8_t[]> buffer;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long size = std::ftell(f);
        if (size >= 0 && size <= INT_MAX && std::fseek(f, 0, SEEK_SET) == 0) {
            buffer.reset(new (std::nothrow) uint8_t[size_t(size) + 1]);
            if (buffer && std::fread(buffer.get(), 1, size_t(size), f) == size_t(size))
                *length = int(size);
            else
                buffer.reset();
        }
    }
    std::fclose(f);
    return buffer;
}
