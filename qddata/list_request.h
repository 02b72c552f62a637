#pragma once
// The claim-list request: the list is written as batchtmp.txt and handed
// over as batch.txt only when it is complete.

#include "qddata/extractor_context.h"

namespace qddata {

// `beforeHandOver` runs just before the rename (the run loop deletes the
// command file there, so that a command written after the hand-over is kept).
// False when no list was handed over; what failed is said and recorded.
bool runListRequest(const ExtractorContext& context, char action, const std::function<void()>& beforeHandOver);

} // namespace qddata
