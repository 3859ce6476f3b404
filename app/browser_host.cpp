// The browser host of the program's own pages.

#include "app/browser_host.h"

#include <json/json.h>
#include <wx/webview.h>

#include "app/core/shell_util.h"
#include "app/core/text_util.h"

namespace {

bool IsOpenableUrl(const std::string& url) {
    return StrStartsWith(url, "http://") || StrStartsWith(url, "https://") ||
           StrStartsWith(url, "mailto:");
}

// No scroll bars on the program's pages; run once the document is there.
constexpr char kNoScrollBarsScript[] = "document.documentElement.style.overflow='hidden';"
                                       "if(document.body)document.body.style.overflow='hidden';";

} // namespace

long CImpIDispatch::GetIDOfName(const std::string& name) {
    if (name == "JumpUrl")
        return kIdJumpUrl;
    if (name == "xxyyzz")
        return kIdWibble;
    return kUnknownName;
}

bool CImpIDispatch::InvokeJumpUrl(const std::string& arguments) {
    Json::Value args;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        if (!reader->parse(arguments.data(), arguments.data() + arguments.size(), &args, &errors))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    if (!args.isArray() || args.size() != 1 || !args[0].isString())
        return false;
    std::string url = args[0].asString();
    if (!IsOpenableUrl(url))
        return false;
    OpenUrlInBrowser(url);
    return true;
}

const char* CImpIDispatch::HandlerName() {
    return "quobinExternal";
}

std::string CImpIDispatch::ExternalScript() {
    // A proxy, so that an unknown member is an error as with the host's own object, not undefined.
    return std::string("(function(){"
                       "var post=function(a){try{window.webkit.messageHandlers.") +
           HandlerName() +
           ".postMessage(JSON.stringify(a));}catch(e){}};"
           "var members={"
           "xxyyzz:function(){return 'Wibble';},"
           "JumpUrl:function(){return function(){"
           "if(arguments.length!==1||typeof arguments[0]!=='string')"
           "throw new Error('Not implemented');"
           "post([arguments[0]]);};}};"
           "var external=new Proxy({},{get:function(t,name){"
           "if(typeof name!=='string')return undefined;"
           "if(Object.prototype.hasOwnProperty.call(members,name))return members[name]();"
           "throw new TypeError('Unknown name: '+name);},"
           "has:function(t,name){return Object.prototype.hasOwnProperty.call(members,name);}});"
           "try{Object.defineProperty(window,'external',{value:external,configurable:true});}"
           "catch(e){}})();";
}

bool InstallBrowserHost(wxWebView* view) {
    view->EnableContextMenu(false);
    view->EnableAccessToDevTools(false);
    view->AddUserScript(kNoScrollBarsScript, wxWEBVIEW_INJECT_AT_DOCUMENT_END);
    view->Bind(wxEVT_WEBVIEW_NEWWINDOW, [](wxWebViewEvent& event) {
        std::string url = event.GetURL().utf8_string();
        if (IsOpenableUrl(url))
            OpenUrlInBrowser(url);
    });
    if (!view->AddScriptMessageHandler(CImpIDispatch::HandlerName()))
        return false;
    view->AddUserScript(CImpIDispatch::ExternalScript(), wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    view->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, [](wxWebViewEvent& event) {
        // The view has this one handler (wx's WebKit back end leaves the handler's name empty).
        CImpIDispatch::InvokeJumpUrl(event.GetString().utf8_string());
    });
    return true;
}
