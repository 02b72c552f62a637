#include "extractor_context.h"

#include "platform/prompter.h"

namespace qddata {

namespace {

void writeLine(std::ostream& stream, const QString& line)
{
    stream << line.toLocal8Bit().constData() << '\n' << std::flush;
}

} // namespace

void ExtractorContext::say(const QString& line) const
{
    writeLine(console, line);
}

void ExtractorContext::sayFailure(const QString& line) const
{
    say(line);
    failures->append(line);
}

void ExtractorContext::fail(const QString& line) const
{
    writeLine(*errors, line);
    failures->append(line);
}

void ExtractorContext::note(const QString& line) const
{
    writeLine(*errors, line);
    notes->append(line);
}

void ExtractorContext::tell(const QString& line) const
{
    writeLine(*errors, line);
}

void ExtractorContext::startRequest() const
{
    failures->clear();
    notes->clear();
}

void ExtractorContext::showError(const DatabaseError& error) const
{
    prompter.message(error.boxText(), platform::Buttons::Ok, platform::Icon::None, error.source());
}

} // namespace qddata
