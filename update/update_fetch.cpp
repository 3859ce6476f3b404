// Fetching the update page.

#include "update/update_fetch.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <strings.h>

#include <curl/curl.h>

#include "base/gbk.h"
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

} // namespace

void InitUpdateFetch() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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
    InitUpdateFetch();
    CURL* curl = curl_easy_init();
    if (!curl)
        return result;
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A page asked for over TLS must not come from a plain-text hop.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, IsHttps(url) ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // A silent server must not hold the worker for ever.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 600L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendUpdateChunk);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AbortWhenStopped);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stop);

    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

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
