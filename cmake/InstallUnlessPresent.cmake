# Install-time step: copies ZELT_SHIPPED_FILE into the program folder
# (CMAKE_INSTALL_PREFIX) unless a file of that name is there already, which
# then stays as the user left it. A file there that is byte for byte one of
# the suite's earlier versions (its SHA-256 in ZELT_SHIPPED_EARLIER) was
# never changed by the user and is brought up to date.
get_filename_component(name "${ZELT_SHIPPED_FILE}" NAME)
set(target "${CMAKE_INSTALL_PREFIX}/${name}")
set(install_it TRUE)
if(EXISTS "${target}")
  file(SHA256 "${target}" present)
  list(FIND ZELT_SHIPPED_EARLIER "${present}" earlier)
  if(earlier GREATER -1)
    message(STATUS "Updated (an earlier shipped version): ${target}")
  else()
    message(STATUS "Kept: ${target}")
    set(install_it FALSE)
  endif()
endif()
if(install_it)
  file(INSTALL "${ZELT_SHIPPED_FILE}" DESTINATION "${CMAKE_INSTALL_PREFIX}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
