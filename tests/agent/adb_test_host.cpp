#include "tests/agent/adb_test_host.h"

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

uint32_t Word(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

bool ReadAll(int fd, void* buffer, size_t length) {
    char* p = static_cast<char*>(buffer);
    while (length > 0) {
        ssize_t n = recv(fd, p, length, 0);
        if (n <= 0)
            return false;
        p += n;
        length -= size_t(n);
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

} // namespace

std::shared_ptr<evp_pkey_st> NewTestAdbKey() {
    return std::shared_ptr<evp_pkey_st>(EVP_RSA_gen(2048), EVP_PKEY_free);
}

const std::shared_ptr<evp_pkey_st>& SharedTestAdbKey() {
    static const std::shared_ptr<evp_pkey_st> key = NewTestAdbKey();
    return key;
}

std::string SignAdbToken(evp_pkey_st* key, const std::string& token) {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
    size_t size = 0;
    std::string signature;
    if (context && EVP_PKEY_sign_init(context) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_CTX_set_signature_md(context, EVP_sha1()) == 1 &&
        EVP_PKEY_sign(context, nullptr, &size, reinterpret_cast<const unsigned char*>(token.data()),
                      token.size()) == 1) {
        signature.resize(size);
        if (EVP_PKEY_sign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                          reinterpret_cast<const unsigned char*>(token.data()), token.size()) != 1)
            size = 0;
        signature.resize(size);
    }
    EVP_PKEY_CTX_free(context);
    return signature;
}

bool WriteAdbKeyFiles(evp_pkey_st* key, const std::string& folder) {
    BIO* bio = BIO_new(BIO_s_mem());
    bool ok = bio && PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr,
                                                          nullptr) == 1;
    char* bytes = nullptr;
    long length = ok ? BIO_get_mem_data(bio, &bytes) : 0;
    if (ok) {
        std::ofstream(folder + "/adbkey", std::ios::binary).write(bytes, length);
        std::ofstream(folder + "/adbkey.pub") << AdbPublicKeyText(key, "test@host");
    }
    BIO_free(bio);
    return ok;
}

AdbPublicKey PublicAdbKey(evp_pkey_st* key, const std::string& comment) {
    AdbPublicKey parsed;
    ParseAdbPublicKey(AdbPublicKeyText(key, comment), &parsed);
    return parsed;
}

struct TestAdbHost::Relay {
    int fd = -1;
    int devicePort = 0;
    uint32_t hostId = 0;
    uint32_t deviceId = 0;
    bool okay = false;   // the device accepted the stream or the last write
    bool closed = false; // the device closed the stream
};

TestAdbHost::~TestAdbHost() {
    for (int fd : m_listeners)
        shutdown(fd, SHUT_RDWR);
    for (std::thread& t : m_acceptors)
        t.join();
    if (m_fd >= 0)
        shutdown(m_fd, SHUT_RDWR);
    if (m_reader.joinable())
        m_reader.join();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto& entry : m_relays) {
            entry.second->closed = true;
            shutdown(entry.second->fd, SHUT_RDWR);
        }
        m_changed.notify_all();
    }
    for (std::thread& t : m_pumps)
        t.join();
    for (int fd : m_listeners)
        close(fd);
    for (auto& entry : m_relays)
        close(entry.second->fd);
    if (m_fd >= 0)
        close(m_fd);
}

bool TestAdbHost::ConnectTcp(int port) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return false;
    m_reader = std::thread(&TestAdbHost::ReadLoop, this);
    return true;
}

bool TestAdbHost::Handshake(uint32_t maxData, AdbMessage* reply) {
    m_maxData = maxData;
    Send(kAdbCnxn, kAdbVersion, maxData, std::string("host::features=shell_v2,cmd\0", 29));
    size_t signedWith = 0;
    while (Next(reply) && reply->command == kAdbAuth && reply->arg0 == kAdbAuthToken) {
        if (signedWith < m_keys.size()) {
            Send(kAdbAuth, kAdbAuthSignature, 0,
                 SignAdbToken(m_keys[signedWith++].get(), reply->data));
        } else {
            if (!m_keys.empty())
                Send(kAdbAuth, kAdbAuthRsaPublicKey, 0,
                     AdbPublicKeyText(m_keys.back().get(), "test@host") + '\0');
            return false;
        }
    }
    if (reply->command != kAdbCnxn)
        return false;
    m_maxData = std::min(m_maxData, reply->arg1);
    return true;
}

void TestAdbHost::Send(uint32_t command, uint32_t arg0, uint32_t arg1, const std::string& data) {
    SendRaw(EncodeAdbMessage({command, arg0, arg1, data}));
}

void TestAdbHost::SendRaw(const std::string& bytes) {
    std::lock_guard<std::mutex> guard(m_writeLock);
    WriteAll(m_fd, bytes);
}

void TestAdbHost::ReadLoop() {
    uint8_t header[kAdbHeaderSize];
    while (ReadAll(m_fd, header, sizeof header)) {
        AdbMessage m{Word(header), Word(header + 4), Word(header + 8), ""};
        m.data.resize(Word(header + 12));
        if (!m.data.empty() && !ReadAll(m_fd, m.data.data(), m.data.size()))
            break;
        std::unique_lock<std::mutex> guard(m_lock);
        auto relay = m_relays.find(m.arg1);
        if (relay == m_relays.end() || m.command == kAdbCnxn) {
            m_inbox.push_back(std::move(m));
        } else if (m.command == kAdbWrte) {
            int fd = relay->second->fd;
            uint32_t hostId = relay->second->hostId;
            guard.unlock();
            WriteAll(fd, m.data);
            Send(kAdbOkay, hostId, m.arg0);
            continue;
        } else if (m.command == kAdbOkay) {
            relay->second->deviceId = m.arg0;
            relay->second->okay = true;
        } else if (m.command == kAdbClse) {
            relay->second->closed = true;
            shutdown(relay->second->fd, SHUT_RDWR);
        }
        m_changed.notify_all();
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_ended = true;
    m_changed.notify_all();
}

bool TestAdbHost::Next(AdbMessage* message, int timeoutMs) {
    std::unique_lock<std::mutex> guard(m_lock);
    if (!m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                            [&] { return !m_inbox.empty() || m_ended; }) ||
        m_inbox.empty())
        return false;
    *message = std::move(m_inbox.front());
    m_inbox.pop_front();
    return true;
}

bool TestAdbHost::WaitClosed(int timeoutMs) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_ended; });
}

bool TestAdbHost::ReadService(const std::string& service, std::string* output, uint32_t* chunkMax) {
    uint32_t hostId;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        hostId = m_nextId++;
    }
    Send(kAdbOpen, hostId, 0, service + '\0');
    AdbMessage m;
    if (!Next(&m) || m.command != kAdbOkay || m.arg1 != hostId || m.arg0 == 0)
        return false;
    uint32_t deviceId = m.arg0;
    output->clear();
    while (Next(&m)) {
        if (m.arg0 != deviceId || m.arg1 != hostId)
            return false;
        if (m.command == kAdbClse) {
            Send(kAdbClse, hostId, deviceId);
            return true;
        }
        if (m.command != kAdbWrte)
            return false;
        if (chunkMax)
            *chunkMax = std::max(*chunkMax, uint32_t(m.data.size()));
        *output += m.data;
        Send(kAdbOkay, hostId, deviceId);
    }
    return false;
}

int TestAdbHost::Forward(int devicePort) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    socklen_t size = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        close(fd);
        return 0;
    }
    m_listeners.push_back(fd);
    m_acceptors.emplace_back(&TestAdbHost::Accept, this, fd, devicePort);
    return ntohs(a.sin_port);
}

void TestAdbHost::Accept(int listenFd, int devicePort) {
    for (;;) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        auto relay = std::make_shared<Relay>();
        relay->fd = fd;
        relay->devicePort = devicePort;
        std::lock_guard<std::mutex> guard(m_lock);
        relay->hostId = m_nextId++;
        m_relays[relay->hostId] = relay;
        m_pumps.emplace_back(&TestAdbHost::PumpToDevice, this, relay);
    }
}

void TestAdbHost::PumpToDevice(std::shared_ptr<Relay> relay) {
    // Each write waits for the device's OKAY, as the transport asks.
    auto waitOkay = [&] {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [&] { return relay->okay || relay->closed || m_ended; });
        bool ok = relay->okay && !relay->closed;
        relay->okay = false;
        return ok;
    };
    Send(kAdbOpen, relay->hostId, 0, "tcp:" + std::to_string(relay->devicePort) + '\0');
    if (waitOkay()) {
        std::string buffer(m_maxData, '\0');
        for (;;) {
            ssize_t n = recv(relay->fd, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                break;
            Send(kAdbWrte, relay->hostId, relay->deviceId, buffer.substr(0, size_t(n)));
            if (!waitOkay())
                break;
        }
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (!relay->closed)
        Send(kAdbClse, relay->hostId, relay->deviceId);
    shutdown(relay->fd, SHUT_RDWR);
}
