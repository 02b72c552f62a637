# The program folder: `cmake --install <build> --prefix <folder>` puts the
# four programs and what they need beside them into <folder>, and the menu
# entry "Zelt claims" with the programs' icons into the user's XDG data
# folder. Only files the suite ships are written: the practice's settings,
# backups, reports, printouts and marker files in the folder are left as
# they are.

install(TARGETS ZeltWin qddata qdecp flatextract RUNTIME DESTINATION . COMPONENT programs)

# doscopy.bat is the practice's to adapt to its printer port: it is put in
# place once and never replaced afterwards.
install(CODE "
  set(ZELT_SHIPPED_FILE \"${CMAKE_SOURCE_DIR}/zeltwin/listing/doscopy.bat\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/InstallUnlessPresent.cmake\")
" COMPONENT programs)

install(CODE "
  set(ZELT_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/zeltwin/zelt-claims.desktop.in\")
  set(ZELT_ICON_ZELTWIN \"${CMAKE_SOURCE_DIR}/zeltwin/shell/icons/zeltwin.png\")
  set(ZELT_ICON_QDECP \"${CMAKE_SOURCE_DIR}/qdecp/icons/qdecp.png\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake\")
" COMPONENT desktop)
