/*
 * Gives the Backup folder: the program-wide value when it is set, else Backup under the program
 * folder.
 */
#include "listing_services.h"

namespace zeltwin::listing {

QString ListingServices::backupFolder() const
{
    return state.BackupFolder.isEmpty() ? programFolder.existing(QStringLiteral("Backup")) : state.BackupFolder;
}

} // namespace zeltwin::listing
