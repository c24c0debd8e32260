# Lays the shipped SysRes tree beside the program. A file is copied when it is
# missing there or older than the shipped one, so settings the operator changed
# in a build tree survive rebuilds that did not touch the shipped file.
add_custom_target(sysres ALL
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/SysRes -DDST=${VT_SYSRES_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/CopyNewer.cmake
  COMMENT "Laying out SysRes beside the program")
