#pragma once
// Where the practice software keeps its data files: the value "PATH" of its
// key in the current user's registry.

#include "platform/registry_store.h"

#include <QString>
#include <optional>

namespace flat {

inline const QString kDentrixKey = QStringLiteral("SOFTWARE\\Dentrix Dental Systems, Inc.\\Dentrix\\General");
inline const QString kEasyDentalKey = QStringLiteral("SOFTWARE\\Easy Dental Systems, Inc.\\Easy Dental\\General");

// 0 with `path` set to the key's "PATH" value, -1 (and `path` unchanged)
// when the key or the value is missing or longer than the old 1024-byte
// buffer could take.
int get_dentrix_path(const platform::RegistryStore& registry, QString& path);
int get_easy_dental_path(const platform::RegistryStore& registry, QString& path);

// The data folder, ending with a separator so a file name can follow:
// Easy Dental's alone when `easyDentalOnly`, else Dentrix's and then Easy
// Dental's. nullopt when no key gives one.
std::optional<QString> findDataFolder(const platform::RegistryStore& registry, bool easyDentalOnly);

} // namespace flat
