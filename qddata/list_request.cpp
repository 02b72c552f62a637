#include "list_request.h"

#include "qddata/claim_list.h"

#include <QFile>

namespace qddata {

using namespace markers;

void runListRequest(const ExtractorContext& context, char action, const std::function<void()>& beforeHandOver)
{
    context.say(QStringLiteral("Get list of claims"));
    const MarkerFolder& folder = context.folder;
    folder.remove(kList);
    folder.remove(kListWorking);
    QFile out(folder.pathFor(kListWorking));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;

    PracticeDatabase db;
    try {
        db.open(context.connectionString);
        writeClaimList(db, out, action);
    } catch (const DatabaseError& error) {
        context.showError(error);
        return;
    }
    const bool written = out.flush() && out.error() == QFileDevice::NoError;
    out.close();
    if (!written) {
        context.say(QStringLiteral("Unable to write batchtmp.txt: ") + out.errorString());
        return;
    }
    beforeHandOver();
    if (folder.rename(kListWorking, kList))
        context.say(QStringLiteral("List of Claims retrieved"));
    else
        context.say(QStringLiteral("Unable to Rename Temporary List of Claims"));
    db.close();
}

} // namespace qddata
