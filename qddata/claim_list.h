#pragma once
// The claim list: the claims of the practice database that are ready to be
// sent, one line each (submitted date, claim text, status and Submit ID,
// separated by tabs, ended by CR LF), for the front end to show.

#include "qddata/practice_database.h"

#include <QIODevice>

namespace qddata {

// "r" / "R" lists claims, "p" / "P" claims and pre-treatment estimates.
bool listsPreEstimates(char action);

// Writes the list lines into `out`; throws DatabaseError, leaving the lines
// written so far.
void writeClaimList(PracticeDatabase& db, QIODevice& out, char action);

} // namespace qddata
