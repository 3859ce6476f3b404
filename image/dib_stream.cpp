#include "image/dib_stream.h"

#include <cstdlib>
#include <cstring>
#include <limits>

// ---- CDibFileStream ----

CDibFileStream::~CDibFileStream() {
    if (m_file && m_ownsFile)
        fclose(m_file);
}

bool CDibFileStream::Close() {
    if (!m_file || !m_ownsFile)
        return true;
    bool ok = fclose(m_file) == 0;
    m_file = nullptr;
    return ok;
}

size_t CDibFileStream::Read(void* buffer, size_t size, size_t count) {
    return m_file ? fread(buffer, size, count, m_file) : 0;
}

size_t CDibFileStream::Write(const void* buffer, size_t size, size_t count) {
    return m_file ? fwrite(buffer, size, count, m_file) : 0;
}

bool CDibFileStream::Seek(int32_t offset, int origin) {
    return m_file && fseek(m_file, offset, origin) == 0;
}

int32_t CDibFileStream::Tell() {
    return m_file ? static_cast<int32_t>(ftell(m_file)) : 0;
}

int32_t CDibFileStream::Size() {
    if (!m_file)
        return -1;
    long here = ftell(m_file);
    fseek(m_file, 0, SEEK_END);
    long size = ftell(m_file);
    fseek(m_file, here, SEEK_SET);
    return static_cast<int32_t>(size);
}

bool CDibFileStream::Flush() {
    return m_file && fflush(m_file) == 0;
}
bool CDibFileStream::Eof() {
    return !m_file || feof(m_file) != 0;
}
int32_t CDibFileStream::Error() {
    return m_file ? ferror(m_file) : -1;
}
bool CDibFileStream::PutC(uint8_t c) {
    return m_file && fputc(c, m_file) == c;
}
int32_t CDibFileStream::GetC() {
    return m_file ? fgetc(m_file) : -1;
}

char* CDibFileStream::GetS(char* buffer, int32_t length) {
    return m_file ? fgets(buffer, length, m_file) : nullptr;
}

int32_t CDibFileStream::Scanf(const char* format, void* output) {
    return m_file ? fscanf(m_file, format, output) : -1;
}

// ---- CDibMemStream ----

namespace {
constexpr size_t kGrowStep = 65536;
// Positions are reported as int32_t; the block never grows beyond what they can express.
constexpr size_t kMaxSize = static_cast<size_t>(std::numeric_limits<int32_t>::max());
} // namespace

CDibMemStream::CDibMemStream() {
    m_buffer = static_cast<uint8_t*>(malloc(1));
    m_ownsBuffer = true;
}

CDibMemStream::~CDibMemStream() {
    if (m_buffer && m_ownsBuffer)
        free(m_buffer);
}

bool CDibMemStream::Grow(size_t needed) {
    if (needed <= m_capacity)
        return true;
    if (needed > kMaxSize - kGrowStep)
        return false;
    size_t capacity = needed / kGrowStep * kGrowStep + kGrowStep;
    void* block = m_buffer ? realloc(m_buffer, capacity) : malloc(capacity);
    if (!block)
        return false; // the old block stays valid
    m_buffer = static_cast<uint8_t*>(block);
    m_capacity = capacity;
    m_ownsBuffer = true;
    return true;
}

bool CDibMemStream::Close() {
    if (m_buffer && m_ownsBuffer)
        free(m_buffer);
    m_buffer = nullptr;
    m_size = m_position = m_capacity = 0;
    return true;
}

size_t CDibMemStream::Read(void* buffer, size_t size, size_t count) {
    if (!m_buffer || !buffer || size == 0)
        return 0;
    if (m_position >= m_size) {
        m_eof = true;
        return 0;
    }
    size_t available = m_size - m_position;
    size_t wanted = available;
    if (count <= available / size)
        wanted = size * count;
    else
        m_eof = true; // cut to what remains
    memcpy(buffer, m_buffer + m_position, wanted);
    m_position += wanted;
    return wanted / size;
}

size_t CDibMemStream::Write(const void* buffer, size_t size, size_t count) {
    if (!m_buffer)
        return 0;
    m_eof = false;
    if (!buffer || size == 0 || count == 0)
        return 0;
    if (count > kMaxSize / size || size * count > kMaxSize - m_position)
        return 0;
    size_t bytes = size * count;
    if (!Grow(m_position + bytes))
        return 0;
    // A seek past the end leaves a gap; it reads back as zeros rather than stale heap bytes.
    if (m_position > m_size)
        memset(m_buffer + m_size, 0, m_position - m_size);
    memcpy(m_buffer + m_position, buffer, bytes);
    m_position += bytes;
    if (m_position > m_size)
        m_size = m_position;
    return count;
}

bool CDibMemStream::Seek(int32_t offset, int origin) {
    if (!m_buffer)
        return false;
    m_eof = false;
    int64_t base;
    switch (origin) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = static_cast<int64_t>(m_position);
        break;
    case SEEK_END:
        base = static_cast<int64_t>(m_size);
        break;
    default:
        return false;
    }
    int64_t target = base + offset;
    if (target < 0)
        target = 0;
    if (target > static_cast<int64_t>(kMaxSize))
        target = static_cast<int64_t>(kMaxSize);
    m_position = static_cast<size_t>(target);
    return true;
}

int32_t CDibMemStream::Tell() {
    return m_buffer ? static_cast<int32_t>(m_position) : -1;
}
int32_t CDibMemStream::Size() {
    return m_buffer ? static_cast<int32_t>(m_size) : -1;
}
bool CDibMemStream::Flush() {
    return m_buffer != nullptr;
}
bool CDibMemStream::Eof() {
    return !m_buffer || m_eof;
}
int32_t CDibMemStream::Error() {
    return m_buffer ? (m_position > m_size ? 1 : 0) : -1;
}

bool CDibMemStream::PutC(uint8_t c) {
    if (!m_buffer)
        return false;
    m_eof = false;
    if (m_position >= kMaxSize)
        return false;
    if (m_position >= m_capacity && !Grow(m_position + 1))
        return false;
    if (m_position > m_size)
        memset(m_buffer + m_size, 0, m_position - m_size);
    m_buffer[m_position++] = c;
    if (m_position > m_size)
        m_size = m_position;
    return true;
}

int32_t CDibMemStream::GetC() {
    if (!m_buffer || m_position >= m_size) {
        m_eof = true;
        return -1;
    }
    return m_buffer[m_position++];
}

char* CDibMemStream::GetS(char* buffer, int32_t length) {
    if (!m_buffer || !buffer || length <= 0)
        return nullptr;
    int32_t n = 0;
    while (n < length - 1) {
        int32_t c = GetC();
        if (c < 0)
            return nullptr;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[n] = '\0';
    return buffer;
}

int32_t CDibMemStream::Scanf(const char*, void*) {
    return 0;
}
