/*
 * Writes a one-shot HTML page that redirects the browser to an address, names it by process id,
 * and deletes it once something has read it, or on destruction. write must come before
 * removeOnceRead: write opens the inotify watch that wasRead polls. Without a working watch,
 * removeOnceRead deletes the page at once.
 */
#include "forwarding_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <sys/inotify.h>
#include <unistd.h>

namespace zeltwin::app {

namespace {

// `text` as a script string literal that cannot end the script element.
QByteArray scriptString(const QString& text)
{
    QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    json = json.mid(1, json.size() - 2); // the one string inside [ ]
    return json.replace("<", "\\u003c");
}

} // namespace

QByteArray forwardingPageText(const QString& address)
{
    // HTML-escaped for the meta and href attributes, so quotes and ampersands in the address
    // cannot end them.
    const QByteArray attribute = address.toHtmlEscaped().toUtf8();
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
           "<meta name=\"referrer\" content=\"no-referrer\">\n"
           "<meta http-equiv=\"refresh\" content=\"0; url="
           + attribute + "\">\n<script>window.location.replace(" + scriptString(address)
           + ");</script>\n</head><body><a href=\"" + attribute + "\">Continue</a></body></html>\n";
}

ForwardingPage::ForwardingPage(const QString& folder)
{
    const QString where =
        folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : folder;
    // The process id in the name keeps two running copies from writing the same page.
    path_ = QDir(where).filePath(QStringLiteral("zeltwin-web-%1.html").arg(QCoreApplication::applicationPid()));
}

ForwardingPage::~ForwardingPage()
{
    if (watch_ >= 0) ::close(watch_);
    QFile::remove(path_);
}

platform::FileResult ForwardingPage::write(const QString& address)
{
    if (auto error = platform::writeWholeFile(path_, forwardingPageText(address), platform::NewFileAccess::OwnerOnly))
        return error;
    // Permissions are set again after the write, so a page that already existed also ends up
    // owner-only.
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // IN_CLOSE_NOWRITE fires when a reader closes the page; if no watch can be added, -1 makes
    // removeOnceRead delete without waiting.
    if (watch_ >= 0 && ::inotify_add_watch(watch_, QFile::encodeName(path_).constData(), IN_CLOSE_NOWRITE) < 0) {
        ::close(watch_);
        watch_ = -1;
    }
    return std::nullopt;
}

bool ForwardingPage::wasRead()
{
    if (read_ || watch_ < 0) return read_;
    alignas(inotify_event) char events[4096];
    while (::read(watch_, events, sizeof events) > 0) read_ = true;
    return read_;
}

void ForwardingPage::removeOnceRead(platform::Clock& clock, double seconds)
{
    // wasRead is polled until it is true or `seconds` have passed; the page is removed either way.
    if (watch_ >= 0) platform::waitUntil(clock, seconds, [this] { return wasRead(); }, 100);
    QFile::remove(path_);
}

} // namespace zeltwin::app
