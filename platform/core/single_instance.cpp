#include "platform/core/single_instance.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr const char kRaise[] = "raise\n";
constexpr const char kOk[] = "ok\n";
constexpr int kAskForMs = 3000; // the first may still be starting up
constexpr int kReplyWaitMs = 2000;

bool IsPrivateFolder(const std::string& folder) {
    struct stat st;
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

bool MakeAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool WaitReadable(int fd, int ms) {
    struct pollfd p = {fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

// Reads up to one short line; "" on time-out or error.
std::string ReadLine(int fd, int ms) {
    std::string line;
    char c;
    while (line.size() < 64 && WaitReadable(fd, ms)) {
        ssize_t n = ::read(fd, &c, 1);
        if (n <= 0)
            break;
        line.push_back(c);
        if (c == '\n')
            break;
    }
    return line;
}

bool WriteText(int fd, const char* text) {
    size_t length = std::strlen(text);
    return ::send(fd, text, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
}

} // namespace

std::string SingleInstanceFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsPrivateFolder(runtime))
        return runtime;
    std::string folder = "/tmp/quobin-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    if (!IsPrivateFolder(folder))
        return std::string(); // someone else's, or a link: not ours to use
    ::chmod(folder.c_str(), 0700);
    return folder;
}

SingleInstance::SingleInstance(std::string name, std::string folder)
    : name_(std::move(name)), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    Release();
}

std::string SingleInstance::LockPath() const {
    return folder_ + "/" + name_ + ".lock";
}

std::string SingleInstance::SocketPath() const {
    return folder_ + "/" + name_ + ".sock";
}

SingleInstance::Result SingleInstance::Acquire() {
    if (lockFd_ >= 0)
        return Result::First;
    if (folder_.empty())
        folder_ = SingleInstanceFolder();
    if (folder_.empty())
        return Result::Error;
    lockFd_ = ::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0)
        return Result::Error;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        CloseFd(lockFd_);
        if (error != EWOULDBLOCK)
            return Result::Error;
        return AskFirstToRaise() ? Result::OtherRaised : Result::OtherRunning;
    }
    // We hold the lock, so any socket file left is a dead instance's.
    sockaddr_un address;
    std::string socketPath = SocketPath();
    if (!MakeAddress(socketPath, &address))
        return Result::First;
    ::unlink(socketPath.c_str());
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0 ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 8) != 0 || ::pipe2(wakeFd_, O_CLOEXEC) != 0) {
        CloseFd(listenFd_); // still the only instance, only nobody can raise it
        return Result::First;
    }
    listener_ = std::thread(&SingleInstance::Listen, this);
    return Result::First;
}

bool SingleInstance::AskFirstToRaise() {
    sockaddr_un address;
    if (!MakeAddress(SocketPath(), &address))
        return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAskForMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            bool ok = WriteText(fd, kRaise) && ReadLine(fd, kReplyWaitMs) == kOk;
            ::close(fd);
            return ok;
        }
        ::close(fd);
        ::usleep(50 * 1000); // not listening yet
    }
    return false;
}

void SingleInstance::Listen() {
    for (;;) {
        struct pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        bool raise = ReadLine(fd, kReplyWaitMs) == kRaise;
        if (raise)
            WriteText(fd, kOk); // answer first: the second start need not wait for the window
        ::close(fd);
        if (raise)
            Raise();
    }
}

void SingleInstance::Raise() {
    std::function<void()> callback;
    {
        std::lock_guard<std::mutex> guard(callbackLock_);
        if (!callback_) {
            ++pendingRaises_;
            return;
        }
        callback = callback_;
    }
    callback();
}

void SingleInstance::SetRaiseCallback(std::function<void()> callback) {
    bool pending;
    {
        std::lock_guard<std::mutex> guard(callbackLock_);
        callback_ = callback;
        pending = callback_ && pendingRaises_ > 0;
        if (pending)
            pendingRaises_ = 0;
    }
    if (pending)
        callback();
}

void SingleInstance::Release() {
    if (listener_.joinable()) {
        char byte = 1;
        ssize_t ignored = ::write(wakeFd_[1], &byte, 1);
        (void)ignored;
        listener_.join();
    }
    if (listenFd_ >= 0) {
        CloseFd(listenFd_);
        ::unlink(SocketPath().c_str());
    }
    CloseFd(wakeFd_[0]);
    CloseFd(wakeFd_[1]);
    CloseFd(lockFd_);
}
