#pragma once
// Text in files, on the line and in the database is bytes in Windows-1252.
// These convert at the edges; every byte value survives the round trip
// (the five byte values Windows-1252 leaves undefined map to U+0081 etc.).

#include <QByteArray>
#include <QString>

namespace platform {

QString fromAnsi(QByteArrayView bytes);
// The same into `into`, whose storage is reused (a reader of many lines
// then allocates nothing per line).
void fromAnsi(QByteArrayView bytes, QString& into);

// Characters outside Windows-1252 become '?'.
QByteArray toAnsi(QStringView text);
// The same appended to `into` (a writer of many lines then allocates
// nothing per value).
void appendAnsi(QByteArray& into, QStringView text);

// Whether every character of the text has a Windows-1252 byte, so that
// toAnsi loses nothing.
bool isAnsiText(QStringView text);

// The first character that has no Windows-1252 byte (a pair of surrogates
// counts as one character); empty when there is none.
QString firstNonAnsiCharacter(QStringView text);

// What a user is told when the field named `field` holds `character`,
// which the file it goes into cannot store.
QString cannotStoreMessage(const QString& field, const QString& character);

} // namespace platform
