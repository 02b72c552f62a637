/*
 * Reads a data source's user and password from the driver manager's odbc.ini settings, and quotes
 * values for a connection string.
 */
#include "data_source_login.h"

#include <QByteArray>
#include <odbcinst.h>

namespace qddata {

namespace {

QString setting(const QByteArray& dataSource, const char* const* keys)
{
    // The key list ends at a null pointer. Keys are tried in order and the first non-empty value
    // wins, trimmed; when none has one, the result is an empty string.
    for (; *keys; ++keys) {
        char value[1024] = {};
        const int length = SQLGetPrivateProfileString(dataSource.constData(), *keys, "", value,
                                                      static_cast<int>(sizeof value), "odbc.ini");
        if (length > 0 && value[0] != '\0') return QString::fromUtf8(value).trimmed();
    }
    return {};
}

} // namespace

DataSourceLogin loginOf(const QString& dataSource)
{
    static const char* const userKeys[] = {"UID", "User", "Username", nullptr};
    static const char* const passwordKeys[] = {"PWD", "Password", nullptr};
    const QByteArray name = dataSource.toUtf8();
    return {setting(name, userKeys), setting(name, passwordKeys)};
}

QString connectionValue(const QString& value)
{
    // For example, "pa;ss" becomes "{pa;ss}" and "a}b" becomes "{a}}b}". " x" is braced too,
    // because leading or trailing spaces make it differ from its trimmed form.
    const bool plain = !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{'))
                       && !value.contains(QLatin1Char('}')) && value == value.trimmed();
    if (plain) return value;
    QString braced = value;
    braced.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + braced + QLatin1Char('}');
}

} // namespace qddata
