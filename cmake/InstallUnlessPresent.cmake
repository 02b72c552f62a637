# Install-time step: copies ZELT_SHIPPED_FILE into the program folder
# (CMAKE_INSTALL_PREFIX) unless a file of that name is there already, which
# then stays as the user left it.
get_filename_component(name "${ZELT_SHIPPED_FILE}" NAME)
set(target "${CMAKE_INSTALL_PREFIX}/${name}")
if(EXISTS "${target}")
  message(STATUS "Kept: ${target}")
else()
  file(INSTALL "${ZELT_SHIPPED_FILE}" DESTINATION "${CMAKE_INSTALL_PREFIX}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
