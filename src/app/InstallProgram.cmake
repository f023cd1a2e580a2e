# Run by `cmake --install`: the shipped data go into the program directory only where
# absent, so reinstalling never replaces a user's log; the menu entry starts the
# installed program by its full path.
set(prog_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${NEMBO_PROGRAM_DIR}")
foreach(f ${NEMBO_DATA_FILES})
  get_filename_component(name "${f}" NAME)
  if(NOT EXISTS "${prog_dir}/${name}")
    file(INSTALL "${f}" DESTINATION "${prog_dir}"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  else()
    message(STATUS "Kept: ${prog_dir}/${name}")
  endif()
endforeach()
file(READ "${NEMBO_DESKTOP_SOURCE}" desktop)
string(REPLACE "Exec=nembo" "Exec=\"${CMAKE_INSTALL_PREFIX}/${NEMBO_PROGRAM_DIR}/nembo\"" desktop "${desktop}")
set(app_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications")
file(MAKE_DIRECTORY "${app_dir}")
file(WRITE "${app_dir}/nembo.desktop" "${desktop}")
message(STATUS "Installing: ${app_dir}/nembo.desktop")
