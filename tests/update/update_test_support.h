#pragma once

// Helpers of the update-check tests: signing notices with the test keys, and a small HTTP server on
// 127.0.0.1 that answers as a test tells it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "tests/support/test_support.h"

namespace update_test {

// The test key the tests sign notices with (the program's own key is another), and a key of
// nobody.
inline std::string NoticePrivateKey() {
    return testing_support::ReadFileBytes(
        testing_support::FixturePath("update/fixtures/notice_private.pem"));
}
inline std::string OtherPrivateKey() {
    return testing_support::ReadFileBytes(
        testing_support::FixturePath("update/fixtures/other_private.pem"));
}

// The public half of a private key, as PEM text ("BEGIN PUBLIC KEY").
inline std::string PublicPem(const std::string& privatePem) {
    BIO* source = BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(source, nullptr, nullptr, nullptr);
    BIO_free(source);
    if (!key)
        throw std::runtime_error("bad private key");
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(out, key);
    BUF_MEM* mem = nullptr;
    BIO_get_mem_ptr(out, &mem);
    std::string pem(mem->data, mem->length);
    BIO_free(out);
    EVP_PKEY_free(key);
    return pem;
}

// The key a check is given in place of the built-in one when it reads test notices.
inline std::string NoticePublicKey() {
    return PublicPem(NoticePrivateKey());
}

// Base64 of bytes; with line breaks every 64 characters unless oneLine.
inline std::string Base64(const std::string& bytes, bool oneLine = false) {
    BIO* b64 = BIO_new(BIO_f_base64());
    if (oneLine)
        BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    BIO* chain = BIO_push(b64, BIO_new(BIO_s_mem()));
    BIO_write(chain, bytes.data(), static_cast<int>(bytes.size()));
    (void)BIO_flush(chain);
    BUF_MEM* mem = nullptr;
    BIO_get_mem_ptr(chain, &mem);
    std::string out(mem->data, mem->length);
    BIO_free_all(chain);
    return out;
}

// Private-key encryption of one block with PKCS#1 v1.5 padding.
inline std::string PrivateEncrypt(const std::string& privatePem, const std::string& plain) {
    BIO* source = BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(source, nullptr, nullptr, nullptr);
    BIO_free(source);
    if (!key)
        throw std::runtime_error("bad private key");
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    std::string out(EVP_PKEY_get_size(key), '\0');
    size_t length = out.size();
    bool ok = EVP_PKEY_sign_init(ctx) > 0 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0 &&
              EVP_PKEY_sign(ctx, reinterpret_cast<unsigned char*>(&out[0]), &length,
                            reinterpret_cast<const unsigned char*>(plain.data()), plain.size()) > 0;
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    if (!ok)
        throw std::runtime_error("signing failed");
    out.resize(length);
    return out;
}

inline std::string LengthPrefixed(const std::string& block) {
    uint32_t n = static_cast<uint32_t>(block.size());
    std::string out = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    return out + block;
}

// The block bytes of a notice: the text cut into pieces of `piece` bytes, each encrypted.
inline std::string SignedBlocks(const std::string& text, const std::string& privatePem,
                                size_t piece = 200) {
    std::string bytes;
    for (size_t at = 0; at < text.size(); at += piece)
        bytes += LengthPrefixed(PrivateEncrypt(privatePem, text.substr(at, piece)));
    return bytes;
}

// A whole update page: Base64 with line breaks of the signed blocks.
inline std::string SignedPage(const std::string& text, const std::string& privatePem,
                              size_t piece = 200) {
    return Base64(SignedBlocks(text, privatePem, piece));
}

// The JSON of a notice carrying html.
inline std::string NoticeJson(int ver, int update, const std::string& html) {
    return "{\"ver\":" + std::to_string(ver) + ",\"update\":" + std::to_string(update) +
           ",\"data\":\"" + Base64(html, true) + "\"}";
}

struct HttpReply {
    HttpReply(int status = 200, std::string body = "", std::string headers = "")
        : status(status), body(std::move(body)), headers(std::move(headers)) {}

    int status = 200;
    std::string body;
    std::string headers; // extra header lines, each ending in "\r\n"
    bool hangUp = false; // close without answering
    int delayMs = 0;     // wait before answering
    long announced = -1; // Content-Length to state instead of the body's length
};

// One accepted connection as the server reads and writes it; plain unless a wrapper made it
// otherwise (TLS).
struct HttpConnection {
    std::function<ssize_t(char*, size_t)> read;
    std::function<ssize_t(const char*, size_t)> write;
};

inline HttpConnection PlainConnection(int fd) {
    return {[fd](char* p, size_t n) { return recv(fd, p, n, 0); },
            [fd](const char* p, size_t n) { return send(fd, p, n, MSG_NOSIGNAL); }};
}

// An HTTP/1.1 server on 127.0.0.1 (a free port) answering each request from a function of the
// request path and the request's number (0, 1, ...). One connection at a time, closed after each
// answer. `serve`, when given, runs each connection (for TLS); its connection exists during the
// call only.
class LoopbackHttpServer {
public:
    using Responder = std::function<HttpReply(const std::string& path, int number)>;
    using Serve = std::function<void(int fd, const std::function<void(HttpConnection&)>& answer)>;

    explicit LoopbackHttpServer(Responder responder, Serve serve = {}, std::string scheme = "http")
        : m_responder(std::move(responder)), m_serve(std::move(serve)),
          m_scheme(std::move(scheme)) {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(m_listen, 8) != 0 ||
            getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Accept(); });
    }
    ~LoopbackHttpServer() {
        m_stop = true;
        m_thread.join();
        close(m_listen);
    }

    int port() const { return m_port; }
    std::string Url(const std::string& path = "/update/index.html") const {
        return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int requests() const { return m_requests; }

private:
    void Accept() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            // A client that goes quiet must not hold the server.
            timeval limit{2, 0};
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            auto answer = [this](HttpConnection& connection) { Answer(connection); };
            if (m_serve) {
                m_serve(client, answer);
            } else {
                HttpConnection plain = PlainConnection(client);
                answer(plain);
            }
            close(client);
        }
    }

    void Answer(HttpConnection& client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && !m_stop) {
            ssize_t n = client.read(buffer, sizeof buffer);
            if (n <= 0)
                return;
            request.append(buffer, static_cast<size_t>(n));
        }
        size_t start = request.find(' ') + 1;
        std::string path = request.substr(start, request.find(' ', start) - start);
        HttpReply reply = m_responder(path, m_requests++);
        for (int waited = 0; waited < reply.delayMs && !m_stop; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (reply.hangUp || m_stop)
            return;
        std::string answer =
            "HTTP/1.1 " + std::to_string(reply.status) + " X\r\n" + "Content-Length: " +
            std::to_string(reply.announced >= 0 ? size_t(reply.announced) : reply.body.size()) +
            "\r\n" + "Connection: close\r\n" + reply.headers + "\r\n" + reply.body;
        for (size_t sent = 0; sent < answer.size();) {
            ssize_t n = client.write(answer.data() + sent, answer.size() - sent);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

    Responder m_responder;
    Serve m_serve;
    std::string m_scheme;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

// A loopback port nobody listens on: bound, read and released again.
inline int ClosedLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// Keeps libcurl off any proxy the environment names, so requests go straight to loopback.
inline void NoProxies() {
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        unsetenv(name);
    setenv("no_proxy", "*", 1);
}

} // namespace update_test
