#pragma once
// The current user's registry, kept in a file: `registry.ini` in the folder
// `ZeltWin` under the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config). Each key is one section named by its full path as the
// registry editor spells it, e.g.
//   [HKEY_CURRENT_USER\SOFTWARE\Dentrix Dental Systems, Inc.\Dentrix\General]
//   PATH=/srv/practice/data/
// Key paths and value names compare without regard to case. A user or an
// installer may edit the file by hand; tests move it with XDG_CONFIG_HOME.
// Only string values exist here.

#include "platform/ini_file.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace platform {

// The predefined roots, with the handle values callers pass around.
enum class RegistryHive : std::uint32_t {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
    Users = 0x80000003u,
};

// "HKEY_CURRENT_USER" and so on; nullopt for a value that names no root.
std::optional<QString> hiveName(std::uint32_t hive);

class RegistryStore {
public:
    // The store of the running user, at the place described above.
    static RegistryStore forCurrentUser();
    static QString defaultFilePath();

    explicit RegistryStore(QString filePath);
    const QString& filePath() const { return file_.path(); }

    // What creating a key found, as the system reports it.
    enum class Disposition { Failed = 0, CreatedNew = 1, OpenedExisting = 2 };

    // Creates the key (its section) when missing. The key path is relative
    // to the hive ("Software\Connex"); leading and trailing backslashes are
    // ignored, an empty path or one with empty parts fails.
    Disposition createKey(const QString& keyPath, std::uint32_t hive = std::uint32_t(RegistryHive::CurrentUser));

    bool keyExists(const QString& keyPath, std::uint32_t hive = std::uint32_t(RegistryHive::CurrentUser)) const;

    // The value's text exactly as written; nullopt when the key or the value
    // is missing. An empty name is the key's default value.
    std::optional<QString> readValue(const QString& keyPath, const QString& name,
                                     std::uint32_t hive = std::uint32_t(RegistryHive::CurrentUser)) const;

    // Stores the text as given (blanks kept), creating the key when missing.
    // False when the key path, the name or the text cannot be stored (a line
    // break, '=' in a name) or the file cannot be written.
    bool writeValue(const QString& keyPath, const QString& name, const QString& text,
                    std::uint32_t hive = std::uint32_t(RegistryHive::CurrentUser));

    // False when the value (or its key) does not exist.
    bool deleteValue(const QString& keyPath, const QString& name,
                     std::uint32_t hive = std::uint32_t(RegistryHive::CurrentUser));

    const QString& lastError() const { return file_.lastError(); }

private:
    std::optional<QString> sectionFor(const QString& keyPath, std::uint32_t hive) const;

    IniFile file_;
};

} // namespace platform
