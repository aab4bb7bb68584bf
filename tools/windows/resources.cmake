# Windows resources for the project's programs: the icon (made from resources/icons with
# icotool, 16 to 256 pixels), version information from the project's one version, and a
# manifest; compiled with the cross toolchain's windres.

set(VANTREL_ICON_PNGS 16x16 24x24 32x32 48x48 64x64 128x128 256x256)
list(TRANSFORM VANTREL_ICON_PNGS PREPEND ${PROJECT_SOURCE_DIR}/resources/icons/)
list(TRANSFORM VANTREL_ICON_PNGS APPEND .png)
set(VANTREL_ICON ${CMAKE_BINARY_DIR}/vantrel-player.ico)
find_program(ICOTOOL icotool REQUIRED)
# The 256-pixel picture stays PNG inside the icon, as Windows keeps its large icons.
list(GET VANTREL_ICON_PNGS -1 large)
set(small ${VANTREL_ICON_PNGS})
list(REMOVE_AT small -1)
add_custom_command(OUTPUT ${VANTREL_ICON}
  COMMAND ${ICOTOOL} -c -o ${VANTREL_ICON} ${small} --raw=${large}
  DEPENDS ${VANTREL_ICON_PNGS} VERBATIM)
add_custom_target(vantrel_icon DEPENDS ${VANTREL_ICON})

# vantrel_windows_resources(TARGET DESCRIPTION): gives TARGET's .exe the icon, the
# version information saying DESCRIPTION, and the manifest.
function(vantrel_windows_resources target description)
  set(VANTREL_RC_NAME ${target})
  set(VANTREL_RC_FILE ${target}.exe)
  set(VANTREL_RC_DESCRIPTION ${description})
  set(VANTREL_RC_ICON ${VANTREL_ICON})
  set(VANTREL_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  set(VANTREL_RC_VERSION_DOTS ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0)
  set(VANTREL_RC_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0)
  configure_file(${PROJECT_SOURCE_DIR}/tools/windows/program.manifest.in ${VANTREL_RC_MANIFEST} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/tools/windows/program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${VANTREL_ICON};${VANTREL_RC_MANIFEST}")
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} vantrel_icon)
endfunction()
