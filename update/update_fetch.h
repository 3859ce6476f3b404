#pragma once

// Fetching the update page over HTTP(S) with libcurl.

#include <functional>
#include <string>

// The host the update page is published on; the page is "/update/index.html" there.
constexpr char kUpdateHost[] = "update.quobin.invalid";

// The address of the update page, empty when the check is off:
//   QUOBIN_UPDATE_URL set   -> its value; "" or "off" turns the check off (tests and benchmarks
//                              set it, so that they reach no outside host);
//   otherwise               -> "https://" kUpdateHost "/update/index.html".
std::string UpdatePageUrl();

// UTF-8 to the ANSI code page (GBK). Throws std::runtime_error("Invalid UTF-8 sequence.") for
// text that is not UTF-8.
std::string Utf8ToAnsiChecked(const std::string& text);

enum class UpdatePageStatus {
    kPage,   // a complete 2xx answer with a body
    kRetry,  // nothing usable for now: no connection, TLS failure, time-out, cut-off or empty
             // answer, a server error; worth asking again later
    kNoPage, // a definite answer that holds no page: a client error (404...), an answer over
             // kMaxUpdatePageBytes or one that is not UTF-8 text, a redirect that is refused
};

struct UpdatePage {
    UpdatePageStatus status = UpdatePageStatus::kRetry;
    std::string text; // the body in the ANSI code page, for kPage
};

// One GET of url (http or https only), with libcurl loaded and set up on the first (no page
// without it). Redirects are followed, from an https address to https
// addresses only. `stop`, when given, is polled during the transfer; once it returns true the
// transfer is abandoned (kRetry). caFile, when given, holds the certificates to trust instead of
// the system's.
UpdatePage FetchUpdatePage(const std::string& url, const std::function<bool()>& stop = {},
                           const std::string& caFile = {});
