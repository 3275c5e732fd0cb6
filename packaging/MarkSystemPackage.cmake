# Run by cpack between staging and packing: a system package gets the marker file in its program
# folder that turns the program's self-update into a note about the package manager.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(WRITE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_LUMORA_PROGRAM_DIR}/system-package"
       "Updates of this installation come through the system's package manager.\n")
endif()
