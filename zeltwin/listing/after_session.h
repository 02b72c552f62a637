#pragma once
// The send procedure's step after the host session: the upload file is
// removed, the listing of what was sent is printed (after a good upload,
// or always when unattended), and the claim or statement file is emptied
// or deleted as the settings ask, so the same batch is not sent twice.

#include "listing_services.h"
#include "zeltwin/claimfile/clearing.h"
#include "zeltwin/shell/send_result.h"

namespace zeltwin::listing {

// `mode` is the send's mode: "SEND" (empty counts as "SEND"), "SENDSTATE"
// or "GET"; `batch` is what the send prepared, `outcome` how its session
// ended. Answers false when the send must be left at once because the main
// window is closing; true when the send goes on (to its report printing and
// its finish).
bool AfterSession(const ListingServices& s, const QString& mode, const PreparedBatch& batch,
                  const SessionOutcome& outcome);

// What a clearing of the sent part did, in words for the terminal: what
// was cleared and what was kept. Empty when nothing was waiting.
QString clearingText(const Clearing& clearing, bool statements);

// Finishes a clearing recorded earlier (claims, or statements) and says in
// the terminal what became of it.
void finishRecordedClearing(const ListingServices& s, bool statements);

} // namespace zeltwin::listing
