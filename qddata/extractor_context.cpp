#include "extractor_context.h"

#include "platform/prompter.h"

namespace qddata {

void ExtractorContext::say(const QString& line) const
{
    console << line.toLocal8Bit().constData() << '\n' << std::flush;
}

void ExtractorContext::fail(const QString& line) const
{
    say(line);
    failures->append(line);
}

void ExtractorContext::showError(const DatabaseError& error) const
{
    prompter.message(error.boxText(), platform::Buttons::Ok, platform::Icon::None, error.source());
}

} // namespace qddata
