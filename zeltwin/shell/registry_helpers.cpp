/*
 * Thin string-value helpers over platform::RegistryStore. Each of the three operations has one
 * overload that takes a store and one that opens the current user's store for the call and
 * forwards to the first. Reads are limited by a 1024-byte buffer measured in ANSI bytes, and a
 * blank write deletes the value.
 */
#include "registry_helpers.h"

#include "platform/ansi_text.h"
#include "platform/basic_runtime.h"

namespace zeltwin {

namespace {
constexpr qsizetype kReadBufferBytes = 1024;
}

int CreateRegistryKey(platform::RegistryStore& store, const QString& keyPath, std::uint32_t hive)
{
    return int(store.createKey(keyPath, hive));
}

QString RegRead(const platform::RegistryStore& store, const QString& keyPath, const QString& valueName,
                std::uint32_t hive)
{
    const auto value = store.readValue(keyPath, valueName, hive);
    // A missing key or value gives the empty text, the same as an empty stored value.
    if (!value) return {};
    // The value and its terminating zero must fit the read buffer.
    if (platform::toAnsi(*value).size() + 1 > kReadBufferBytes) return {};
    // Example: 1023 ANSI bytes plus the zero make 1024 and are returned; 1024 bytes would need
    // 1025 and give the empty text.
    return *value;
}

bool RegWrite(platform::RegistryStore& store, const QString& keyPath, const QString& valueName,
              const QString& value, std::uint32_t hive)
{
    // Trim only decides blankness; a non-blank text is written with its own leading and trailing
    // blanks.
    if (platform::basic::Trim(value).isEmpty()) return store.deleteValue(keyPath, valueName, hive);
    return store.writeValue(keyPath, valueName, value, hive);
}

QString RegRead(const QString& keyPath, const QString& valueName, std::uint32_t hive)
{
    return RegRead(platform::RegistryStore::forCurrentUser(), keyPath, valueName, hive);
}

bool RegWrite(const QString& keyPath, const QString& valueName, const QString& value, std::uint32_t hive)
{
    // Writing needs a mutable store, so a local one is made and passed to the store overload
    // above.
    auto store = platform::RegistryStore::forCurrentUser();
    return RegWrite(store, keyPath, valueName, value, hive);
}

int CreateRegistryKey(const QString& keyPath, std::uint32_t hive)
{
    auto store = platform::RegistryStore::forCurrentUser();
    return CreateRegistryKey(store, keyPath, hive);
}

} // namespace zeltwin
