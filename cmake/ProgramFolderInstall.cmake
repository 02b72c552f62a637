# The program folder: `cmake --install <build> --prefix <folder>` puts the
# four programs and what they need beside them into <folder>, and the menu
# entry "Zelt claims" with the programs' icons into the user's XDG data
# folder. Only files the suite ships are written: the practice's settings,
# backups, reports, printouts and marker files in the folder are left as
# they are.

install(TARGETS ZeltWin qddata qdecp flatextract RUNTIME DESTINATION . COMPONENT programs)
install(TARGETS qddata-boxes LIBRARY DESTINATION . COMPONENT programs)

# doscopy.bat is the practice's to adapt to its printer port: one the
# practice changed is never replaced. One that is still a version the suite
# shipped earlier is replaced by the current one (earlier versions did not
# write the .err note of a failed copy, so a failure counted as printed).
# Add the SHA-256 of the shipped file here whenever it changes.
set(ZELT_DOSCOPY_EARLIER
  4216bce13efff55bad6702a89bcfcceba5b2b1af51f657cb388846279740e5fc)
install(CODE "
  set(ZELT_SHIPPED_FILE \"${CMAKE_SOURCE_DIR}/zeltwin/listing/doscopy.bat\")
  set(ZELT_SHIPPED_EARLIER \"${ZELT_DOSCOPY_EARLIER}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/InstallUnlessPresent.cmake\")
" COMPONENT programs)

install(CODE "
  set(ZELT_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/zeltwin/zelt-claims.desktop.in\")
  set(ZELT_ICON_ZELTWIN \"${CMAKE_SOURCE_DIR}/zeltwin/shell/icons/zeltwin.png\")
  set(ZELT_ICON_QDECP \"${CMAKE_SOURCE_DIR}/qdecp/icons/qdecp.png\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake\")
" COMPONENT desktop)
