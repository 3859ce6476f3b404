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
constexpr const char kOpen[] = "open ";
constexpr const char kOk[] = "ok\n";
constexpr size_t kMaxOpenBytes = 256 * 1024; // paths of one request
constexpr int kAskForMs = 3000;              // the first may still be starting up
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

bool WriteText(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly size bytes, each wait at most ms; false on time-out, error or end.
bool ReadBytes(int fd, size_t size, int ms, std::string* bytes) {
    bytes->assign(size, '\0');
    size_t got = 0;
    while (got < size && WaitReadable(fd, ms)) {
        ssize_t n = ::read(fd, bytes->data() + got, size - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got == size;
}

std::string Request(const std::vector<std::string>& files) {
    if (files.empty())
        return kRaise;
    std::string paths;
    for (const std::string& file : files)
        paths += file + '\0';
    return kOpen + std::to_string(paths.size()) + "\n" + paths;
}

// Reads one request; false when it is none. files: the paths an "open" request names.
bool ReadRequest(int fd, std::vector<std::string>* files) {
    std::string line = ReadLine(fd, kReplyWaitMs);
    if (line == kRaise)
        return true;
    if (line.compare(0, sizeof kOpen - 1, kOpen) != 0 || line.back() != '\n')
        return false;
    char* end = nullptr;
    unsigned long long size = std::strtoull(line.c_str() + sizeof kOpen - 1, &end, 10);
    std::string paths;
    if (*end != '\n' || size > kMaxOpenBytes || !ReadBytes(fd, size, kReplyWaitMs, &paths))
        return false;
    for (size_t start = 0, stop; (stop = paths.find('\0', start)) != std::string::npos;
         start = stop + 1)
        if (stop > start)
            files->push_back(paths.substr(start, stop - start));
    return true;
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
    : m_name(std::move(name)), m_folder(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    Release();
}

std::string SingleInstance::LockPath() const {
    return m_folder + "/" + m_name + ".lock";
}

std::string SingleInstance::SocketPath() const {
    return m_folder + "/" + m_name + ".sock";
}

SingleInstance::Result SingleInstance::Acquire(const std::vector<std::string>& files) {
    if (m_lockFd >= 0)
        return Result::First;
    if (m_folder.empty())
        m_folder = SingleInstanceFolder();
    if (m_folder.empty())
        return Result::Error;
    m_lockFd = ::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0)
        return Result::Error;
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        CloseFd(m_lockFd);
        if (error != EWOULDBLOCK)
            return Result::Error;
        return AskFirstToRaise(files) ? Result::OtherRaised : Result::OtherRunning;
    }
    // We hold the lock, so any socket file left is a dead instance's.
    sockaddr_un address;
    std::string socketPath = SocketPath();
    if (!MakeAddress(socketPath, &address))
        return Result::First;
    ::unlink(socketPath.c_str());
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0 ||
        ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 8) != 0 || ::pipe2(m_wakeFd, O_CLOEXEC) != 0) {
        CloseFd(m_listenFd); // still the only instance, only nobody can raise it
        return Result::First;
    }
    m_listener = std::thread(&SingleInstance::Listen, this);
    return Result::First;
}

bool SingleInstance::AskFirstToRaise(const std::vector<std::string>& files) {
    sockaddr_un address;
    if (!MakeAddress(SocketPath(), &address))
        return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAskForMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            bool ok = WriteText(fd, Request(files)) && ReadLine(fd, kReplyWaitMs) == kOk;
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
        struct pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::vector<std::string> files;
        bool raise = ReadRequest(fd, &files);
        if (raise)
            WriteText(fd, kOk); // answer first: the second start need not wait for the window
        ::close(fd);
        if (raise)
            Raise(files);
    }
}

void SingleInstance::Raise(const std::vector<std::string>& files) {
    RaiseCallback callback;
    {
        std::lock_guard<std::mutex> guard(m_callbackLock);
        if (!m_callback) {
            m_pending.push_back(files);
            return;
        }
        callback = m_callback;
    }
    callback(files);
}

void SingleInstance::SetRaiseCallback(RaiseCallback callback) {
    std::vector<std::vector<std::string>> pending;
    {
        std::lock_guard<std::mutex> guard(m_callbackLock);
        m_callback = callback;
        if (m_callback)
            pending.swap(m_pending);
    }
    for (const auto& files : pending)
        callback(files);
}

void SingleInstance::SetRaiseCallback(std::function<void()> callback) {
    if (!callback)
        SetRaiseCallback(RaiseCallback());
    else
        SetRaiseCallback([callback](const std::vector<std::string>&) { callback(); });
}

void SingleInstance::Release() {
    if (m_listener.joinable()) {
        char byte = 1;
        ssize_t ignored = ::write(m_wakeFd[1], &byte, 1);
        (void)ignored;
        m_listener.join();
    }
    if (m_listenFd >= 0) {
        CloseFd(m_listenFd);
        ::unlink(SocketPath().c_str());
    }
    CloseFd(m_wakeFd[0]);
    CloseFd(m_wakeFd[1]);
    CloseFd(m_lockFd);
}
