#include "data_folder.h"

#include "platform/program_folder.h"

namespace flat {
namespace {

// The old reader took at most 1024 bytes, terminator included.
constexpr qsizetype kMaxPathLength = 1023;

int readPath(const platform::RegistryStore& registry, const QString& key, QString& path)
{
    const auto value = registry.readValue(key, QStringLiteral("PATH"));
    if (!value || value->size() > kMaxPathLength) return -1;
    path = *value;
    return 0;
}

// A value without its final separator would glue the folder's last name to
// every file name; add it.
QString withFinalSeparator(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char(platform::kSeparator)))
        folder += QLatin1Char(platform::kSeparator);
    return folder;
}

} // namespace

int get_dentrix_path(const platform::RegistryStore& registry, QString& path) { return readPath(registry, kDentrixKey, path); }

int get_easy_dental_path(const platform::RegistryStore& registry, QString& path)
{
    return readPath(registry, kEasyDentalKey, path);
}

std::optional<QString> findDataFolder(const platform::RegistryStore& registry, bool easyDentalOnly)
{
    QString path;
    const bool found = easyDentalOnly ? get_easy_dental_path(registry, path) == 0
                                      : (get_dentrix_path(registry, path) == 0 ||
                                         get_easy_dental_path(registry, path) == 0);
    if (!found) return std::nullopt;
    return withFinalSeparator(path);
}

} // namespace flat
