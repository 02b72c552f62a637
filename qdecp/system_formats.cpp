/*
 * Formats dates and times with the system locale. For times it takes the long format and removes
 * each run of "t" zone letters together with the spaces before it, so "h:mm:ss AP t" becomes
 * "h:mm:ss AP".
 */
#include "system_formats.h"

#include <QLocale>
#include <QRegularExpression>

namespace qdecp {

QString systemShortDate(const QDate& date) { return QLocale::system().toString(date, QLocale::ShortFormat); }

QString systemTime(const QTime& time)
{
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*t+"));
    format.remove(zone);
    return QLocale::system().toString(time, format.trimmed());
}

} // namespace qdecp
