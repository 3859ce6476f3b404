#include "agent/core/adb_connection.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "agent/core/move_all.h"
#include "agent/core/unix_socket.h"

namespace {

bool WriteAll(int fd, const char* bytes, size_t length) {
    return MoveAll(bytes, length,
                   [fd](const char* at, size_t left) { return send(fd, at, left, MSG_NOSIGNAL); });
}

// A device port named by a "tcp:N" service, or 0.
int ServicePort(const std::string& service) {
    const std::string prefix = "tcp:";
    if (service.compare(0, prefix.size(), prefix) != 0 || service.size() == prefix.size() ||
        service.size() > prefix.size() + 5)
        return 0;
    int port = 0;
    for (size_t i = prefix.size(); i < service.size(); ++i) {
        if (service[i] < '0' || service[i] > '9')
            return 0;
        port = port * 10 + (service[i] - '0');
    }
    return port <= 65535 ? port : 0;
}

int ConnectLoopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace

// A stream's outgoing side: WRTE one chunk at a time, each waiting for the host's OKAY, then CLSE
// once drained when the stream is to end.
struct AdbConnection::Stream {
    uint32_t localId = 0;
    uint32_t remoteId = 0;
    int fd = -1;         // the relay's local socket; -1 for a shell answer
    int claimedPort = 0; // the device port whose socket was handed out, released at the end
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> pending;
    bool awaitingOkay = false;
    bool closeWhenDrained = false;
    bool sentClose = false;
    bool ended = false; // closed by the host, or the connection is going
    std::thread pump;
};

AdbConnection::AdbConnection(int fd, const AdbDeviceOptions& options, uint64_t number)
    : m_fd(fd), m_options(options), m_sendMax(options.maxPayload),
      m_client("connection " + std::to_string(number)) {}

AdbConnection::~AdbConnection() {
    EndAll();
    close(m_fd);
}

void AdbConnection::Close() {
    shutdown(m_fd, SHUT_RDWR);
}

void AdbConnection::Log(const std::string& line) {
    if (m_options.log)
        m_options.log(line);
}

bool AdbConnection::ReadExactly(void* buffer, size_t length) {
    return MoveAll(static_cast<char*>(buffer), length,
                   [this](char* at, size_t left) { return recv(m_fd, at, left, 0); });
}

bool AdbConnection::Send(uint32_t command, uint32_t arg0, uint32_t arg1, const std::string& data) {
    std::string bytes = EncodeAdbMessage({command, arg0, arg1, data});
    std::lock_guard<std::mutex> guard(m_writeLock);
    if (WriteAll(m_fd, bytes.data(), bytes.size()))
        return true;
    shutdown(m_fd, SHUT_RDWR); // the serving thread sees the host gone
    return false;
}

void AdbConnection::Serve() {
    uint8_t header[kAdbHeaderSize];
    while (ReadExactly(header, sizeof header)) {
        AdbMessage message;
        uint32_t length = 0;
        // After the handshake the host keeps to the limit this side announced.
        uint32_t limit = m_connected ? m_sendMax : m_options.maxPayload;
        AdbHeaderResult result = DecodeAdbHeader(header, limit, &message, &length);
        if (result != AdbHeaderResult::Ok) {
            Log(result == AdbHeaderResult::TooLong
                    ? "adb: message longer than " + std::to_string(limit) +
                          " bytes, connection closed"
                    : "adb: unreadable message, connection closed");
            break;
        }
        message.data.resize(length);
        if (length > 0 && !ReadExactly(message.data.data(), length))
            break;
        if (message.command == kAdbCnxn) {
            m_greeted.store(true);
            OnConnect(message);
        } else if (m_refused.load()) {
            break;
        } else if (message.command == kAdbAuth && !m_connected && !m_token.empty()) {
            if (!OnAuth(message))
                break;
        } else if (!m_connected || message.command == kAdbAuth) {
            Log("adb: unexpected message before or instead of the handshake, connection closed");
            break;
        } else if (message.command == kAdbOpen) {
            OnOpen(message);
        } else if (message.command == kAdbOkay) {
            OnOkay(message);
        } else if (message.command == kAdbWrte) {
            OnWrite(message);
        } else if (message.command == kAdbClse) {
            OnClose(message);
        }
    }
    EndAll();
    shutdown(m_fd, SHUT_RDWR);
    m_done.store(true);
}

void AdbConnection::OnConnect(const AdbMessage& message) {
    // A repeated handshake starts the connection afresh.
    EndAll();
    m_sendMax =
        std::min(m_options.maxPayload, message.arg1 == 0 ? m_options.maxPayload : message.arg1);
    if (m_connected || !m_options.requireAuthentication) {
        Accept();
        return;
    }
    if (!SendToken())
        shutdown(m_fd, SHUT_RDWR);
}

bool AdbConnection::SendToken() {
    m_token = NewAdbToken();
    return !m_token.empty() && Send(kAdbAuth, kAdbAuthToken, 0, m_token);
}

bool AdbConnection::OnAuth(const AdbMessage& message) {
    if (message.arg0 == kAdbAuthSignature) {
        std::vector<AdbPublicKey> keys;
        if (m_options.trustedKeys)
            keys = m_options.trustedKeys();
        for (const AdbPublicKey& key : keys) {
            if (VerifyAdbSignature(key, m_token, message.data)) {
                m_client = key.fingerprint;
                m_token.clear();
                Accept();
                return true;
            }
        }
        // The host tries its next key on a fresh token, or gives its public key.
        if (++m_signatures >= kAdbMaxSignatures) {
            Log("adb: no signature by a key of this user's adb, connection closed");
            return false;
        }
        return SendToken();
    }
    if (message.arg0 == kAdbAuthRsaPublicKey) {
        // A phone would ask its user; the stand-in trusts only its own user's keys. Like a
        // phone that was not answered, it holds the connection, so adb shows the device as
        // unauthorized instead of trying again at once, until the time to authenticate is over.
        AdbPublicKey key;
        if (!ParseAdbPublicKey(message.data, &key)) {
            Log("adb: refused an unreadable public key, connection closed");
            return false;
        }
        Log("adb: refused the key of \"" + key.comment + "\" (" + key.fingerprint +
            "): not a key of this user's adb");
        m_token.clear();
        m_refused.store(true);
        return true;
    }
    Log("adb: unreadable authentication, connection closed");
    return false;
}

void AdbConnection::Accept() {
    m_connected = true;
    m_handshaken.store(true);
    // No features: the host uses the oldest form of every service.
    const std::string& name = m_options.product;
    std::string banner = "device::ro.product.name=" + name + ";ro.product.model=" + name +
                         ";ro.product.device=" + name + ";features=";
    Send(kAdbCnxn, kAdbVersion, m_sendMax, banner);
}

void AdbConnection::OnOpen(const AdbMessage& message) {
    std::string service = AdbServiceName(message.data);
    std::shared_ptr<Stream> stream;
    if (message.arg0 != 0) {
        if (service.compare(0, 6, "shell:") == 0)
            stream = OpenShell(service.substr(6));
        else
            stream = OpenRelay(service);
    }
    if (!stream) {
        Log("adb: refused service \"" + service + "\"");
        Send(kAdbClse, 0, message.arg0);
        return;
    }
    stream->localId = m_nextId++;
    if (m_nextId == 0)
        m_nextId = 1;
    stream->remoteId = message.arg0;
    m_streams[stream->localId] = stream;
    Send(kAdbOkay, stream->localId, stream->remoteId);
    if (stream->fd >= 0) {
        stream->pump = std::thread(&AdbConnection::Pump, this, stream.get());
    } else {
        std::lock_guard<std::mutex> guard(stream->lock);
        Flush(*stream);
    }
}

std::shared_ptr<AdbConnection::Stream> AdbConnection::OpenShell(const std::string& command) {
    std::string output;
    if (!AnswerShellCommand(m_options.shell, command, &output))
        return nullptr;
    auto stream = std::make_shared<Stream>();
    for (size_t at = 0; at < output.size(); at += m_sendMax)
        stream->pending.push_back(output.substr(at, m_sendMax));
    stream->closeWhenDrained = true;
    return stream;
}

std::shared_ptr<AdbConnection::Stream> AdbConnection::OpenRelay(const std::string& service) {
    int devicePort = ServicePort(service);
    if (devicePort == 0)
        return nullptr;
    size_t relays = 0;
    for (const auto& entry : m_streams)
        relays += entry.second->fd >= 0;
    if (relays >= kAdbMaxRelays) {
        Log("adb: too many relays on one connection");
        return nullptr;
    }
    std::string path = m_options.relaySocket ? m_options.relaySocket(devicePort, m_client) : "";
    int fd = -1;
    if (!path.empty()) {
        fd = ConnectUnixSocket(path);
        if (fd < 0 && m_options.releaseRelay)
            m_options.releaseRelay(devicePort, m_client);
    } else {
        int localPort = m_options.relayPort ? m_options.relayPort(devicePort) : 0;
        fd = localPort > 0 ? ConnectLoopback(localPort) : -1;
    }
    if (fd < 0)
        return nullptr;
    auto stream = std::make_shared<Stream>();
    stream->fd = fd;
    stream->claimedPort = path.empty() ? 0 : devicePort;
    return stream;
}

std::shared_ptr<AdbConnection::Stream> AdbConnection::Find(uint32_t localId, uint32_t remoteId) {
    auto it = m_streams.find(localId);
    if (it == m_streams.end() || it->second->remoteId != remoteId)
        return nullptr;
    return it->second;
}

void AdbConnection::Flush(Stream& stream) {
    if (stream.sentClose || stream.ended || stream.awaitingOkay)
        return;
    if (!stream.pending.empty()) {
        std::string chunk = std::move(stream.pending.front());
        stream.pending.pop_front();
        stream.awaitingOkay = true;
        Send(kAdbWrte, stream.localId, stream.remoteId, chunk);
    } else if (stream.closeWhenDrained) {
        stream.sentClose = true;
        Send(kAdbClse, stream.localId, stream.remoteId);
    }
}

void AdbConnection::Pump(Stream* stream) {
    std::string buffer(m_sendMax, '\0');
    for (;;) {
        ssize_t n = recv(stream->fd, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        std::unique_lock<std::mutex> guard(stream->lock);
        if (n <= 0) {
            // The local side ended: what is queued goes first, then the close.
            stream->closeWhenDrained = true;
            Flush(*stream);
            return;
        }
        if (stream->ended)
            return;
        stream->pending.push_back(buffer.substr(0, size_t(n)));
        Flush(*stream);
        stream->changed.wait(guard, [stream] {
            return stream->ended || (!stream->awaitingOkay && stream->pending.empty());
        });
        if (stream->ended)
            return;
    }
}

void AdbConnection::OnOkay(const AdbMessage& message) {
    std::shared_ptr<Stream> stream = Find(message.arg1, message.arg0);
    if (!stream)
        return;
    std::lock_guard<std::mutex> guard(stream->lock);
    stream->awaitingOkay = false;
    Flush(*stream);
    stream->changed.notify_all();
}

void AdbConnection::OnWrite(const AdbMessage& message) {
    std::shared_ptr<Stream> stream = Find(message.arg1, message.arg0);
    if (!stream)
        return;
    if (stream->fd >= 0 && !WriteAll(stream->fd, message.data.data(), message.data.size())) {
        // The local side is gone; its pump sees that too and closes the stream.
        shutdown(stream->fd, SHUT_RDWR);
        return;
    }
    Send(kAdbOkay, stream->localId, stream->remoteId);
}

void AdbConnection::OnClose(const AdbMessage& message) {
    std::shared_ptr<Stream> stream = Find(message.arg1, message.arg0);
    if (!stream)
        return;
    {
        std::lock_guard<std::mutex> guard(stream->lock);
        if (!stream->sentClose) {
            stream->sentClose = true;
            Send(kAdbClse, stream->localId, stream->remoteId);
        }
    }
    End(*stream);
    m_streams.erase(stream->localId);
}

void AdbConnection::End(Stream& stream) {
    {
        std::lock_guard<std::mutex> guard(stream.lock);
        stream.ended = true;
        stream.changed.notify_all();
    }
    if (stream.fd >= 0)
        shutdown(stream.fd, SHUT_RDWR);
    if (stream.pump.joinable())
        stream.pump.join();
    if (stream.fd >= 0)
        close(stream.fd);
    stream.fd = -1;
    if (stream.claimedPort && m_options.releaseRelay)
        m_options.releaseRelay(stream.claimedPort, m_client);
    stream.claimedPort = 0;
}

void AdbConnection::EndAll() {
    for (auto& entry : m_streams)
        End(*entry.second);
    m_streams.clear();
}
