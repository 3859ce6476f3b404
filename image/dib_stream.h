#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Byte streams the encoders write to. Read/Write follow fread/fwrite: sizes in items.
class CDibStream {
public:
    virtual ~CDibStream() {}
    virtual bool Close() = 0;
    virtual size_t Read(void* buffer, size_t size, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t size, size_t count) = 0;
    virtual bool Seek(int32_t offset, int origin) = 0;
    virtual int32_t Tell() = 0;
    virtual int32_t Size() = 0;
    virtual bool Flush() = 0;
    virtual bool Eof() = 0;
    virtual int32_t Error() = 0;
    virtual bool PutC(uint8_t c) { return Write(&c, 1, 1) == 1; }
    virtual int32_t GetC() = 0;
    virtual char* GetS(char* buffer, int32_t length) = 0;
    virtual int32_t Scanf(const char* format, void* output) = 0;
};

// Over a stdio FILE; closes it on destruction only when it owns it.
class CDibFileStream : public CDibStream {
public:
    explicit CDibFileStream(FILE* file = nullptr, bool ownsFile = false)
        : m_file(file), m_ownsFile(ownsFile) {}
    ~CDibFileStream() override;
    bool Close() override;
    size_t Read(void* buffer, size_t size, size_t count) override;
    size_t Write(const void* buffer, size_t size, size_t count) override;
    bool Seek(int32_t offset, int origin) override;
    int32_t Tell() override;
    int32_t Size() override;
    bool Flush() override;
    bool Eof() override;
    int32_t Error() override;
    bool PutC(uint8_t c) override;
    int32_t GetC() override;
    char* GetS(char* buffer, int32_t length) override;
    int32_t Scanf(const char* format, void* output) override;

private:
    FILE* m_file;
    bool m_ownsFile;
};

// Over a growable memory block that grows in 64 KB steps.
class CDibMemStream : public CDibStream {
public:
    CDibMemStream(); // opens an empty owned buffer
    ~CDibMemStream() override;
    CDibMemStream(const CDibMemStream&) = delete;
    CDibMemStream& operator=(const CDibMemStream&) = delete;

    bool Close() override;
    size_t Read(void* buffer, size_t size, size_t count) override;
    size_t Write(const void* buffer, size_t size, size_t count) override;
    bool Seek(int32_t offset, int origin) override;
    int32_t Tell() override;
    int32_t Size() override;
    bool Flush() override;
    bool Eof() override;
    int32_t Error() override;
    bool PutC(uint8_t c) override;
    int32_t GetC() override;
    char* GetS(char* buffer, int32_t length) override;
    int32_t Scanf(const char* format, void* output) override;

    const uint8_t* Buffer() const { return m_buffer; }
    size_t Capacity() const { return m_capacity; }

private:
    bool Grow(size_t needed);

    uint8_t* m_buffer = nullptr;
    size_t m_size = 0;
    bool m_ownsBuffer = false;
    size_t m_position = 0;
    size_t m_capacity = 0;
    bool m_eof = false;
};
