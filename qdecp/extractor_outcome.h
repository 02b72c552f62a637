#pragma once
// What the extractor says about the request it answered (outcome.txt in
// the working folder), read and put into words for the user.

#include "common/request_outcome.h"
#include "qdecp/front_end_state.h"

#include <QString>
#include <optional>

namespace qdecp {

// The outcome lying in the working folder, when there is a whole one.
std::optional<common::RequestOutcome> readOutcome(const FrontEndState& state);

// The extractor that answered, by its own word.
QString answeringProgram(const common::RequestOutcome& outcome);

// A message: `heading`, then every failure and note of the outcome, one a
// paragraph, then `closing` when given.
QString outcomeMessage(const QString& heading, const common::RequestOutcome& outcome,
                       const QString& closing = QString());

// The status line's short form: the first failure, else the first note,
// cut to a length the status line shows whole.
QString firstReason(const common::RequestOutcome& outcome);

} // namespace qdecp
