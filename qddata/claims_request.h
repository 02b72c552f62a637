#pragma once
// The claims request: every Submit ID of select.txt becomes a claim page in
// the scrambled claim file esclaim.txt and a line of report.zlt, and is
// marked sent in the practice database once its bytes are in the file. The
// claim file is handed over as ecsfile.txt, report.zlt closed before, and
// only then is the command taken (takeCommand).

#include "qddata/extractor_context.h"

#include <functional>

namespace qddata {

// False when the request could not hand over every selected claim; what
// failed is then said on the console and recorded in the context.
bool runClaimsRequest(const ExtractorContext& context, const std::function<void()>& takeCommand);

} // namespace qddata
