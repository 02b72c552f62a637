/*
 * Answers an r or p request. It deletes any old batch.txt and batchtmp.txt, writes the list from
 * the database into batchtmp.txt, and checks the write. Then it runs beforeHandOver, closes the
 * database, announces outcome.txt and renames batchtmp.txt to batch.txt. A database or write
 * failure deletes batchtmp.txt; every failure is recorded through fail.
 */
#include "list_request.h"

#include "platform/system_error.h"
#include "qddata/claim_list.h"

#include <QFile>

namespace qddata {

using namespace markers;

bool runListRequest(const ExtractorContext& context, char action, const std::function<void()>& beforeHandOver)
{
    context.say(QStringLiteral("Get list of claims"));
    const MarkerFolder& folder = context.folder;
    // Deleting batch.txt first keeps a list from an earlier request from being read as this
    // request's answer.
    folder.remove(kList);
    folder.remove(kListWorking);
    QFile out(folder.pathFor(kListWorking));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        context.fail(QStringLiteral("Unable to create batchtmp.txt: ") + out.errorString());
        return false;
    }

    PracticeDatabase db;
    try {
        db.open(context.dataSource);
        writeClaimList(db, out, action);
    } catch (const DatabaseError& error) {
        // A list cut short is no list: nothing is left behind.
        out.close();
        folder.remove(kListWorking);
        context.fail(QStringLiteral("Unable to get the list of claims: ") + error.description());
        context.showError(error);
        return false;
    }
    // QFile::close returns nothing, so a buffered write that fails is caught here, while the file
    // is still open.
    const bool written = out.flush() && out.error() == QFileDevice::NoError;
    out.close();
    if (!written) {
        folder.remove(kListWorking);
        context.fail(QStringLiteral("Unable to write batchtmp.txt: ") + out.errorString());
        return false;
    }
    beforeHandOver();
    db.close();
    // outcome.txt is in place before batch.txt appears, so a reader that finds the list also finds
    // its outcome.
    context.announceAnswer(kList);
    if (const auto error = folder.rename(kListWorking, kList)) {
        context.answerNotGiven();
        context.sayFailure(QStringLiteral("Unable to Rename Temporary List of Claims"));
        context.fail(QStringLiteral("batchtmp.txt could not be renamed to batch.txt: ")
                     + platform::systemErrorText(*error));
        return false;
    }
    context.say(QStringLiteral("List of Claims retrieved"));
    return true;
}

} // namespace qddata
