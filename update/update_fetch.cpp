// Fetching the update page.

#include "update/update_fetch.h"

#include <strings.h>

#include <cstdlib>
#include <stdexcept>

#include <curl/curl.h>

#include "base/gbk.h"
#include "base/loaded_library.h"
#include "base/text_util.h"
#include "update/update_notice.h"

namespace {

// The write callback: appends the bytes as they come; a page over its bound aborts the transfer.
size_t AppendUpdateChunk(char* data, size_t size, size_t count, void* text) {
    auto* page = static_cast<std::string*>(text);
    size_t bytes = size * count;
    if (bytes > kMaxUpdatePageBytes - page->size())
        return 0;
    page->append(data, bytes);
    return bytes;
}

int AbortWhenStopped(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& isStopped = *static_cast<const std::function<bool()>*>(stop);
    return isStopped && isStopped() ? 1 : 0;
}

bool IsHttps(const std::string& url) {
    return url.size() >= 8 && strncasecmp(url.c_str(), "https://", 8) == 0;
}

// Server errors and "try later" answers may pass; any other error status will not.
bool IsPassingHttpError(long code) {
    return code >= 500 || code == 408 || code == 429;
}

// libcurl, loaded when the first page is fetched (on the update check's worker): linked to the
// program, it and the two dozen libraries it needs would be loaded before every start.
struct Curl {
    CURLcode (*globalInit)(long);
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyPerform)(CURL*);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    void (*easyCleanup)(CURL*);
};

// Null when libcurl cannot be loaded: no page then.
const Curl* LoadCurl() {
    static const Curl* const loaded = []() -> const Curl* {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        static Curl curl;
        if (!library || !FindLibraryFunction(library, "curl_global_init", &curl.globalInit) ||
            !FindLibraryFunction(library, "curl_easy_init", &curl.easyInit) ||
            !FindLibraryFunction(library, "curl_easy_setopt", &curl.easySetopt) ||
            !FindLibraryFunction(library, "curl_easy_perform", &curl.easyPerform) ||
            !FindLibraryFunction(library, "curl_easy_getinfo", &curl.easyGetinfo) ||
            !FindLibraryFunction(library, "curl_easy_cleanup", &curl.easyCleanup))
            return nullptr;
        curl.globalInit(CURL_GLOBAL_DEFAULT);
        return &curl;
    }();
    return loaded;
}

} // namespace

std::string UpdatePageUrl() {
    if (const char* url = std::getenv("QUOBIN_UPDATE_URL")) {
        std::string value = url;
        return value == "off" ? std::string() : value;
    }
    return std::string("https://") + kUpdateHost + "/update/index.html";
}

std::string Utf8ToAnsiChecked(const std::string& text) {
    if (!IsValidUtf8(text))
        throw std::runtime_error("Invalid UTF-8 sequence.");
    return Utf8ToAnsi(text);
}

UpdatePage FetchUpdatePage(const std::string& url, const std::function<bool()>& stop,
                           const std::string& caFile) {
    UpdatePage result;
    const Curl* lib = LoadCurl();
    CURL* curl = lib ? lib->easyInit() : nullptr;
    if (!curl)
        return result;
    std::string body;
    lib->easySetopt(curl, CURLOPT_URL, url.c_str());
    lib->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A page asked for over TLS must not come from a plain-text hop.
    lib->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, IsHttps(url) ? "https" : "http,https");
    lib->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib->easySetopt(curl, CURLOPT_MAXREDIRS, 10L);
    lib->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty())
        lib->easySetopt(curl, CURLOPT_CAINFO, caFile.c_str());
    lib->easySetopt(curl, CURLOPT_FAILONERROR, 1L);
    // A silent server must not hold the worker for ever.
    lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    lib->easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib->easySetopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    lib->easySetopt(curl, CURLOPT_TIMEOUT, 600L);
    lib->easySetopt(curl, CURLOPT_WRITEFUNCTION, AppendUpdateChunk);
    lib->easySetopt(curl, CURLOPT_WRITEDATA, &body);
    lib->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, AbortWhenStopped);
    lib->easySetopt(curl, CURLOPT_XFERINFODATA, &stop);

    CURLcode code = lib->easyPerform(curl);
    long status = 0;
    lib->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    lib->easyCleanup(curl);

    if (code == CURLE_WRITE_ERROR) {
        result.status = UpdatePageStatus::kNoPage; // over its bound
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        result.status = UpdatePageStatus::kNoPage; // an address or a redirect not allowed
    } else if (code == CURLE_HTTP_RETURNED_ERROR) {
        result.status =
            IsPassingHttpError(status) ? UpdatePageStatus::kRetry : UpdatePageStatus::kNoPage;
    } else if (code == CURLE_OK && (status < 200 || status > 299)) {
        result.status = UpdatePageStatus::kNoPage; // e.g. a redirect without a target
    } else if (code == CURLE_OK && !body.empty()) {
        try {
            result.text = Utf8ToAnsiChecked(body);
            result.status = UpdatePageStatus::kPage;
        } catch (const std::runtime_error&) {
            result.status = UpdatePageStatus::kNoPage;
        }
    }
    return result;
}
