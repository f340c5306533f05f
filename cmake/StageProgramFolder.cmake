# The program folder: data/ copied beside the executables, so the build tree runs like an install.
file(GLOB_RECURSE DEDAVI_DATA_FILES CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/data ${PROJECT_SOURCE_DIR}/data/*)
set(staged)
foreach(rel ${DEDAVI_DATA_FILES})
  if(rel MATCHES "(^|/)\\.gitkeep$")
    continue()
  endif()
  set(out ${DEDAVI_PROGRAM_DIR}/${rel})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/data/${rel} ${out}
    DEPENDS ${PROJECT_SOURCE_DIR}/data/${rel}
    COMMENT "Staging ${rel}")
  list(APPEND staged ${out})
endforeach()
# Empty folders the program expects even before any file lives in them.
add_custom_target(stage_program_folder ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEDAVI_PROGRAM_DIR}/Defs ${DEDAVI_PROGRAM_DIR}/Uses/p16
          ${DEDAVI_PROGRAM_DIR}/Uses/p18 ${DEDAVI_PROGRAM_DIR}/include
  DEPENDS ${staged})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${DEDAVI_INSTALL_DATADIR}
  PATTERN ".gitkeep" EXCLUDE)
install(DIRECTORY DESTINATION ${DEDAVI_INSTALL_DATADIR}/Defs)
install(DIRECTORY DESTINATION ${DEDAVI_INSTALL_DATADIR}/Uses/p16)
install(DIRECTORY DESTINATION ${DEDAVI_INSTALL_DATADIR}/Uses/p18)
install(DIRECTORY DESTINATION ${DEDAVI_INSTALL_DATADIR}/include)
