#include "text_rules.h"

namespace flat {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equalIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && startsWithIgnoringCase(a, b);
}

bool startsWithIgnoringCase(QByteArrayView text, QByteArrayView prefix)
{
    if (text.size() < prefix.size()) return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (lowerAscii(text[i]) != lowerAscii(prefix[i])) return false;
    return true;
}

namespace {

void blankBreaks(char* c, char* end)
{
    for (; c != end; ++c)
        if (*c == '\t' || *c == '\r' || *c == '\n') *c = ' ';
}

} // namespace

QByteArray withBlanksForBreaks(QByteArray text)
{
    blankBreaks(text.begin(), text.end());
    return text;
}

void appendWithBlanksForBreaks(QByteArray& out, QByteArrayView text)
{
    const qsizetype start = out.size();
    out.append(text);
    blankBreaks(out.begin() + start, out.end());
}

} // namespace flat
