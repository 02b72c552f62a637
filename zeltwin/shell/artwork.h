#pragma once
// The program's pictures, drawn at run time so that no image files need to
// ship: the logo of the main window, the Prepare Claims picture, the splash
// picture and the toolbar images.

#include <QIcon>
#include <QPixmap>

namespace zeltwin::artwork {

QPixmap logo();
QPixmap preparePicture();
QPixmap splashPicture();

// Toolbar images by button key ("SendClaims", "SendStatements", "Hangup",
// "Done"); an unknown key gives an empty icon.
QIcon toolbarIcon(const QString& key);

// The program's icon, on its windows and in the desktop menu.
QIcon programIcon();

} // namespace zeltwin::artwork
