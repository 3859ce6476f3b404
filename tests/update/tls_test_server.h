#pragma once

// The loopback HTTP server of the update tests behind TLS, with the fixture certificate issued to
// 127.0.0.1; a check trusts it when given LoopbackCaFile().

#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>

#include <openssl/ssl.h>

#include "tests/update/update_test_support.h"

namespace update_test {

inline std::string LoopbackCaFile() {
    return testing_support::FixturePath("update/fixtures/loopback_cert.pem").string();
}

inline LoopbackHttpServer::Serve TlsServe() {
    std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    std::string key = testing_support::FixturePath("update/fixtures/loopback_key.pem");
    if (!context ||
        SSL_CTX_use_certificate_file(context.get(), LoopbackCaFile().c_str(), SSL_FILETYPE_PEM) !=
            1 ||
        SSL_CTX_use_PrivateKey_file(context.get(), key.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("cannot set up TLS");
    return [context](int fd, const std::function<void(HttpConnection&)>& answer) {
        SSL* ssl = SSL_new(context.get());
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            HttpConnection connection{
                [ssl](char* p, size_t n) { return ssize_t(SSL_read(ssl, p, int(n))); },
                [ssl](const char* p, size_t n) { return ssize_t(SSL_write(ssl, p, int(n))); }};
            answer(connection);
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
    };
}

class LoopbackHttpsServer : public LoopbackHttpServer {
public:
    explicit LoopbackHttpsServer(Responder responder)
        : LoopbackHttpServer((std::signal(SIGPIPE, SIG_IGN), std::move(responder)), TlsServe(),
                             "https") {}
};

} // namespace update_test
