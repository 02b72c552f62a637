#pragma once
// Reads a zip archive back for the tests: entry names and contents.

#include <QByteArray>
#include <QString>
#include <map>

namespace send_test {

// Entry name -> contents; empty when the archive cannot be read.
std::map<QString, QByteArray> readZip(const QString& path);

} // namespace send_test
