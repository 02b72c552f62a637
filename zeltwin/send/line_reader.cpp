/*
 * Reads one line at a time and returns an empty string past the end.
 */
#include "line_reader.h"

#include "platform/text_lines.h"

namespace zeltwin {

QString LineReader::readLine() { return platform::readTextLine(device_).value_or(QString()); }

} // namespace zeltwin
