#include "editor/core/reference_page.h"

#include "base/text_util.h"

#include <cstdio>

std::string FunctionPageHtml() {
    // Description and example side by side, as the pane beneath the editor is wide and low;
    // the copy button keeps its caption on one line. The anchors keep their white space so
    // that examples keep their indentation, on screen and when copied.
    return R"page(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN" "http://www.w3.org/TR/html4/loose.dtd">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<style type="text/css">
#desc, #demoText { white-space: pre-wrap; }
</style>
<script type="text/javascript">
function getDemo(element) {
    var range = document.createRange();
    range.selectNodeContents(element);
    element.scrollIntoView();
    var selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    window.quobin.postMessage("copy");
    selection.collapseToEnd();
}
</script>
</head>
<body leftmargin="0" topmargin="0" style="margin:0">
<div style="font-size:13px; margin:5px">
<table border="0" bgcolor="#333333" cellspacing="1" width="100%" style="font-size:12px; table-layout:fixed">
<tr height="25">
<td bgcolor="#c8e2ff" align="center">方法介绍</td>
<td bgcolor="#ffc8c1" align="center">方法例子</td>
</tr>
<tr>
<td align="left" valign="top" bgcolor="#eeeeee" style="padding:5px"><a id="desc" target="_blank" style="display:block; font-size:13px"></a></td>
<td align="left" valign="top" bgcolor="#eeeeee" style="padding:5px"><button id="btncopy" style="font-size:13px; white-space:nowrap; float:right; margin-left:5px" onclick="getDemo(document.getElementById('demoText'))">复制代码</button><a id="demoText" target="_blank" style="display:block; font-size:13px"></a></td>
</tr>
</table>
</div>
</body>
</html>
)page";
}

std::string FunctionTextToHtml(std::string_view text) {
    std::string html;
    html.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n')
                break;
            html += c;
            break;
        case '\n':
            html += "<br>";
            break;
        default:
            html += c;
        }
    }
    return html;
}

std::string SetElementHtmlScript(std::string_view id, std::string_view html) {
    return "(function(){var e=document.getElementById(" + JsonStringLiteral(id) +
           ");if(!e)return 0;e.innerHTML=" + JsonStringLiteral(html) + ";return 1;})()";
}

std::string GetElementHtmlScript(std::string_view id) {
    return "(function(){var e=document.getElementById(" + JsonStringLiteral(id) +
           ");return e?e.innerHTML:\"\";})()";
}
