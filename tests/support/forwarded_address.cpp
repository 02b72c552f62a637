/*
 * Reads a local forwarding page and extracts both addresses it sends the browser to, decoding each
 * the way a browser would. An unreadable page gives two empty strings. A form that is absent
 * leaves its field empty.
 */
#include "forwarded_address.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QUrl>

namespace testing_support {

ForwardedAddress readForwardingPage(const QString& pageUrl)
{
    QFile page(QUrl(pageUrl).toLocalFile());
    if (!page.open(QIODevice::ReadOnly)) return {};
    const QString html = QString::fromUtf8(page.readAll());
    ForwardedAddress found;
    const auto refresh = QRegularExpression(R"re(http-equiv="refresh" content="0; url=([^"]*)")re").match(html);
    // The captured URL is still HTML text, so entities such as &amp; are turned back into plain
    // characters.
    if (refresh.hasMatch()) found.refresh = QTextDocumentFragment::fromHtml(refresh.captured(1)).toPlainText();
    const auto script = QRegularExpression(R"re(location\.replace\(("(?:[^"\\]|\\.)*")\))re").match(html);
    if (script.hasMatch()) {
        // The captured text is a quoted JSON string literal. Wrapping it in brackets gives a
        // one-element array that QJsonDocument can parse, which undoes escapes such as \" and \/.
        // An unparsable literal yields an empty array, and at(0) then gives an undefined value
        // with empty text.
        const QJsonDocument parsed = QJsonDocument::fromJson(("[" + script.captured(1) + "]").toUtf8());
        found.script = parsed.array().at(0).toString();
    }
    return found;
}

} // namespace testing_support
