// The browser host of the program's own pages.

#include "app/browser_host.h"

#include <cstdio>
#include <memory>
#include <random>

#include <json/json.h>

#include "base/text_util.h"
#include "platform/web_view.h"
#include "services/shell_util.h"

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

bool CImpIDispatch::InvokeJumpUrl(const std::string& arguments,
                                  const std::set<std::string>& addresses, IDesktop& desktop) {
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
    if (!IsOpenableUrl(url) || !addresses.count(url))
        return false;
    desktop.OpenUrlInBrowser(url);
    return true;
}

const char* CImpIDispatch::HandlerName() {
    return "quobinExternal";
}

std::string CImpIDispatch::ExternalScript(const std::string& key) {
    // Only the notice, the top frame's "about:blank" page, gets the object. Everything the page
    // could replace is taken at document start, before the page's own script runs: the handler,
    // JSON, Reflect, and the getters of the user's activation and of an event's cancellation. An
    // address is posted as written, only while the page has the user's activation (a click or
    // key of the user, which script cannot make), marked with the key, which the page cannot
    // read from here; the host opens it only when the notice holds it. A proxy, so that an
    // unknown member is an error as with the host's own object, not undefined.
    return std::string("(function(){"
                       "if(window.top!==window||location.href!=='about:blank')return;"
                       "var key='") +
           key + "',handler=window.webkit.messageHandlers." + HandlerName() +
           ",send=handler.postMessage,apply=Reflect.apply,stringify=JSON.stringify,"
           "nav=navigator,has=Object.prototype.hasOwnProperty,"
           "ua=Object.getOwnPropertyDescriptor(Navigator.prototype,'userActivation'),"
           "active=window.UserActivation&&"
           "Object.getOwnPropertyDescriptor(UserActivation.prototype,'isActive'),"
           "prevented=Object.getOwnPropertyDescriptor(Event.prototype,'defaultPrevented').get,"
           "cancel=Event.prototype.preventDefault,closest=Element.prototype.closest,"
           "attribute=Element.prototype.getAttribute,trim=String.prototype.trim;"
           "var byUser=function(){try{return !!(ua&&active&&"
           "apply(active.get,apply(ua.get,nav,[]),[]));}catch(e){return false;}};"
           "var jump=function(url){if(!byUser())return;"
           "try{apply(send,handler,[key+':'+apply(stringify,JSON,[[url]])]);}catch(e){}};"
           "var members={"
           "xxyyzz:function(){return 'Wibble';},"
           "JumpUrl:function(){return function(){"
           "if(arguments.length!==1||typeof arguments[0]!=='string')"
           "throw new Error('Not implemented');"
           "jump(arguments[0]);};}};"
           "var external=new Proxy({},{get:function(t,name){"
           "if(typeof name!=='string')return undefined;"
           "if(apply(has,members,[name]))return members[name]();"
           "throw new TypeError('Unknown name: '+name);},"
           "has:function(t,name){return apply(has,members,[name]);}});"
           "try{Object.defineProperty(window,'external',{value:external,configurable:true});}"
           "catch(e){}"
           // New windows open in the user's browser, by the same road.
           "try{Object.defineProperty(window,'open',{value:function(url){"
           "if(typeof url==='string'&&url)jump(url);return null;}});}"
           "catch(e){}"
           // A link the page did not handle itself opens there too; the view never follows it.
           "window.addEventListener('click',function(e){"
           "try{if(apply(prevented,e,[]))return;"
           "var a=e.target&&apply(closest,e.target,['a[href]']);"
           "if(!a)return;"
           "var href=apply(trim,apply(attribute,a,['href']),[]);"
           "if(!/^(https?:|mailto:)/.test(href))return;"
           "apply(cancel,e,[]);jump(href);}catch(x){}},false);"
           "})();";
}

// A new key for each view: 128 random bits as hex.
static std::string NewPageKey() {
    std::random_device random;
    std::string key;
    for (int i = 0; i < 4; ++i) {
        char word[9];
        std::snprintf(word, sizeof word, "%08x", static_cast<unsigned>(random()));
        key += word;
    }
    return key;
}

bool InstallBrowserHost(wxWebView* view, IDesktop& desktop, std::set<std::string> addresses) {
    auto held = std::make_shared<const std::set<std::string>>(std::move(addresses));
    view->EnableContextMenu(false);
    view->EnableAccessToDevTools(false);
    view->AddUserScript(kNoScrollBarsScript, wxWEBVIEW_INJECT_AT_DOCUMENT_END);
    view->Bind(web_view::NewWindow(), [&desktop, held](wxWebViewEvent& event) {
        std::string url = event.GetURL().utf8_string();
        if (IsOpenableUrl(url) && held->count(url))
            desktop.OpenUrlInBrowser(url);
    });
    if (!view->AddScriptMessageHandler(CImpIDispatch::HandlerName()))
        return false;
    std::string key = NewPageKey();
    view->AddUserScript(CImpIDispatch::ExternalScript(key), wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    view->Bind(web_view::ScriptMessageReceived(), [key, &desktop, held](wxWebViewEvent& event) {
        // The view has this one handler (wx's WebKit back end leaves the handler's name empty).
        // Only what came through window.external in answer to the user carries the key.
        std::string message = event.GetString().utf8_string();
        if (message.size() > key.size() && message.compare(0, key.size(), key) == 0 &&
            message[key.size()] == ':')
            CImpIDispatch::InvokeJumpUrl(message.substr(key.size() + 1), *held, desktop);
    });
    return true;
}
