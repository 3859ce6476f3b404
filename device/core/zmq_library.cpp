// libzmq, loaded when the first device link is made: linked to the program, it and the dozen
// libraries it needs (libsodium, Kerberos, PGM, NORM) were loaded and bound before every start,
// 3 to 4 ms of it. The functions the device core calls (through cppzmq's header) are defined
// here and call the library's own, found once. Where the library cannot be loaded they fail as
// libzmq's do, with ENOTSUP, so that the link reports an error instead of the program ending.

#include <cerrno>

#include <zmq.h>

#include "base/loaded_library.h"

namespace {

struct Zmq {
    int (*errnoOf)();
    const char* (*strerror)(int);
    void* (*ctxNew)();
    int (*ctxTerm)(void*);
    int (*ctxShutdown)(void*);
    int (*ctxSet)(void*, int, int);
    int (*msgInit)(zmq_msg_t*);
    int (*msgInitSize)(zmq_msg_t*, size_t);
    int (*msgSend)(zmq_msg_t*, void*, int);
    int (*msgRecv)(zmq_msg_t*, void*, int);
    int (*msgClose)(zmq_msg_t*);
    void* (*msgData)(zmq_msg_t*);
    size_t (*msgSize)(const zmq_msg_t*);
    int (*msgMore)(const zmq_msg_t*);
    const char* (*msgGets)(const zmq_msg_t*, const char*);
    void* (*socket)(void*, int);
    int (*close)(void*);
    int (*setsockopt)(void*, int, const void*, size_t);
    int (*connect)(void*, const char*);
    int (*send)(void*, const void*, size_t, int);
    int (*socketMonitor)(void*, const char*, int);
    int (*poll)(zmq_pollitem_t*, int, long);
};

// Null when libzmq cannot be loaded, or lacks one of the functions.
const Zmq* Library() {
    static const Zmq* const loaded = []() -> const Zmq* {
        void* library = dlopen("libzmq.so.5", RTLD_NOW | RTLD_LOCAL);
        static Zmq zmq;
        if (!library || !FindLibraryFunction(library, "zmq_errno", &zmq.errnoOf) ||
            !FindLibraryFunction(library, "zmq_strerror", &zmq.strerror) ||
            !FindLibraryFunction(library, "zmq_ctx_new", &zmq.ctxNew) ||
            !FindLibraryFunction(library, "zmq_ctx_term", &zmq.ctxTerm) ||
            !FindLibraryFunction(library, "zmq_ctx_shutdown", &zmq.ctxShutdown) ||
            !FindLibraryFunction(library, "zmq_ctx_set", &zmq.ctxSet) ||
            !FindLibraryFunction(library, "zmq_msg_init", &zmq.msgInit) ||
            !FindLibraryFunction(library, "zmq_msg_init_size", &zmq.msgInitSize) ||
            !FindLibraryFunction(library, "zmq_msg_send", &zmq.msgSend) ||
            !FindLibraryFunction(library, "zmq_msg_recv", &zmq.msgRecv) ||
            !FindLibraryFunction(library, "zmq_msg_close", &zmq.msgClose) ||
            !FindLibraryFunction(library, "zmq_msg_data", &zmq.msgData) ||
            !FindLibraryFunction(library, "zmq_msg_size", &zmq.msgSize) ||
            !FindLibraryFunction(library, "zmq_msg_more", &zmq.msgMore) ||
            !FindLibraryFunction(library, "zmq_msg_gets", &zmq.msgGets) ||
            !FindLibraryFunction(library, "zmq_socket", &zmq.socket) ||
            !FindLibraryFunction(library, "zmq_close", &zmq.close) ||
            !FindLibraryFunction(library, "zmq_setsockopt", &zmq.setsockopt) ||
            !FindLibraryFunction(library, "zmq_connect", &zmq.connect) ||
            !FindLibraryFunction(library, "zmq_send", &zmq.send) ||
            !FindLibraryFunction(library, "zmq_socket_monitor", &zmq.socketMonitor) ||
            !FindLibraryFunction(library, "zmq_poll", &zmq.poll))
            return nullptr;
        return &zmq;
    }();
    return loaded;
}

// What a call returns when the library is missing: its failure value, errno saying why.
template <typename R> R Missing(R failure) {
    errno = ENOTSUP;
    return failure;
}

} // namespace

extern "C" {

int zmq_errno() {
    const Zmq* zmq = Library();
    return zmq ? zmq->errnoOf() : errno;
}

const char* zmq_strerror(int error) {
    const Zmq* zmq = Library();
    return zmq ? zmq->strerror(error) : "libzmq.so.5 cannot be loaded";
}

void* zmq_ctx_new() {
    const Zmq* zmq = Library();
    return zmq ? zmq->ctxNew() : Missing<void*>(nullptr);
}

int zmq_ctx_term(void* context) {
    const Zmq* zmq = Library();
    return zmq ? zmq->ctxTerm(context) : Missing(-1);
}

int zmq_ctx_shutdown(void* context) {
    const Zmq* zmq = Library();
    return zmq ? zmq->ctxShutdown(context) : Missing(-1);
}

int zmq_ctx_set(void* context, int option, int value) {
    const Zmq* zmq = Library();
    return zmq ? zmq->ctxSet(context, option, value) : Missing(-1);
}

int zmq_msg_init(zmq_msg_t* message) {
    const Zmq* zmq = Library();
    return zmq ? zmq->msgInit(message) : Missing(-1);
}

int zmq_msg_init_size(zmq_msg_t* message, size_t size) {
    const Zmq* zmq = Library();
    return zmq ? zmq->msgInitSize(message, size) : Missing(-1);
}

int zmq_msg_send(zmq_msg_t* message, void* socket, int flags) {
    const Zmq* zmq = Library();
    return zmq ? zmq->msgSend(message, socket, flags) : Missing(-1);
}

int zmq_msg_recv(zmq_msg_t* message, void* socket, int flags) {
    const Zmq* zmq = Library();
    return zmq ? zmq->msgRecv(message, socket, flags) : Missing(-1);
}

int zmq_msg_close(zmq_msg_t* message) {
    const Zmq* zmq = Library();
    return zmq ? zmq->msgClose(message) : Missing(-1);
}

void* zmq_msg_data(zmq_msg_t* message) {
    const Zmq* zmq = Library();
    return zmq ? zmq->msgData(message) : Missing<void*>(nullptr);
}

size_t zmq_msg_size(const zmq_msg_t* message) {
    const Zmq* zmq = Library();
    return zmq ? zmq->msgSize(message) : Missing<size_t>(0);
}

int zmq_msg_more(const zmq_msg_t* message) {
    const Zmq* zmq = Library();
    return zmq ? zmq->msgMore(message) : Missing(0);
}

const char* zmq_msg_gets(const zmq_msg_t* message, const char* property) {
    const Zmq* zmq = Library();
    return zmq ? zmq->msgGets(message, property) : Missing<const char*>(nullptr);
}

void* zmq_socket(void* context, int type) {
    const Zmq* zmq = Library();
    return zmq ? zmq->socket(context, type) : Missing<void*>(nullptr);
}

int zmq_close(void* socket) {
    const Zmq* zmq = Library();
    return zmq ? zmq->close(socket) : Missing(-1);
}

int zmq_setsockopt(void* socket, int option, const void* value, size_t size) {
    const Zmq* zmq = Library();
    return zmq ? zmq->setsockopt(socket, option, value, size) : Missing(-1);
}

int zmq_connect(void* socket, const char* address) {
    const Zmq* zmq = Library();
    return zmq ? zmq->connect(socket, address) : Missing(-1);
}

int zmq_send(void* socket, const void* bytes, size_t size, int flags) {
    const Zmq* zmq = Library();
    return zmq ? zmq->send(socket, bytes, size, flags) : Missing(-1);
}

int zmq_socket_monitor(void* socket, const char* address, int events) {
    const Zmq* zmq = Library();
    return zmq ? zmq->socketMonitor(socket, address, events) : Missing(-1);
}

int zmq_poll(zmq_pollitem_t* items, int count, long timeout) {
    const Zmq* zmq = Library();
    return zmq ? zmq->poll(items, count, timeout) : Missing(-1);
}

} // extern "C"
