// The browser host of the program's own pages.

#include "app/browser_host.h"

#include <cstdio>
#include <random>

#include <json/json.h>

#include "base/text_util.h"
#include "services/shell_util.h"
#include "platform/web_view.h"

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

bool CImpIDispatch::InvokeJumpUrl(const std::string& arguments, IDesktop& desktop) {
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
    desktop.OpenUrlInBrowser(url);
    return true;
}

const char* CImpIDispatch::HandlerName() {
    return "quobinExternal";
}

std::string CImpIDispatch::ExternalScript(const std::string& key) {
    // Everything the page could replace is taken at document start, before the page's own script
    // runs: the handler, JSON, Reflect, and the getters of the user's activation. An address is
    // posted only while the page has the user's activation (a click or key of the user, which
    // script cannot make), marked with the key, which the page cannot read from here.
    // A proxy, so that an unknown member is an error as with the host's own object, not undefined.
    return std::string("(function(){"
                       "var key='") +
           key + "',handler=window.webkit.messageHandlers." + HandlerName() +
           ",send=handler.postMessage,apply=Reflect.apply,stringify=JSON.stringify,"
           "nav=navigator,has=Object.prototype.hasOwnProperty,"
           "ua=Object.getOwnPropertyDescriptor(Navigator.prototype,'userActivation'),"
           "active=window.UserActivation&&"
           "Object.getOwnPropertyDescriptor(UserActivation.prototype,'isActive');"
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
           "if(typeof url==='string'&&url)jump(new URL(url,location.href).href);return null;}});}"
           "catch(e){}"
           "document.addEventListener('click',function(e){"
           "var a=e.target&&e.target.closest&&e.target.closest('a[target]');"
           "if(!a||!a.href||['','_self','_top','_parent'].indexOf(a.target)>=0)return;"
           "e.preventDefault();jump(a.href);},true);"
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

bool InstallBrowserHost(wxWebView* view, IDesktop& desktop) {
    view->EnableContextMenu(false);
    view->EnableAccessToDevTools(false);
    view->AddUserScript(kNoScrollBarsScript, wxWEBVIEW_INJECT_AT_DOCUMENT_END);
    view->Bind(web_view::NewWindow(), [&desktop](wxWebViewEvent& event) {
        std::string url = event.GetURL().utf8_string();
        if (IsOpenableUrl(url))
            desktop.OpenUrlInBrowser(url);
    });
    if (!view->AddScriptMessageHandler(CImpIDispatch::HandlerName()))
        return false;
    std::string key = NewPageKey();
    view->AddUserScript(CImpIDispatch::ExternalScript(key), wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    view->Bind(web_view::ScriptMessageReceived(), [key, &desktop](wxWebViewEvent& event) {
        // The view has this one handler (wx's WebKit back end leaves the handler's name empty).
        // Only what came through window.external in answer to the user carries the key.
        std::string message = event.GetString().utf8_string();
        if (message.size() > key.size() && message.compare(0, key.size(), key) == 0 &&
            message[key.size()] == ':')
            CImpIDispatch::InvokeJumpUrl(message.substr(key.size() + 1), desktop);
    });
    return true;
}
