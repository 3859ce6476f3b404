#pragma once

// Hosting the update notice's HTML in a wxWebView: no context menu, no border, no scroll bars,
// and a `window.external` object for the page's script with the members "xxyyzz" (a property
// reading "Wibble") and "JumpUrl" (opens a URL in the user's browser). Asking `window.external`
// for any other member fails, as asking the host for an unknown name does.
//
// Only the notice has `window.external`: the page the view shows from its HTML (address
// "about:blank"), in its top frame. Links, new windows and JumpUrl open an address in the user's
// browser only in answer to the user's click (or key) in the page, and only an address the
// notice's signed HTML holds (NoticeAddresses); one a script made up opens nothing. The view
// itself never leaves the notice: its holder vetoes every navigation but its own loads.

#include <set>
#include <string>

class wxWebView;

// The `window.external` object. Script reaches it through a script message handler; the page's
// side is the script ExternalScript() defines in every page.
class IDesktop;

class CImpIDispatch {
public:
    static constexpr long kIdWibble = 12345;  // "xxyyzz"
    static constexpr long kIdJumpUrl = 12346; // "JumpUrl"
    static constexpr long kUnknownName = -1;

    // The member's id, kUnknownName for a name not offered.
    static long GetIDOfName(const std::string& name);
    // A JumpUrl call from script: `arguments` is the JSON array of the call's arguments. Opens the
    // URL when there is exactly one argument, a string holding an http, https or mailto URL that
    // is one of `addresses`. False (nothing opened) otherwise, as E_NOTIMPL.
    static bool InvokeJumpUrl(const std::string& arguments, const std::set<std::string>& addresses,
                              IDesktop& desktop);

    // The name of the script message handler the page's object posts to.
    static const char* HandlerName();
    // The script that defines window.external in a page; its calls reach the host marked with
    // key, which the page's own script cannot learn.
    static std::string ExternalScript(const std::string& key);
};

// Sets the view up as the notice's host: no context menu, window.external, pages without scroll
// bars, and links and new windows opened in the user's browser when the user asks and the
// address is one of `addresses`. False when the view cannot carry the script bridge (the page
// then has no window.external).
bool InstallBrowserHost(wxWebView* view, IDesktop& desktop, std::set<std::string> addresses);
