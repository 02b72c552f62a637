#pragma once
// Text in files, on the line and in the database is bytes in Windows-1252.
// These convert at the edges; every byte value survives the round trip
// (the five byte values Windows-1252 leaves undefined map to U+0081 etc.).

#include <QByteArray>
#include <QString>

namespace platform {

QString fromAnsi(QByteArrayView bytes);

// Characters outside Windows-1252 become '?'.
QByteArray toAnsi(QStringView text);

} // namespace platform
