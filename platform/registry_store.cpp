/*
 * Maps registry keys onto sections of one INI file. sectionFor turns a hive handle and a key path
 * into a section name such as "HKEY_CURRENT_USER\Software\Connex". Every public method goes
 * through sectionFor before it asks file_ to test, find, write or remove an entry. Value names
 * pass through entryName, and texts pass through protectedValue before writing, so the INI layer
 * gives back what was stored. Creating a key or writing a value makes the file's folder first,
 * since neither the folder nor the file need exist yet.
 */
#include "registry_store.h"

#include <QDir>
#include <QFileInfo>

namespace platform {
namespace {

// The name under which a key's default (unnamed) value is kept.
const QString kDefaultValueName = QStringLiteral("@");

// An empty name becomes "@", so readValue, writeValue and deleteValue all address the same entry
// for a key's default value.
QString entryName(const QString& name) { return name.isEmpty() ? kDefaultValueName : name; }

// The INI layer trims values and drops one pair of enclosing quotes; a text
// that would lose something that way is stored inside quotes.
QString protectedValue(const QString& text)
{
    // An empty text has nothing to trim or unquote, and front() and back() below need at least one
    // character.
    if (text.isEmpty()) return text;
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    const auto quote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
    // For " a" (leading blank) the result is "\" a\""; for "'x'" (the same quote at both ends) it
    // is "\"'x'\"", so the layer drops only the added pair; a lone `"` has size 1 and is stored as
    // it is.
    const bool needsQuotes = blank(text.front()) || blank(text.back()) ||
                             (text.size() >= 2 && quote(text.front()) && text.back() == text.front());
    return needsQuotes ? QLatin1Char('"') + text + QLatin1Char('"') : text;
}

} // namespace

std::optional<QString> hiveName(std::uint32_t hive)
{
    // The enum's underlying type is uint32, so any handle may be cast; one that matches none of
    // the four cases falls through to nullopt.
    switch (static_cast<RegistryHive>(hive)) {
    case RegistryHive::ClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
    case RegistryHive::CurrentUser: return QStringLiteral("HKEY_CURRENT_USER");
    case RegistryHive::LocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case RegistryHive::Users: return QStringLiteral("HKEY_USERS");
    }
    return std::nullopt;
}

QString RegistryStore::defaultFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or empty XDG_CONFIG_HOME falls back to home/.config; with XDG_CONFIG_HOME=/tmp/t
    // the file lands under /tmp/t.
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/ZeltWin/registry.ini");
}

RegistryStore RegistryStore::forCurrentUser() { return RegistryStore(defaultFilePath()); }

RegistryStore::RegistryStore(QString filePath) : file_(std::move(filePath)) {}

std::optional<QString> RegistryStore::sectionFor(const QString& keyPath, std::uint32_t hive) const
{
    const auto root = hiveName(hive);
    if (!root) return std::nullopt;
    QString path = keyPath;
    while (path.startsWith(QLatin1Char('\\'))) path.remove(0, 1);
    while (path.endsWith(QLatin1Char('\\'))) path.chop(1);
    // After trimming, "\Software\Connex\" becomes "Software\Connex", while "A\\B" still holds an
    // empty part and is refused.
    if (path.isEmpty() || path.contains(QStringLiteral("\\\\"))) return std::nullopt;
    QString section = *root + QLatin1Char('\\') + path;
    // The prefixed name must also meet the INI document's own rule for section names.
    if (!IniDocument::isValidSectionName(section)) return std::nullopt;
    return section;
}

RegistryStore::Disposition RegistryStore::createKey(const QString& keyPath, std::uint32_t hive)
{
    const auto section = sectionFor(keyPath, hive);
    if (!section) return Disposition::Failed;
    // An existing section is reported without touching the file.
    if (file_.hasSection(*section)) return Disposition::OpenedExisting;
    // The result of mkpath is not checked here; only ensureSection's result decides between
    // CreatedNew and Failed.
    QDir().mkpath(QFileInfo(file_.path()).path());
    return file_.ensureSection(*section) ? Disposition::CreatedNew : Disposition::Failed;
}

bool RegistryStore::keyExists(const QString& keyPath, std::uint32_t hive) const
{
    const auto section = sectionFor(keyPath, hive);
    return section && file_.hasSection(*section);
}

std::optional<QString> RegistryStore::readValue(const QString& keyPath, const QString& name,
                                                std::uint32_t hive) const
{
    const auto section = sectionFor(keyPath, hive);
    if (!section) return std::nullopt;
    // Only looks up; a missing key or value is not created.
    return file_.find(*section, entryName(name));
}

bool RegistryStore::writeValue(const QString& keyPath, const QString& name, const QString& text,
                               std::uint32_t hive)
{
    const auto section = sectionFor(keyPath, hive);
    // A name that trimmed() would change, with surrounding blanks or line breaks, is refused here.
    if (!section || name.trimmed() != name) return false;
    QDir().mkpath(QFileInfo(file_.path()).path());
    return file_.writeString(*section, entryName(name), protectedValue(text));
}

bool RegistryStore::deleteValue(const QString& keyPath, const QString& name, std::uint32_t hive)
{
    const auto section = sectionFor(keyPath, hive);
    // False for a path that maps to no section, else whatever removeKey reports.
    return section && file_.removeKey(*section, entryName(name));
}

} // namespace platform
