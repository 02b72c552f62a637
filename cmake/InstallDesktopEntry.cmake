# Install-time step: the menu entry "Zelt claims", which starts
# `ZeltWin SHOW` in the program folder (CMAKE_INSTALL_PREFIX), and the
# icons of ZeltWin and QDECP, written into the user's XDG data folder
# ($XDG_DATA_HOME, else ~/.local/share).

if(DEFINED ENV{XDG_DATA_HOME} AND NOT "$ENV{XDG_DATA_HOME}" STREQUAL "")
  set(data_home "$ENV{XDG_DATA_HOME}")
elseif(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
  set(data_home "$ENV{HOME}/.local/share")
else()
  message(FATAL_ERROR "Neither XDG_DATA_HOME nor HOME is set: there is no place for the menu entry.")
endif()

get_filename_component(folder "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
if(folder MATCHES "[\n\r\t]")
  message(FATAL_ERROR "The program folder's name holds a line break or a tab; a menu entry cannot name it: ${folder}")
endif()

# Desktop entry values: a backslash is written doubled; inside the quoted
# program path of Exec, '"', '`', '$' and '\' are escaped once more, and a
# '%' is doubled so that it is not taken for a field code.
string(REPLACE "\\" "\\\\" path_value "${folder}")
set(exec_arg "${folder}/ZeltWin")
string(REPLACE "\\" "\\\\" exec_arg "${exec_arg}")
string(REPLACE "\"" "\\\"" exec_arg "${exec_arg}")
string(REPLACE "`" "\\`" exec_arg "${exec_arg}")
string(REPLACE "$" "\\$" exec_arg "${exec_arg}")
string(REPLACE "\\" "\\\\" exec_arg "${exec_arg}")
string(REPLACE "%" "%%" exec_arg "${exec_arg}")

set(ZELT_DESKTOP_EXEC "\"${exec_arg}\"")
set(ZELT_DESKTOP_PATH "${path_value}")
set(entry_dir "${data_home}/applications")
set(entry "${entry_dir}/zelt-claims.desktop")
file(MAKE_DIRECTORY "${entry_dir}")
configure_file("${ZELT_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
message(STATUS "Menu entry: ${entry}")

set(icon_dir "${data_home}/icons/hicolor/64x64/apps")
file(MAKE_DIRECTORY "${icon_dir}")
configure_file("${ZELT_ICON_ZELTWIN}" "${icon_dir}/zelt-claims.png" COPYONLY)
configure_file("${ZELT_ICON_QDECP}" "${icon_dir}/zelt-qdecp.png" COPYONLY)
message(STATUS "Icons: ${icon_dir}")
