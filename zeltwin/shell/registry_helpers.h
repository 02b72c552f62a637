#pragma once
// The registry helpers of the program, over the file-backed registry store
// of the platform layer: string values only, the current user's hive unless
// another root is named. They raise nothing: a failure is the empty text,
// false or 0.

#include "platform/registry_store.h"

#include <QString>
#include <cstdint>

namespace zeltwin {

inline constexpr std::uint32_t kHkeyCurrentUser = std::uint32_t(platform::RegistryHive::CurrentUser);

// 1 when the key was created, 2 when it existed, 0 when it cannot be.
int CreateRegistryKey(platform::RegistryStore& store, const QString& keyPath,
                      std::uint32_t hive = kHkeyCurrentUser);

// The value's text; empty when the key or the value is missing, or when
// the text with its terminating zero would not fit 1024 bytes.
QString RegRead(const platform::RegistryStore& store, const QString& keyPath, const QString& valueName,
                std::uint32_t hive = kHkeyCurrentUser);

// Stores the text (untrimmed) as the value, creating the key when missing;
// a text of blanks only deletes the value instead. True on success; false
// also when a value to delete does not exist.
bool RegWrite(platform::RegistryStore& store, const QString& keyPath, const QString& valueName,
              const QString& value, std::uint32_t hive = kHkeyCurrentUser);

// The same over the current user's store.
QString RegRead(const QString& keyPath, const QString& valueName, std::uint32_t hive = kHkeyCurrentUser);
bool RegWrite(const QString& keyPath, const QString& valueName, const QString& value,
              std::uint32_t hive = kHkeyCurrentUser);
int CreateRegistryKey(const QString& keyPath, std::uint32_t hive = kHkeyCurrentUser);

} // namespace zeltwin
